#include "PAL_Window.h"

#include "PAL_IconReader.h"
#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "PAL_StartUp.h"
#include "PAL_Win32Check.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace PAL {

namespace {

constexpr const char* kWindowDataKey = "PAL::Window";

bool g_videoStarted = false;

// How long the display may take, from the video's start to the first window.
constexpr int kDisplayAnswerSeconds = 5;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Once the video cannot start there is no display to show a box on (and one
// that does not answer would hold the box for ever): the messages go to
// stderr alone. errno is left as it was for the check's message.
void ShowNoBoxes() {
    const int savedErrno = errno;
    setenv("ENGINE_MESSAGEBOX", "stderr", 1);
    errno = savedErrno;
}

[[noreturn]] void EndForTheDisplay(const std::string& text) {
    ClaimAbruptEnd();
    RemoveFilesForAbruptEnd();
    ShowNoBoxes();
    ShowMessageBox("Error", text.c_str(), MessageBoxIconError, MessageBoxOK);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kNoDisplayExitStatus);
}

// A Wayland display the Wayland library can find: WAYLAND_DISPLAY an
// absolute path, or a name inside XDG_RUNTIME_DIR (without that folder the
// library only complains on stderr), or a connection handed over in
// WAYLAND_SOCKET.
bool CanLookForTheWaylandDisplay() {
    if (IsSet("WAYLAND_SOCKET")) return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return name[0] == '/' || (runtime && runtime[0] == '/');
}

// The window goes to a display the environment names or nowhere: x11 for
// DISPLAY, wayland for WAYLAND_DISPLAY, in SDL's own order. Left to choose,
// SDL would go on to a driver without a screen (offscreen) when the named
// displays cannot be reached, or when none is named, and the program would
// run on where nobody sees it. The user's own SDL_VIDEODRIVER wins over this.
void ChooseVideoDrivers() {
    if (IsSet("SDL_VIDEODRIVER")) return;
    std::string drivers;
    if (IsSet("DISPLAY")) drivers = "x11";
    if (CanLookForTheWaylandDisplay()) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
        const std::string what = IsSet("WAYLAND_DISPLAY")
                                     ? "DISPLAY is not set, and WAYLAND_DISPLAY cannot be found without XDG_RUNTIME_DIR"
                                     : "neither DISPLAY nor WAYLAND_DISPLAY is set";
        EndForTheDisplay("No display to open the window on: " + what +
                         " (SDL_VIDEODRIVER may choose another video driver).");
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_DEFAULT);
}

timespec ToTimespec(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds.count());
    result.tv_nsec = static_cast<long>(nanoseconds.count());
    return result;
}

