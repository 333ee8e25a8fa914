#include "PAL_MessagePump.h"

#include "PAL_Window.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

namespace PAL {

namespace {

std::mutex g_eventsMutex;
bool g_eventsHeld = false;
}  // namespace

void InitializeEvents() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    if (g_eventsHeld && SDL_WasInit(SDL_INIT_EVENTS)) return;
    // Closing the last window must not quit by itself: the window's close
    // callback decides, and may veto.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem(SDL_INIT_EVENTS) failed: %s\n", SDL_GetError());
        return;
    }
    g_eventsHeld = true;
}

bool PumpMessages() {
    InitializeEvents();
    // Pull in what the system has, then drain the queue. SDL_PollEvent would
    // stop at its end-of-cycle marker and leave events posted while
    // dispatching (a close's quit message) to the next frame; draining here
    // sees them in this pump.
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event.type == SDL_QUIT) return false;
        if (event.type == SDL_WINDOWEVENT) Window::DispatchEvent(event.window);
    }
    return true;
}

void PostQuit() {
    InitializeEvents();
    SDL_Event event = {};
    event.type = SDL_QUIT;
    if (SDL_PushEvent(&event) < 0) std::fprintf(stderr, "PAL::PostQuit: %s\n", SDL_GetError());
}

}  // namespace PAL
