#include "PAL_InputBackend.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>
#include <mutex>

namespace PAL {

InputBackend::~InputBackend() = default;

void InputBackend::ReadKeyTransitions(std::vector<InputTransition>& out) { out.clear(); }

void InputBackend::ReadButtonTransitions(std::vector<InputTransition>& out) { out.clear(); }

namespace {

// Presses and releases the event watch saw, kept until the input classes
// read them. A program that never reads one of the lists keeps only the
// latest entries.
constexpr std::size_t kTransitionLimit = 1024;

struct RawTransition {
    int code = 0;  // an SDL scancode, or an SDL mouse button
    bool button = false;
    bool down = false;
};

void Append(std::vector<RawTransition>& list, const RawTransition& t) {
    if (list.size() >= kTransitionLimit) list.erase(list.begin(), list.begin() + kTransitionLimit / 2);
    list.push_back(t);
}

// The virtual key of an SDL mouse button, as the key state reports buttons.
int VirtualKeyOfButton(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        case SDL_BUTTON_X1: return 5;
        case SDL_BUTTON_X2: return 6;
        default: return -1;
    }
}

// The pointer as the X server has it. SDL's own global state is refreshed
// only by the input extension's motion events, which a warp made by another
// program does not send; asking the server sees every move. A connection of
// its own, opened on first use while SDL runs on X11.
class ServerPointer {
public:
    ~ServerPointer() {
        if (display_) XCloseDisplay(display_);
    }

    // False when the pointer cannot be asked for (no X11 video, or the pointer
    // is on another screen).
    bool Query(int& x, int& y, unsigned int& mask) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0) return false;
        if (!display_ && !tried_) {
            tried_ = true;
            display_ = XOpenDisplay(nullptr);
        }
        if (!display_) return false;
        ::Window root = 0, child = 0;
        int winX = 0, winY = 0;
        return XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &winX, &winY, &mask) !=
               False;
    }

private:
    Display* display_ = nullptr;
    bool tried_ = false;
};

// Up to two scancodes feed one virtual key (both shift keys feed VK_SHIFT,
// both enter keys VK_RETURN).
struct KeySource {
    SDL_Scancode first = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode second = SDL_SCANCODE_UNKNOWN;
};

class SDLInputBackend final : public InputBackend {
public:
    ~SDLInputBackend() override { SDL_DelEventWatch(&SDLInputBackend::Watch, this); }

    void ReadKeyState(std::uint8_t held[256]) override {
        const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        WatchEvents();
        if (video) SDL_PumpEvents();  // brings SDL's key array up to date
        // Letters, digits and punctuation follow the keyboard layout, which
        // the video driver only knows once it is running.
        if (!mapped_ || mappedWithVideo_ != video) BuildMap(video);

        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        auto down = [&](SDL_Scancode code) {
            return code != SDL_SCANCODE_UNKNOWN && static_cast<int>(code) < count && keys[code] != 0;
        };
        for (int vk = 0; vk < 256; ++vk) {
            held[vk] = (down(map_[vk].first) || down(map_[vk].second)) ? 1 : 0;
        }

        // The Windows key state includes the mouse buttons, and the keyboard's
        // release wait depends on that.
        const Uint32 buttons = GlobalButtons();
        held[1] = (buttons & SDL_BUTTON_LMASK) ? 1 : 0;
        held[2] = (buttons & SDL_BUTTON_RMASK) ? 1 : 0;
        held[4] = (buttons & SDL_BUTTON_MMASK) ? 1 : 0;
        held[5] = (buttons & SDL_BUTTON_X1MASK) ? 1 : 0;
        held[6] = (buttons & SDL_BUTTON_X2MASK) ? 1 : 0;
    }

