/*
 * Exercises PAL::Window on a real X display: creation hidden and centred, closing with an optional
 * veto, routing of SDL window events to the window's callbacks, style, size, title and icon
 * setters, rebuilding the window when its GL attributes change, and ending the process when no
 * display can be used. Every test is skipped without DISPLAY. SetUp starts events and empties the
 * queue. Events pushed through SDL or sent by the X server reach a window by its SDL window id
 * when PAL::PumpMessages runs. The close callbacks record into file-level globals that each test
 * resets.
 */
#include "PAL_IconReader.h"
#include "PAL_MessagePump.h"
#include "PAL_Window.h"
#include "PalTestSupport.h"
#include "TestImages.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Under Xvfb there is no window manager: no frame, and the usable area is the
// whole screen.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also skips the test body.
        if (!paltest::HasDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        PAL::InitializeEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // A hand-made event with a chosen window id goes through PumpMessages just like one SDL
    // generated; data1 and data2 carry whatever numbers the caller picks.
    static void PushWindowEvent(unsigned windowId, Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // With no buffer and SDL_PEEKEVENT, SDL only counts the queued quit events and leaves them in
    // the queue.
    static int QueuedQuits() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT); }
    static Uint32 Flags(const PAL::Window& window) { return SDL_GetWindowFlags(window.GetNativeHandle()); }
};