// What the start waits for, as "X display \":0\"": the display of the
// first driver SDL tries.
std::string DisplayWaitedFor() {
    const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string first = drivers ? std::string(drivers).substr(0, std::string(drivers).find(',')) : "";
    if (strcasecmp(first.c_str(), "x11") == 0 && IsSet("DISPLAY"))
        return "X display \"" + std::string(std::getenv("DISPLAY")) + "\"";
    if (strcasecmp(first.c_str(), "wayland") == 0)
        return "Wayland display \"" + std::string(IsSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0") + "\"";
    return "display";
}

// The processor time the thread behind `clock` has used.
std::chrono::nanoseconds ThreadTime(clockid_t clock) {
    timespec used{};
    if (clock_gettime(clock, &used) != 0) return std::chrono::nanoseconds::zero();
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The display's start as a whole, from the video's start to the first
// window: an X server may answer one connection and stall on the next, or
// in the middle of the window's creation, and no call on the way has a bound
// of its own. A watchdog thread ends the process with kNoDisplayExitStatus
// and its line when the starting thread has waited kDisplayAnswerSeconds
// without doing anything: a thread that waits for a server's answer uses no
// processor time, where one that loads and starts the GL driver on a busy
// machine is slow but busy, and is left to finish.
class DisplayWatch {
public:
    DisplayWatch() = default;
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
    ~DisplayWatch() { Stop(); }

    // `line`: the whole line the process ends with.
    void Start(const std::string& line) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(kDisplayAnswerSeconds);
        line_ = line;
        clockid_t clock{};
        const bool measured = pthread_getcpuclockid(pthread_self(), &clock) == 0;
        // The quit signals are left to the threads that wait for the display.
        sigset_t quit, previous;
        sigemptyset(&quit);
        for (const int signal : kQuitSignals) sigaddset(&quit, signal);
        pthread_sigmask(SIG_BLOCK, &quit, &previous);
        try {
            watchdog_ = std::thread([this, clock, measured] {
                // Less than this much work in the whole wait is no work.
                constexpr std::chrono::milliseconds kWork(2);
                constexpr std::chrono::milliseconds kLook(100);
                auto idleSince = std::chrono::steady_clock::now();
                auto usedThen = measured ? ThreadTime(clock) : std::chrono::nanoseconds::zero();
                std::unique_lock<std::mutex> lock(mutex_);
                while (!over_.wait_for(lock, kLook, [this] { return stopped_; })) {
                    const auto now = std::chrono::steady_clock::now();
                    if (measured) {
                        const auto used = ThreadTime(clock);
                        if (used - usedThen >= kWork) {
                            idleSince = now;
                            usedThen = used;
                        }
                    }
                    if (now - idleSince >= std::chrono::seconds(kDisplayAnswerSeconds))
                        EndAbruptly(kNoDisplayExitStatus, line_.c_str());
                }
            });
        } catch (const std::system_error&) {
            // No thread to spare: the start goes on without a bound.
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    void Stop() {
        if (!watchdog_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        over_.notify_all();
        watchdog_.join();
    }
    std::chrono::steady_clock::time_point Deadline() const { return deadline_; }

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::string line_;
    std::thread watchdog_;
};

// An X server that takes the connection and never answers would hold the
// start for ever. So the X11 driver's connection is first tried on a thread
// of its own, with the quit signals blocked there: the start waits until
// `deadline` for its answer (or its refusal, which SDL then meets and
// reports). A quit signal ends the wait and the process at once.
void WaitForTheXServer(std::chrono::steady_clock::time_point deadline) {
    const char* display = std::getenv("DISPLAY");
    const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!display || !*display || (drivers && *drivers && !strcasestr(drivers, "x11"))) return;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) return;
    sigset_t quit, previous;
    sigemptyset(&quit);
    for (const int signal : kQuitSignals) sigaddset(&quit, signal);
    // Blocked here until the wait lets them in, so that none is handled
    // between a look at the note and the wait; the thread keeps them blocked.
    pthread_sigmask(SIG_BLOCK, &quit, &previous);
    std::thread connection;
    try {
        connection = std::thread([done = wake[1]] {
            if (Display* x = XOpenDisplay(nullptr)) XCloseDisplay(x);
            const char byte = 1;
            while (write(done, &byte, 1) < 0 && errno == EINTR) {
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: SDL opens the connection, within the watch.
    }
    bool answered = !connection.joinable();
    int signal = 0;
    while (!answered && (signal = TakeQuitSignal()) == 0) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        const timespec timeout = ToTimespec(left);
        pollfd ready{wake[0], POLLIN, 0};
        // The quit signals come in only during the wait, and interrupt it.
        const int result = ppoll(&ready, 1, &timeout, &previous);
        if (result > 0 || (result < 0 && errno != EINTR)) answered = true;
    }
    if (!answered) {
        if (signal != 0) {
            char line[512];
            std::snprintf(line, sizeof line, "Ended by %s while waiting for the X display \"%s\" to answer: exit status %d.\n",
                          QuitSignalName(signal), display, 128 + signal);
            EndAbruptly(128 + signal, line);
        }
        EndForTheDisplay("The X display \"" + std::string(display) + "\" did not answer within " +
                         std::to_string(kDisplayAnswerSeconds) + " seconds.");
    }
    if (connection.joinable()) connection.join();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(wake[0]);
    close(wake[1]);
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
// of the process, like the window class it stands for. A display that cannot
// be used ends the process with kNoDisplayExitStatus. `watch` bounds the
// display's start from here on, until the caller has its window.
void StartVideo(DisplayWatch& watch) {
    if (g_videoStarted && SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Cosmetic: the WM_CLASS the window carries on X11. Read when video starts.
    setenv("SDL_VIDEO_X11_WMCLASS", Window::ClassName, 0);
    // The quit signals are the program's before the display is waited for.
    InitializeEvents();
    ChooseVideoDrivers();
    const std::string display = DisplayWaitedFor();
    SetStartUpActivity(("while waiting for the " + display + " to answer").c_str());
    watch.Start("Error: The " + display + " did not answer within " + std::to_string(kDisplayAnswerSeconds) +
                " seconds.\n");
    WaitForTheXServer(watch.Deadline());
    BeginWin32Call("SDL_InitSubSystem", "PAL::Window::Window", __LINE__, "PAL_Window");
    const int started = InitVideoSubSystem();
    if (started != 0) {
        ClaimAbruptEnd();
        RemoveFilesForAbruptEnd();
        ShowNoBoxes();
    }
    CheckWin32Call(started != 0, kNoDisplayExitStatus);
    // SDL unloads the GL library with the last OpenGL window; keeping it loaded
    // spares a recreated window the driver's start-up again and keeps the
    // driver's process-wide state alive. A failure shows when the window is
    // created.
    SDL_GL_LoadLibrary(nullptr);
    g_videoStarted = true;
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
    DisplayWatch watch;
    StartVideo(watch);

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
    watch.Stop();
    SetStartUpActivity(nullptr);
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