    void ReadKeyTransitions(std::vector<InputTransition>& out) override {
        out.clear();
        const std::vector<RawTransition> raw = Take(keyLog_);
        if (raw.empty()) return;
        if (!mapped_) BuildMap(SDL_WasInit(SDL_INIT_VIDEO) != 0);
        for (const RawTransition& t : raw) {
            if (t.button) {
                const int vk = VirtualKeyOfButton(t.code);
                if (vk >= 0) Report(vk, t.down, out);
                continue;
            }
            if (t.code <= SDL_SCANCODE_UNKNOWN || t.code >= SDL_NUM_SCANCODES) continue;
            scancodeDown_[t.code] = t.down;
            // Every virtual key the scancode feeds; one fed by two scancodes
            // (either shift key) is up only when both are.
            for (int vk = 0; vk < 256; ++vk) {
                const KeySource& source = map_[vk];
                if (source.first != t.code && source.second != t.code) continue;
                Report(vk, IsDown(source.first) || IsDown(source.second), out);
            }
        }
    }

    void ReadButtonTransitions(std::vector<InputTransition>& out) override {
        out.clear();
        for (const RawTransition& t : Take(buttonLog_)) {
            const int button = t.code == SDL_BUTTON_LEFT ? 0 : t.code == SDL_BUTTON_MIDDLE ? 1
                             : t.code == SDL_BUTTON_RIGHT ? 2 : -1;
            if (button >= 0) out.push_back({static_cast<std::uint8_t>(button), t.down});
        }
    }

    bool IsToggled(int vk) override {
        const SDL_Keymod mod = SDL_GetModState();
        switch (vk) {
            case 20: return (mod & KMOD_CAPS) != 0;
            case 144: return (mod & KMOD_NUM) != 0;
            case 145: return (mod & KMOD_SCROLL) != 0;
            default: return false;
        }
    }

    void GetCursorScreen(int& x, int& y) override {
        unsigned int mask = 0;
        if (!pointer_.Query(x, y, mask)) SDL_GetGlobalMouseState(&x, &y);
    }

    void SetCursorScreen(void* window, int x, int y) override {
        auto* sdlWindow = static_cast<SDL_Window*>(window);
        if (sdlWindow) {
            int wx = 0;
            int wy = 0;
            SDL_GetWindowPosition(sdlWindow, &wx, &wy);
            SDL_WarpMouseInWindow(sdlWindow, x - wx, y - wy);
        } else {
            SDL_WarpMouseGlobal(x, y);
        }
    }

    bool IsButtonHeld(int button) override {
        const Uint32 buttons = GlobalButtons();
        switch (button) {
            case 0: return (buttons & SDL_BUTTON_LMASK) != 0;
            case 1: return (buttons & SDL_BUTTON_MMASK) != 0;
            case 2: return (buttons & SDL_BUTTON_RMASK) != 0;
            default: return false;
        }
    }