TEST_F(WindowTest, CreatedHiddenCentredOnlyWhenItFits) {
    // The usable bounds can only be read once video is up, so a window is created first.
    PAL::Window probe(64, 64);  // starts video so that the display can be read
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const struct {
        int w, h;
        bool centred;
    } cases[] = {
        {640, 480, true},
        {usable.w, 768, false},  // the game's 1280-wide window on a 1280-wide screen
        {800, usable.h, false},
        {usable.w + 200, 100, false},
    };
    for (const auto& c : cases) {
        PAL::Window window(c.w, c.h);
        int x = -1, y = -1, w = 0, h = 0;
        window.GetPosition(&x, &y);
        window.GetClientSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // Worked example: 640 wide on a usable area starting at x 0 and 1280 wide gives 0 + (1280
        // - 640) / 2 = 320.
        EXPECT_EQ(x, c.centred ? usable.x + (usable.w - c.w) / 2 : 0) << c.w << "x" << c.h;
        EXPECT_EQ(y, c.centred ? usable.y + (usable.h - c.h) / 2 : 0) << c.w << "x" << c.h;
        EXPECT_FALSE(window.IsVisible());
        EXPECT_TRUE(Flags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_TRUE(Flags(window) & SDL_WINDOW_OPENGL);
        EXPECT_STREQ(window.GetTitle(), "");
        // A new window has no title and a pixel format of 0 until SetPixelFormat is called.
        EXPECT_EQ(window.GetPixelFormat(), 0);
    }
}

// Plain functions writing to globals, so they fit PAL::Window::VetoCallback without captures.
int g_closeCalls = 0;
PAL::Window* g_closedWindow = nullptr;
// Setting *veto to true keeps the game running after the close request.
void Veto(PAL::Window* window, bool* veto) {
    ++g_closeCalls;
    g_closedWindow = window;
    *veto = true;
}
void Allow(PAL::Window* window, bool*) {
    ++g_closeCalls;
    g_closedWindow = window;
}

TEST_F(WindowTest, CloseQuitsUnlessVetoed) {
    const struct {
        PAL::Window::VetoCallback callback;
        bool quits;
    } cases[] = {{&Veto, false}, {&Allow, true}, {nullptr, true}};
    PAL::Window window(320, 200);
    for (const auto& c : cases) {
        g_closeCalls = 0;
        g_closedWindow = nullptr;
        window.SetCloseCallback(c.callback);
        PushWindowEvent(window.GetWindowId(), SDL_WINDOWEVENT_CLOSE);
        // The quit posted by the close is seen by the same pump.
        EXPECT_EQ(PAL::PumpMessages(), !c.quits);
        // That quit has been consumed, so no second quit is left for the next pump.
        EXPECT_EQ(QueuedQuits(), 0);
        // With no callback nothing is called, yet the close still quits.
        EXPECT_EQ(g_closeCalls, c.callback ? 1 : 0);
        if (c.callback) {
            EXPECT_EQ(g_closedWindow, &window);
        }
        EXPECT_NE(window.GetNativeHandle(), nullptr);  // closing never destroys
    }
    // A close for a window that is gone is dropped.
    PushWindowEvent(window.GetWindowId() + 1000, SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(PAL::PumpMessages());
}

// The real path of a close: the request comes from the X server and SDL turns
// it into the close event. SDL would add a quit of its own for the last window
// unless told not to, which would end the game even when the close is vetoed
// (and leave a second quit behind when it is not).
TEST_F(WindowTest, WindowManagerCloseQuitsOnlyWithoutVeto) {
    PAL::Window window(320, 200);
    const struct {
        PAL::Window::VetoCallback callback;
        bool quits;
    } cases[] = {{&Veto, false}, {&Allow, true}};
    for (const auto& c : cases) {
        g_closeCalls = 0;
        window.SetCloseCallback(c.callback);
        // The request only exists for X11 windows, so any other window system skips the test.
        if (!paltest::SendWindowManagerClose(window.GetNativeHandle())) GTEST_SKIP() << "not an X11 window";
        // The request makes a round trip through the server: pump until it is in.
        bool running = true;
        // Up to 400 tries 5 ms apart, about 2 s, for the request to come back from the server.
        for (int i = 0; i < 400 && g_closeCalls == 0; ++i) {
            running = PAL::PumpMessages();
            if (g_closeCalls == 0) SDL_Delay(5);
        }
        ASSERT_EQ(g_closeCalls, 1);
        EXPECT_EQ(running, !c.quits);
        // SDL_PumpEvents pulls pending X events into SDL's queue, so a quit SDL added on its own
        // would be counted below.
        SDL_PumpEvents();
        EXPECT_EQ(QueuedQuits(), 0);
        // Nothing is left over from the close, so the next pump keeps running.
        EXPECT_TRUE(PAL::PumpMessages());
    }
}

// Sets each protected callback to append one word to the log; Log casts the Window* back to
// ProbeWindow to reach the log.
class ProbeWindow : public PAL::Window {
public:
    ProbeWindow() : PAL::Window(300, 200) {
        onMinimized_ = [](Window* w) { Log(w, "min "); };
        onMaximized_ = [](Window* w) { Log(w, "max "); };
        onRestored_ = [](Window* w) { Log(w, "restore "); };
        onSizing_ = [](Window* w, int width, int height) {
            Log(w, "size" + std::to_string(width) + "x" + std::to_string(height) + " ");
        };
        onShow_ = [](Window* w, bool shown) { Log(w, shown ? "show " : "hide "); };
        onPaint_ = [](Window* w) { Log(w, "paint "); };
        onActivate_ = [](Window* w, bool active) { Log(w, active ? "active " : "inactive "); };
        onDestroy_ = [](Window* w) { Log(w, "destroy "); };
    }
    static void Log(Window* w, const std::string& text) { static_cast<ProbeWindow*>(w)->log += text; }
    std::string log;
};

TEST_F(WindowTest, WindowEventsReachTheirCallbacks) {
    ProbeWindow window;
    // Starts from an empty log and an empty queue, so only the pushed events below count.
    window.log.clear();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const unsigned id = window.GetWindowId();
    // SDL_WINDOWEVENT_MOVED has no callback here, which is why the expected log ends with
    // "inactive".
    for (Uint8 kind : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_RESTORED,
                       SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_HIDDEN,
                       SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                       SDL_WINDOWEVENT_MOVED}) {
        PushWindowEvent(id, kind, 5, 6);
    }
    EXPECT_TRUE(PAL::PumpMessages());
    // Sizing reports the current client size, not the event's numbers.
    EXPECT_EQ(window.log, "min max restore size300x200 show hide paint active inactive ");
    window.log.clear();
    // Destory runs onDestroy once, and a second call logs nothing more.
    window.Destory();
    EXPECT_EQ(window.log, "destroy ");
    window.Destory();
    EXPECT_EQ(window.log, "destroy ");
}

TEST_F(WindowTest, ClientSizeKeptAcrossStyleChanges) {
    PAL::Window window(800, 600);
    window.SetVisible(true);
    auto expectSize = [&](const char* step) {
        int w = 0, h = 0;
        window.GetClientSize(&w, &h);
        EXPECT_EQ(w, 800) << step;
        EXPECT_EQ(h, 600) << step;
    };
    // Removing the decoration also removes resizing, and restoring the decoration brings resizing
    // back.
    window.SetDecorated(false);
    EXPECT_FALSE(window.IsDecorated());
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(Flags(window) & SDL_WINDOW_RESIZABLE);
    expectSize("undecorated");
    window.SetDecorated(true);
    EXPECT_FALSE(Flags(window) & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_RESIZABLE);
    expectSize("decorated again");
    window.SetResizable(false);
    EXPECT_FALSE(Flags(window) & SDL_WINDOW_RESIZABLE);
    // Turning off the maximize box leaves the minimize box and caption in place.
    window.SetMaximizeBox(false);
    EXPECT_FALSE(window.HasMaximizeBox());
    EXPECT_TRUE(window.HasMinimizeBox());
    EXPECT_TRUE(window.HasCaption());
    expectSize("fixed size");
}

TEST_F(WindowTest, SizePositionVisibilityAndTopMost) {
    PAL::Window window(640, 480);
    window.SetVisible(true);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_SHOWN);
    // The sizes set here are client sizes, and the position is then read back exactly as it was
    // set.
    window.SetClientSize(1024, 640);
    window.SetPosition(10, 20);
    int x = 0, y = 0, w = 0, h = 0;
    window.GetClientSize(&w, &h);
    window.GetPosition(&x, &y);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    window.SetTopMost(true);
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_ALWAYS_ON_TOP);
    window.SetTopMost(false);
    EXPECT_FALSE(Flags(window) & SDL_WINDOW_ALWAYS_ON_TOP);
    window.SetVisible(false);
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_HIDDEN);
    // SetPixelFormat returns true, and the value is read back unchanged.
    EXPECT_TRUE(window.SetPixelFormat(3));
    EXPECT_EQ(window.GetPixelFormat(), 3);
}

