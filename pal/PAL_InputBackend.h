#pragma once
// Where keyboard and mouse state comes from. The input classes poll through
// this interface once a frame; the program uses the SDL implementation, tests
// install their own (SDL cannot be made to report a key as held: pushing key
// events does not change its key-state array).
//
// Keys are Windows virtual-key numbers (0-255): the engine's key codes, the
// network records and the replay files are all expressed in them, so the
// back-end translates from the native key state to virtual keys, not the other
// way round.

#include <cstdint>
#include <vector>

namespace PAL {

// A window's client area in screen pixels (y down, as the system reports it).
struct ClientRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One press or release as the system reported it.
struct InputTransition {
    std::uint8_t code = 0;  // a virtual key, or a mouse button (0-2)
    bool down = false;
};

class InputBackend {
public:
    virtual ~InputBackend();

    // Fills held[vk] with 1 for every virtual key that is down now (mouse
    // buttons included, as VK 1, 2, 4, 5, 6), 0 otherwise.
    virtual void ReadKeyState(std::uint8_t held[256]) = 0;
    // The presses and releases of virtual keys (mouse buttons included, as in
    // ReadKeyState) reported since the previous call, oldest first, so that a
    // key pressed and released between two polls is still seen. Replaces the
    // contents of `out`. The default reports none.
    virtual void ReadKeyTransitions(std::vector<InputTransition>& out);
    // The toggle state of caps lock (20), num lock (144) and scroll lock (145).
    virtual bool IsToggled(int vk) = 0;

    // The cursor in screen pixels.
    virtual void GetCursorScreen(int& x, int& y) = 0;
    // Moves the cursor to a screen position. `window` is the native window the
    // position belongs to (may be null); the SDL back-end warps inside it.
    virtual void SetCursorScreen(void* window, int x, int y) = 0;
    // Mouse buttons: 0 left, 1 middle, 2 right.
    virtual bool IsButtonHeld(int button) = 0;
    // The presses and releases of mouse buttons 0-2 made in the program's own
    // windows since the previous call, oldest first (as ReadKeyTransitions).
    virtual void ReadButtonTransitions(std::vector<InputTransition>& out);

    virtual void ShowCursor(bool show) = 0;
    virtual bool IsCursorShown() = 0;

    // The client rectangle of a native window in screen pixels; false when
    // there is no such window.
    virtual bool GetClientRect(void* window, ClientRect& rect) = 0;
};

// The installed back-end: the one given to SetInputBackend, else the SDL one.
InputBackend& GetInputBackend();
// Installs a back-end the caller keeps alive; null restores the SDL one.
void SetInputBackend(InputBackend* backend);

// The SDL implementation. Native windows are SDL_Window pointers.
InputBackend& GetSDLInputBackend();

}  // namespace PAL
