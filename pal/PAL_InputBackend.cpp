#include "PAL_InputBackend.h"

#include <SDL.h>

namespace PAL {

InputBackend::~InputBackend() = default;

namespace {

// Up to two scancodes feed one virtual key (both shift keys feed VK_SHIFT,
// both enter keys VK_RETURN).
struct KeySource {
    SDL_Scancode first = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode second = SDL_SCANCODE_UNKNOWN;
};

class SDLInputBackend final : public InputBackend {
public:
    void ReadKeyState(std::uint8_t held[256]) override {
        const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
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
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        held[1] = (buttons & SDL_BUTTON_LMASK) ? 1 : 0;
        held[2] = (buttons & SDL_BUTTON_RMASK) ? 1 : 0;
        held[4] = (buttons & SDL_BUTTON_MMASK) ? 1 : 0;
        held[5] = (buttons & SDL_BUTTON_X1MASK) ? 1 : 0;
        held[6] = (buttons & SDL_BUTTON_X2MASK) ? 1 : 0;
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

    void GetCursorScreen(int& x, int& y) override { SDL_GetGlobalMouseState(&x, &y); }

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
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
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