TEST_F(WindowTest, TitleAndIcon) {
    TestSupport::TempFolder tree("pal_window_icon");
    // Only the first pixel is set; the other 15 pixels are all zero bytes.
    const unsigned char pixels[16 * 4] = {255, 0, 0, 255};
    const std::vector<unsigned char> png = TestSupport::EncodePng(4, 4, pixels);
    // These 14 bytes, plus the 4 bytes of size and 4 bytes of offset added below, make 22, so the
    // PNG data starts exactly at the offset written.
    std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 4, 4, 0, 0, 1, 0, 32, 0};
    const std::uint32_t size = static_cast<std::uint32_t>(png.size()), offset = 22;
    // The size and the offset are written lowest byte first.
    for (int i = 0; i < 4; ++i) ico.push_back((size >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) ico.push_back((offset >> (8 * i)) & 0xFF);
    ico.insert(ico.end(), png.begin(), png.end());
    std::ofstream(tree.Root() / "GameIcon.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    PAL::IconImage decoded;
    // LoadIcon takes the engine's backslash path form, and the decode must succeed before the
    // window uses the same file.
    ASSERT_TRUE(PAL::LoadIcon((tree.Str() + "\\GameIcon.ico").c_str(), &decoded));

    PAL::Window window(320, 200);
    window.SetTitle("Cogsley");
    EXPECT_STREQ(window.GetTitle(), "Cogsley");
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetNativeHandle()), "Cogsley");
    window.SetIcon((tree.Str() + "\\GameIcon.ico").c_str());
    EXPECT_EQ(window.GetIconPath(), tree.Str() + "\\GameIcon.ico");
    // A missing icon is not fatal; the path is still kept.
    window.SetIcon("\\Resources\\GameIcon\\GameIcon.ico");
    EXPECT_STREQ(window.GetIconPath(), "\\Resources\\GameIcon\\GameIcon.ico");
}

TEST_F(WindowTest, NewGLAttributesRecreateTheWindowCarryingItsState) {
    PAL::Window window(400, 300);
    window.SetTitle("Cogsley");
    window.SetDecorated(false);
    window.SetPosition(30, 40);
    window.SetVisible(true);
    window.SetPixelFormat(2);
    SDL_Window* first = window.GetNativeHandle();
    const unsigned firstId = window.GetWindowId();

    // Identical attributes change nothing, so the handle stays the same.
    EXPECT_TRUE(window.SetGLAttributes(window.GetGLAttributes()));
    EXPECT_EQ(window.GetNativeHandle(), first);

    PAL::GLAttributes shallow = window.GetGLAttributes();
    shallow.depthBits = 16;
    // A new depth size makes a new SDL window, with a new id, that carries over the title, border,
    // visibility, pixel format, position and size.
    ASSERT_TRUE(window.SetGLAttributes(shallow));
    EXPECT_EQ(window.GetGLAttributes(), shallow);
    EXPECT_NE(window.GetWindowId(), firstId);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetNativeHandle()), "Cogsley");
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(Flags(window) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(window.GetPixelFormat(), 2);
    int x = 0, y = 0, w = 0, h = 0;
    window.GetPosition(&x, &y);
    window.GetClientSize(&w, &h);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    // Events now reach the window under its new id.
    g_closeCalls = 0;
    window.SetCloseCallback(&Veto);
    // The old id no longer matches any window, so only the close sent to the new id reaches the
    // callback.
    PushWindowEvent(firstId, SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(window.GetWindowId(), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(PAL::PumpMessages());
    EXPECT_EQ(g_closeCalls, 1);

    // A surface nobody offers leaves the window as it was.
    SDL_Window* current = window.GetNativeHandle();
    // When no surface has these sizes, SetGLAttributes returns false and keeps both the window and
    // its attributes.
    PAL::GLAttributes impossible = shallow;
    impossible.redBits = 32;
    impossible.depthBits = 64;
    EXPECT_FALSE(window.SetGLAttributes(impossible));
    EXPECT_EQ(window.GetNativeHandle(), current);
    EXPECT_EQ(window.GetGLAttributes(), shallow);
}

TEST_F(WindowTest, DestroyReleasesItsCurrentGLContext) {
    PAL::Window window(200, 100);
    SDL_GLContext context = SDL_GL_CreateContext(window.GetNativeHandle());
    if (!context) GTEST_SKIP() << "no GL context: " << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window.GetNativeHandle(), context), 0);
    ASSERT_EQ(SDL_GL_GetCurrentWindow(), window.GetNativeHandle());
    // Destory also resets the pixel format to 0, which is checked below.
    window.SetPixelFormat(1);
    window.Destory();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(window.GetNativeHandle(), nullptr);
    EXPECT_EQ(window.GetPixelFormat(), 0);
    window.Destory();  // nothing left to do
    SDL_GL_DeleteContext(context);
}

