#include "PAL_Window.h"

#include "PAL_IconReader.h"
#include "PAL_MessagePump.h"
#include "PAL_Win32Check.h"

#include <SDL.h>

#include <cstdlib>

namespace PAL {

namespace {

constexpr const char* kWindowDataKey = "PAL::Window";

bool g_videoStarted = false;

// With an X display named and no Wayland one, the window goes to that X
// display or nowhere. Left to choose, SDL would try Wayland next when the X
// server cannot be reached (its library complains on stderr) and then a
// driver without a screen, and the game would run on where nobody sees it.
// The user's own SDL_VIDEODRIVER still wins over this default.
void PreferTheNamedXDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x && *x && !(wayland && *wayland)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_DEFAULT);
}

// A busy X server now and then refuses a connection that it takes a moment
// later: the connection is tried a few times before the start fails.
int InitVideoSubSystem() {
    constexpr int kTries = 4;
    constexpr Uint32 kWaitMs = 250;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return 0;
        if (attempt == kTries) return -1;
        SDL_Delay(kWaitMs);
    }
}

// The video subsystem starts with the first window and stays up for the rest
// of the process, like the window class it stands for.
int StartVideo() {
    if (g_videoStarted && SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    // Cosmetic: the WM_CLASS the window carries on X11. Read when video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", Window::ClassName, 0);
    PreferTheNamedXDisplay();
    InitializeEvents();
    if (InitVideoSubSystem() != 0) return -1;
    // SDL unloads the GL library with the last OpenGL window; keeping it loaded
    // spares a recreated window the driver's start-up again and keeps the
    // driver's process-wide state alive. A failure shows when the window is
    // created.
    SDL_GL_LoadLibrary(nullptr);
    g_videoStarted = true;
    return 0;
}

void SetGLAttributesForNextWindow(const GLAttributes& a) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples > 0 ? a.samples : 0);
}

}  // namespace