    // SDL keeps a flag, not the Windows display counter, so one call settles
    // it either way.
    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
    bool IsCursorShown() override { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

    bool GetClientRect(void* window, ClientRect& rect) override {
        auto* sdlWindow = static_cast<SDL_Window*>(window);
        if (!sdlWindow) return false;
        SDL_GetWindowPosition(sdlWindow, &rect.x, &rect.y);
        SDL_GetWindowSize(sdlWindow, &rect.width, &rect.height);
        return true;
    }

private:
    // SDL's buttons, with the left, middle and right ones as the X server has
    // them (SDL's copy lags behind in the same way as its position).
    Uint32 GlobalButtons() {
        Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        int x = 0, y = 0;
        unsigned int mask = 0;
        if (pointer_.Query(x, y, mask)) {
            buttons &= ~(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK);
            if (mask & Button1Mask) buttons |= SDL_BUTTON_LMASK;
            if (mask & Button2Mask) buttons |= SDL_BUTTON_MMASK;
            if (mask & Button3Mask) buttons |= SDL_BUTTON_RMASK;
        }
        return buttons;
    }

    // Shutting SDL's event loop down drops its watches: put ours back on
    // every read (taking it off first, so there is only ever one).
    void WatchEvents() {
        SDL_DelEventWatch(&SDLInputBackend::Watch, this);
        SDL_AddEventWatch(&SDLInputBackend::Watch, this);
    }

    // What the watch logged since the last read, oldest first.
    std::vector<RawTransition> Take(std::vector<RawTransition>& log) {
        WatchEvents();
        std::vector<RawTransition> taken;
        std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(log);
        return taken;
    }

    // Runs for every event as SDL queues it, before anyone drains the queue.
    static int SDLCALL Watch(void* self, SDL_Event* event) {
        auto* backend = static_cast<SDLInputBackend*>(self);
        RawTransition t;
        switch (event->type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (event->key.repeat) return 1;
                t.code = event->key.keysym.scancode;
                t.down = event->type == SDL_KEYDOWN;
                {
                    std::lock_guard<std::mutex> lock(backend->mutex_);
                    Append(backend->keyLog_, t);
                }
                return 1;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                t.code = event->button.button;
                t.button = true;
                t.down = event->type == SDL_MOUSEBUTTONDOWN;
                {
                    std::lock_guard<std::mutex> lock(backend->mutex_);
                    Append(backend->keyLog_, t);
                    Append(backend->buttonLog_, t);
                }
                return 1;
            default: return 1;
        }
    }

    bool IsDown(SDL_Scancode code) const { return code != SDL_SCANCODE_UNKNOWN && scancodeDown_[code]; }

    // A virtual key's new state, listed when it changed.
    void Report(int vk, bool down, std::vector<InputTransition>& out) {
        if (vkDown_[vk] == down) return;
        vkDown_[vk] = down;
        out.push_back({static_cast<std::uint8_t>(vk), down});
    }

    void Set(int vk, SDL_Scancode first, SDL_Scancode second = SDL_SCANCODE_UNKNOWN) {
        map_[vk].first = first;
        map_[vk].second = second;
    }

    // A layout-dependent key: the scancode that types `key` on the current
    // layout, else the US position.
    void SetByKey(int vk, SDL_Keycode key, SDL_Scancode usPosition, bool video) {
        SDL_Scancode code = video ? SDL_GetScancodeFromKey(key) : SDL_SCANCODE_UNKNOWN;
        Set(vk, code != SDL_SCANCODE_UNKNOWN ? code : usPosition);
    }

    void BuildMap(bool video) {
        for (KeySource& source : map_) source = KeySource{};
        // Mouse buttons (1, 2, 4, 5, 6) come from the mouse state. Cancel (3),
        // the IME keys (21-25, 28-31), the vendor keys (146-150, 233-245),
        // OEM 8 (223) and 246-254 have no counterpart and never read as held.
        Set(8, SDL_SCANCODE_BACKSPACE);
        Set(9, SDL_SCANCODE_TAB);
        Set(12, SDL_SCANCODE_CLEAR);
        Set(13, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
        Set(16, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
        Set(17, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
        Set(18, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
        Set(19, SDL_SCANCODE_PAUSE);
        Set(20, SDL_SCANCODE_CAPSLOCK);
        Set(27, SDL_SCANCODE_ESCAPE);
        Set(32, SDL_SCANCODE_SPACE);
        Set(33, SDL_SCANCODE_PAGEUP);
        Set(34, SDL_SCANCODE_PAGEDOWN);
        Set(35, SDL_SCANCODE_END);
        Set(36, SDL_SCANCODE_HOME);
        Set(37, SDL_SCANCODE_LEFT);
        Set(38, SDL_SCANCODE_UP);
        Set(39, SDL_SCANCODE_RIGHT);
        Set(40, SDL_SCANCODE_DOWN);
        Set(41, SDL_SCANCODE_SELECT);
        Set(43, SDL_SCANCODE_EXECUTE);
        Set(44, SDL_SCANCODE_PRINTSCREEN);
        Set(45, SDL_SCANCODE_INSERT);
        Set(46, SDL_SCANCODE_DELETE);
        Set(47, SDL_SCANCODE_HELP);
        SetByKey(48, SDLK_0, SDL_SCANCODE_0, video);
        for (int i = 1; i <= 9; ++i) {
            SetByKey(48 + i, SDLK_1 + (i - 1), static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (i - 1)), video);
        }
        for (int i = 0; i < 26; ++i) {
            SetByKey(65 + i, SDLK_a + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), video);
        }
        Set(91, SDL_SCANCODE_LGUI);
        Set(92, SDL_SCANCODE_RGUI);
        Set(93, SDL_SCANCODE_APPLICATION);
        Set(95, SDL_SCANCODE_SLEEP);
        Set(96, SDL_SCANCODE_KP_0);
        for (int i = 1; i <= 9; ++i) Set(96 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (i - 1)));
        Set(106, SDL_SCANCODE_KP_MULTIPLY);
        Set(107, SDL_SCANCODE_KP_PLUS);
        Set(108, SDL_SCANCODE_KP_COMMA);
        Set(109, SDL_SCANCODE_KP_MINUS);
        Set(110, SDL_SCANCODE_KP_PERIOD);
        Set(111, SDL_SCANCODE_KP_DIVIDE);
        for (int i = 0; i < 12; ++i) Set(112 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
        for (int i = 0; i < 12; ++i) Set(124 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i));
        Set(144, SDL_SCANCODE_NUMLOCKCLEAR);
        Set(145, SDL_SCANCODE_SCROLLLOCK);
        Set(160, SDL_SCANCODE_LSHIFT);
        Set(161, SDL_SCANCODE_RSHIFT);
        Set(162, SDL_SCANCODE_LCTRL);
        Set(163, SDL_SCANCODE_RCTRL);
        Set(164, SDL_SCANCODE_LALT);
        Set(165, SDL_SCANCODE_RALT);
        Set(166, SDL_SCANCODE_AC_BACK);
        Set(167, SDL_SCANCODE_AC_FORWARD);
        Set(168, SDL_SCANCODE_AC_REFRESH);
        Set(169, SDL_SCANCODE_AC_STOP);
        Set(170, SDL_SCANCODE_AC_SEARCH);
        Set(171, SDL_SCANCODE_AC_BOOKMARKS);
        Set(172, SDL_SCANCODE_AC_HOME);
        Set(173, SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE);
        Set(174, SDL_SCANCODE_VOLUMEDOWN);
        Set(175, SDL_SCANCODE_VOLUMEUP);
        Set(176, SDL_SCANCODE_AUDIONEXT);
        Set(177, SDL_SCANCODE_AUDIOPREV);
        Set(178, SDL_SCANCODE_AUDIOSTOP);
        Set(179, SDL_SCANCODE_AUDIOPLAY);
        Set(180, SDL_SCANCODE_MAIL);
        Set(181, SDL_SCANCODE_MEDIASELECT);
        Set(182, SDL_SCANCODE_APP1);
        Set(183, SDL_SCANCODE_APP2);
        SetByKey(186, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, video);
        SetByKey(187, SDLK_EQUALS, SDL_SCANCODE_EQUALS, video);
        SetByKey(188, SDLK_COMMA, SDL_SCANCODE_COMMA, video);
        SetByKey(189, SDLK_MINUS, SDL_SCANCODE_MINUS, video);
        SetByKey(190, SDLK_PERIOD, SDL_SCANCODE_PERIOD, video);
        SetByKey(191, SDLK_SLASH, SDL_SCANCODE_SLASH, video);
        SetByKey(192, SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, video);
        SetByKey(219, SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, video);
        SetByKey(220, SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, video);
        SetByKey(221, SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, video);
        SetByKey(222, SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, video);
        Set(226, SDL_SCANCODE_NONUSBACKSLASH);
        mapped_ = true;
        mappedWithVideo_ = video;
    }

    KeySource map_[256];
    ServerPointer pointer_;
    std::mutex mutex_;
    std::vector<RawTransition> keyLog_;     // for ReadKeyTransitions
    std::vector<RawTransition> buttonLog_;  // for ReadButtonTransitions
    // The key state the reported transitions add up to.
    bool scancodeDown_[SDL_NUM_SCANCODES] = {};
    bool vkDown_[256] = {};
    bool mapped_ = false;
    bool mappedWithVideo_ = false;
};

InputBackend* g_installed = nullptr;

}  // namespace

InputBackend& GetSDLInputBackend() {
    static SDLInputBackend backend;
    return backend;
}

InputBackend& GetInputBackend() { return g_installed ? *g_installed : GetSDLInputBackend(); }

void SetInputBackend(InputBackend* backend) { g_installed = backend; }

}  // namespace PAL