// A display that cannot be used ends the process with status 6 and one
// message, and nothing before or after it: an X display that cannot be
// reached gives the platform check's message, whatever Wayland display is
// named (whose library would complain first when it cannot look for it);
// none named at all gives a line of its own. The window never wanders off to
// a driver without a screen, where the game would run unseen, unless the
// user's own SDL_VIDEODRIVER asks for one.
TEST_F(WindowTest, AWindowThatCannotBeCreatedEndsTheProcess) {
    // Each row runs in a child that re-runs the test binary; the environment set there cannot
    // change the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole stderr must be this one message, anchored at both ends.
    const char* const refused =
        "^Error: The \"SDL_InitSubSystem\" function failed with error [0-9]+: [^\n]*\nEnclosing Function: "
        "PAL::Window::Window\nFile: PAL_Window\nLine: [0-9]+\n$";
    const char* const otherDriver = " \\(SDL_VIDEODRIVER may choose another video driver\\)\\.\n$";
    const std::string noneNamed =
        std::string("^Error: No display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set") +
        otherDriver;
    const std::string noWaylandFolder = std::string(
                                            "^Error: No display to open the window on: DISPLAY is not set, and "
                                            "WAYLAND_DISPLAY cannot be found without XDG_RUNTIME_DIR") +
                                        otherDriver;
    struct Row {
        const char* name;
        const char* display;    // DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
        const char* wayland;    // SDL_VIDEODRIVER, or nullptr for none
        const char* runtimeDir;
        const char* driver;
        int status;
        std::string message;
    };
    const Row rows[] = {
        {"X refused, the X11 driver asked for", ":4242", nullptr, nullptr, "x11", 6, refused},
        {"X refused, no driver asked for", ":4242", nullptr, nullptr, nullptr, 6, refused},
        {"X refused, a Wayland display named without its folder", ":4242", "wayland-0", nullptr, nullptr, 6, refused},
        {"X refused, a Wayland display that is not there", ":4242", "cogsley-no-such-display", "/tmp", nullptr, 6,
         refused},
        {"no display named", nullptr, nullptr, nullptr, nullptr, 6, noneNamed},
        {"a Wayland display named without its folder", nullptr, "wayland-0", nullptr, nullptr, 6, noWaylandFolder},
        {"no display named, a driver without a screen asked for", nullptr, nullptr, nullptr, "offscreen", 0, ""},
    };
    // Each child sets its environment, creates a window and exits with status 0 through std::_Exit
    // after flushing stderr. Only the row with an offscreen driver gets that far; every other row
    // must end inside the constructor with status 6 and its message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                paltest::ScopedEnv stderrOnly("ENGINE_MESSAGEBOX", "stderr");
                paltest::ScopedEnv display("DISPLAY", row.display);
                paltest::ScopedEnv wayland("WAYLAND_DISPLAY", row.wayland);
                paltest::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", row.runtimeDir);
                paltest::ScopedEnv driver("SDL_VIDEODRIVER", row.driver);
                PAL::Window window(320, 200);
                std::fflush(stderr);
                std::_Exit(0);
            },
            [&row](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == row.status; }, row.message);
    }
}

}  // namespace
