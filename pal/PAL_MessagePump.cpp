#include "PAL_MessagePump.h"

#include "PAL_StartUp.h"
#include "PAL_Window.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <mutex>

namespace PAL {

namespace {

std::mutex g_eventsMutex;
bool g_eventsHeld = false;

// Written by the signal handler, read by the pump: the handler does nothing
// else, so it is safe whatever the thread it interrupts was doing.
volatile std::sig_atomic_t g_quitSignal = 0;
volatile std::sig_atomic_t g_quitSignalPending = 0;

extern "C" void OnQuitSignal(int signal) {
    // Before the first frame the process just ends.
    EndTheStartOnSignal(signal);
    g_quitSignal = signal;
    g_quitSignalPending = 1;
}

// A signal the process was started ignoring (a job in the background, a run
// under nohup) stays ignored; a handler someone else installed stays theirs.
bool IsSignalAtItsDefault(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

// Once per process. After the first signal the default action is back, so a
// second one ends a process whose shut-down does not.
void InstallQuitSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int signal : kQuitSignals) {
        if (!IsSignalAtItsDefault(signal)) continue;
        struct sigaction action {};
        action.sa_handler = &OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void InitializeEvents() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    if (g_eventsHeld && SDL_WasInit(SDL_INIT_EVENTS)) return;
    // Closing the last window must not quit by itself: the window's close
    // callback decides, and may veto.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SIGINT and SIGTERM are ours: the pump must know which signal it was.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallQuitSignalHandlers();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_InitSubSystem(SDL_INIT_EVENTS) failed: %s\n", SDL_GetError());
        return;
    }
    g_eventsHeld = true;
}

void TakeOverQuitSignals() { InstallQuitSignalHandlers(); }

bool PumpMessages() {
    InitializeEvents();
    if (g_quitSignalPending) {
        g_quitSignalPending = 0;
        return false;
    }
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

const char* QuitSignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

void IgnoreBrokenPipes() {
    if (IsSignalAtItsDefault(SIGPIPE)) std::signal(SIGPIPE, SIG_IGN);
}

void IgnoreFileSizeLimitSignal() {
    if (IsSignalAtItsDefault(SIGXFSZ)) std::signal(SIGXFSZ, SIG_IGN);
}

int TakeQuitSignal() {
    const int signal = g_quitSignal;
    g_quitSignal = 0;
    g_quitSignalPending = 0;
    return signal;
}

}  // namespace PAL
