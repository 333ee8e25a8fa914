// Sends a window-manager close request to an SDL window. Kept in a file of its
// own: the X11 headers define macros (None, Bool, Status) that clash with
// other headers.

#include "PalTestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace paltest {

bool SendWindowManagerClose(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = info.info.x11.window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the server hands the event to the window's creator,
    // that is SDL's own connection.
    if (!XSendEvent(display, info.info.x11.window, False, NoEventMask, &event)) return false;
    XFlush(display);
    return true;
}

}  // namespace paltest