Window::Window(int clientWidth, int clientHeight, const GLAttributes& attributes) : attributes_(attributes) {
    BeginWin32Call("SDL_InitSubSystem", "PAL::Window::Window", __LINE__, "PAL_Window");
    const int started = StartVideo();
    CheckWin32Call(started != 0);

    // Centre in the usable area when the window fits in both directions.
    SDL_Rect usable = {0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    int x = 0, y = 0;
    if (clientWidth < usable.w && clientHeight < usable.h) {
        x = usable.x + (usable.w - clientWidth) / 2;
        y = usable.y + (usable.h - clientHeight) / 2;
    }

    BeginWin32Call("SDL_CreateWindow", "PAL::Window::Window", __LINE__, "PAL_Window");
    SDL_Window* window = CreateNative(x, y, clientWidth, clientHeight, SDL_WINDOW_RESIZABLE, attributes_);
    CheckWin32Call(window == nullptr);
    Attach(window);
    if (onCreate_) onCreate_(this);
}

Window::~Window() { Destory(); }

SDL_Window* Window::CreateNative(int x, int y, int width, int height, unsigned extraFlags,
                                 const GLAttributes& attributes) const {
    SetGLAttributesForNextWindow(attributes);
    return SDL_CreateWindow("", x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | extraFlags);
}

void Window::Attach(SDL_Window* window) {
    window_ = window;
    SDL_SetWindowData(window_, kWindowDataKey, this);
    // No text input: the engine reads key state and wants no character events.
    SDL_StopTextInput();
}

unsigned Window::GetWindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void Window::SetTitle(const char* title) {
    title_ = title ? title : "";
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::SetIcon(const char* iconPath) {
    iconPath_ = iconPath ? iconPath : "";
    if (!window_) return;
    IconImage icon;
    if (!LoadIcon(iconPath_.c_str(), &icon)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void Window::SetDecorated(bool decorated) {
    decorated_ = decorated;
    ApplyStyle();
}

void Window::SetResizable(bool resizable) {
    resizable_ = resizable;
    ApplyStyle();
}

void Window::SetMaximizeBox(bool maximizeBox) {
    maximizeBox_ = maximizeBox;
    ApplyStyle();
}

void Window::ApplyStyle() {
    if (!window_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_SetWindowBordered(window_, decorated_ && caption_ ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window_, decorated_ && resizable_ ? SDL_TRUE : SDL_FALSE);
    int newWidth = 0, newHeight = 0;
    SDL_GetWindowSize(window_, &newWidth, &newHeight);
    if (newWidth != width || newHeight != height) SDL_SetWindowSize(window_, width, height);
}

void Window::SetVisible(bool visible) {
    visible_ = visible;
    if (!window_) return;
    if (visible) {
        SDL_ShowWindow(window_);
    } else {
        SDL_HideWindow(window_);
    }
}

void Window::SetTopMost(bool topMost) {
    topMost_ = topMost;
    if (window_) SDL_SetWindowAlwaysOnTop(window_, topMost ? SDL_TRUE : SDL_FALSE);
}

void Window::SetClientSize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, width, height);
}

void Window::GetClientSize(int* width, int* height) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void Window::SetPosition(int x, int y) {
    if (!window_) return;
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(window_, x + left, y + top);
}

void Window::GetPosition(int* x, int* y) const {
    int px = 0, py = 0;
    if (window_) {
        int top = 0, left = 0;
        SDL_GetWindowPosition(window_, &px, &py);
        SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
        px -= left;
        py -= top;
    }
    if (x) *x = px;
    if (y) *y = py;
}

bool Window::SetPixelFormat(int index) {
    pixelFormat_ = index;
    return true;
}

bool Window::SetGLAttributes(const GLAttributes& attributes) {
    if (attributes == attributes_) return true;
    if (!window_) {
        attributes_ = attributes;
        return true;
    }
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Window* replacement = CreateNative(x, y, width, height, 0, attributes);
    if (!replacement) {
        // Leave the next window's attributes as the current window has them.
        SetGLAttributesForNextWindow(attributes_);
        return false;
    }
    const int pixelFormat = pixelFormat_;
    Destory();
    attributes_ = attributes;
    pixelFormat_ = pixelFormat;
    Attach(replacement);
    SetTitle(title_.c_str());
    if (!iconPath_.empty()) SetIcon(iconPath_.c_str());
    ApplyStyle();
    if (topMost_) SetTopMost(true);
    if (visible_) SetVisible(true);
    return true;
}

void Window::Destory() {
    pixelFormat_ = 0;
    if (!window_) return;
    if (onDestroy_) onDestroy_(this);
    if (SDL_GL_GetCurrentWindow() == window_) {
        BeginWin32Call("SDL_GL_MakeCurrent", "PAL::Window::Destory", __LINE__, "PAL_Window");
        const int released = SDL_GL_MakeCurrent(window_, nullptr);
        CheckWin32Call(released != 0);
    }
    SDL_SetWindowData(window_, kWindowDataKey, nullptr);
    BeginWin32Call("SDL_DestroyWindow", "PAL::Window::Destory", __LINE__, "PAL_Window");
    SDL_DestroyWindow(window_);
    CheckWin32Call(false);  // SDL reports no failure for this call
    window_ = nullptr;
}

void Window::DispatchEvent(const SDL_WindowEvent& event) {
    SDL_Window* native = SDL_GetWindowFromID(event.windowID);
    if (!native) return;
    if (Window* window = static_cast<Window*>(SDL_GetWindowData(native, kWindowDataKey))) {
        window->HandleEvent(event);
    }
}

void Window::HandleEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            if (onMinimized_) onMinimized_(this);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (onMaximized_) onMaximized_(this);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (onRestored_) onRestored_(this);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (onSizing_) {
                int width = 0, height = 0;
                GetClientSize(&width, &height);
                onSizing_(this, width, height);
            }
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_HIDDEN:
            if (onShow_) onShow_(this, event.event == SDL_WINDOWEVENT_SHOWN);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (onPaint_) onPaint_(this);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (onActivate_) onActivate_(this, event.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        case SDL_WINDOWEVENT_CLOSE: {
            bool veto = false;
            if (onClose_) onClose_(this, &veto);
            // Closing only asks the main loop to end; the window itself is
            // destroyed in order at shut-down.
            if (!veto) PostQuit();
            break;
        }
        default:
            break;
    }
}

}  // namespace PAL
