#pragma once
// PAL::Window: the program's one top-level window, an SDL window with an
// OpenGL surface.
//
// There is no window class to register on Linux: the first window starts
// SDL's video subsystem, which then stays up for the rest of the process.
// The native window is created hidden; SetVisible shows it.
//
// The window's callbacks are called from PAL::PumpMessages as SDL reports
// the matching window events. Only the close callback can be set from outside;
// the others are slots a subclass may fill. The minimise, maximise and restore
// *requests* have no SDL counterpart and are never called.
//
// System keys: Alt+F4 is the window manager's business on Linux; it arrives
// as a close request and goes through the close callback like any other.
// Alt and F10 open no menus here, so there is nothing else to swallow.

#include <string>

struct SDL_Window;
struct SDL_WindowEvent;

namespace PAL {

// The exit status of a process whose window found no display to open on.
inline constexpr int kNoDisplayExitStatus = 6;

// The OpenGL surface the native window is created with. SDL must know it
// before the window exists (the X11 visual is fixed at creation), so a change
// recreates the native window.
struct GLAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    bool doubleBuffer = true;
    int samples = 0;  // multisample count; 0 for none

    bool operator==(const GLAttributes&) const = default;
};

class Window {
public:
    using Callback = void (*)(Window* window);
    using VetoCallback = void (*)(Window* window, bool* veto);
    using SizeCallback = void (*)(Window* window, int clientWidth, int clientHeight);
    using FlagCallback = void (*)(Window* window, bool flag);

    // The class name the window carries on X11 (WM_CLASS).
    static constexpr const char* ClassName = "KIV3DRenderingWindow";

    // Creates the native window, hidden, with the given client size: centred in
    // the display's usable area when both sides are smaller than it, otherwise
    // at (0, 0). A window the system cannot create ends the process through the
    // platform check. The first window starts the video, on the displays the
    // environment names (X11 for DISPLAY, Wayland for WAYLAND_DISPLAY; the
    // user's SDL_VIDEODRIVER chooses otherwise): when none is named, none can
    // be reached, or the display's start as a whole (the video and this
    // first window) is not over within 5 seconds, the process ends with
    // kNoDisplayExitStatus and one message on stderr (no box), removing the
    // files left to PAL::RemoveOnAbruptEnd. A quit signal (PAL_MessagePump.h)
    // while it waits for the X server's first answer ends the process at
    // once with 128 + the signal; during a run's start (PAL_StartUp.h) so
    // does one at any point of the wait.
    Window(int clientWidth, int clientHeight, const GLAttributes& attributes = GLAttributes());
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void SetTitle(const char* title);
    const char* GetTitle() const { return title_.c_str(); }

    // Loads the icon from an .ico file (engine path). A file that cannot be
    // read or decoded leaves the icon as it was; the path is stored either way.
    void SetIcon(const char* iconPath);
    const char* GetIconPath() const { return iconPath_.c_str(); }

    void SetDecorated(bool decorated);
    void SetResizable(bool resizable);
    void SetMaximizeBox(bool maximizeBox);
    // Applies the style flags. SDL cannot show a caption without a border, so
    // the window is bordered only when both `decorated` and `caption` are set;
    // the user can resize it only when decorated and resizable. The minimise
    // and maximise boxes have no X11 equivalent and are only stored. The
    // client area keeps its size.
    void ApplyStyle();

    bool IsDecorated() const { return decorated_; }
    bool IsResizable() const { return resizable_; }
    bool HasCaption() const { return caption_; }
    bool HasMinimizeBox() const { return minimizeBox_; }
    bool HasMaximizeBox() const { return maximizeBox_; }
    bool IsVisible() const { return visible_; }

    void SetVisible(bool visible);
    void SetTopMost(bool topMost);

    // Resizes the window so that its client area is width x height, keeping
    // its top-left corner.
    void SetClientSize(int width, int height);
    void GetClientSize(int* width, int* height) const;

    // Position of the outer window (frame included) in screen coordinates.
    void SetPosition(int x, int y);
    void GetPosition(int* x, int* y) const;

    // Records the pixel-format index chosen by the renderer. The surface itself
    // is described by the GL attributes; returns true.
    bool SetPixelFormat(int index);
    int GetPixelFormat() const { return pixelFormat_; }

    // Recreates the native window when the attributes differ from the current
    // ones, carrying over title, icon, style, position, size and visibility.
    // When the new window cannot be created the old one stays and the result
    // is false.
    bool SetGLAttributes(const GLAttributes& attributes);
    const GLAttributes& GetGLAttributes() const { return attributes_; }

    // The callback gets a veto flag that starts false; without a veto the
    // quit message is posted.
    void SetCloseCallback(VetoCallback callback) { onClose_ = callback; }

    // Destroys the native window (releasing the current GL context first when
    // it is this window's). The destructor calls it; calling it again does
    // nothing.
    void Destory();

    SDL_Window* GetNativeHandle() const { return window_; }
    unsigned GetWindowId() const;

    // Routes an SDL window event to the window it names; events for windows
    // that no longer exist are dropped. Called by PAL::PumpMessages.
    static void DispatchEvent(const SDL_WindowEvent& event);

protected:
    VetoCallback onMinimizeRequest_ = nullptr;
    VetoCallback onMaximizeRequest_ = nullptr;
    VetoCallback onRestoreRequest_ = nullptr;
    Callback onMinimized_ = nullptr;
    Callback onMaximized_ = nullptr;
    Callback onRestored_ = nullptr;
    SizeCallback onSizing_ = nullptr;
    FlagCallback onShow_ = nullptr;
    Callback onPaint_ = nullptr;
    VetoCallback onClose_ = nullptr;
    Callback onCreate_ = nullptr;
    Callback onDestroy_ = nullptr;
    FlagCallback onActivate_ = nullptr;

private:
    SDL_Window* CreateNative(int x, int y, int width, int height, unsigned extraFlags,
                             const GLAttributes& attributes) const;
    void Attach(SDL_Window* window);
    void HandleEvent(const SDL_WindowEvent& event);

    SDL_Window* window_ = nullptr;
    std::string title_;
    std::string iconPath_;
    bool minimizeBox_ = true;
    bool maximizeBox_ = true;
    bool caption_ = true;
    bool decorated_ = true;
    bool visible_ = false;
    bool resizable_ = true;
    bool topMost_ = false;
    int pixelFormat_ = 0;
    GLAttributes attributes_;
};

}  // namespace PAL
