// Switching the OpenGL renderer between a window and full screen: for real
// on the Xvfb screen, and over a scripted display that refuses or fails.

#include "OGLTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace {

using RendererTest::FakeDisplay;
using RendererTest::FakeDisplayLog;
using RendererTest::GLWindow;

struct WindowShape {
    int x = 0, y = 0, width = 0, height = 0;
    bool decorated = false, visible = false, fullScreen = false;
    bool operator==(const WindowShape&) const = default;
};

void PrintTo(const WindowShape& s, std::ostream* out) {
    *out << s.width << "x" << s.height << " at " << s.x << "," << s.y << (s.decorated ? " decorated" : "")
         << (s.visible ? " visible" : "") << (s.fullScreen ? " full screen" : "");
}

WindowShape ShapeOf(PAL::Window& window) {
    // Let the X server settle what was asked of it.
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(2);
    }
    WindowShape s;
    window.GetPosition(&s.x, &s.y);
    window.GetClientSize(&s.width, &s.height);
    s.decorated = window.IsDecorated();
    s.visible = window.IsVisible();
    s.fullScreen = (SDL_GetWindowFlags(window.GetNativeHandle()) & SDL_WINDOW_FULLSCREEN) != 0;
    return s;
}

TEST(FullScreenTest, TogglingTwiceOnTheRealDisplayRestoresTheWindow) {
    GLWindow gl(640, 480);
    gl.Window().SetPosition(50, 60);
    const WindowShape windowed = ShapeOf(gl.Window());
    ASSERT_FALSE(windowed.fullScreen);

    gl.Renderer().ToggleFullScreen();
    EXPECT_TRUE(gl.Renderer().GetDisplaySettings().fullScreen);
    EXPECT_TRUE(Renderer::GetAdapter()->IsDisplayModeChanged());
    const WindowShape full = ShapeOf(gl.Window());
    EXPECT_TRUE(full.fullScreen);
    EXPECT_FALSE(full.decorated);
    EXPECT_TRUE(full.visible);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    int savedX = -1, savedY = -1;
    gl.Renderer().GetSavedWindowPosition(savedX, savedY);
    EXPECT_EQ(savedX, windowed.x);
    EXPECT_EQ(savedY, windowed.y);

    gl.Renderer().ToggleFullScreen();
    EXPECT_FALSE(gl.Renderer().GetDisplaySettings().fullScreen);
    EXPECT_FALSE(Renderer::GetAdapter()->IsDisplayModeChanged());
    EXPECT_EQ(ShapeOf(gl.Window()), windowed);

    // Still drawing into the same window.
    gl.Renderer().ClearColor({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(RendererTest::PixelAt(gl.Renderer().ReadPixels(), 640, 639, 479), (RendererTest::Rgb{0, 255, 0}));
}

TEST(FullScreenTest, ADisplayThatRefusesOrFailsTheModeLeavesEverythingWindowed) {
    for (bool testSucceeds : {false, true}) {
        SCOPED_TRACE(testSucceeds ? "the switch fails" : "the mode test fails");
        auto log = std::make_shared<FakeDisplayLog>();
        log->modes = {{1280, 768, 24, 60}};
        log->testSucceeds = testSucceeds;
        log->setSucceeds = false;
        Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
        GLWindow gl(320, 200);
        const WindowShape windowed = ShapeOf(gl.Window());

        gl.Renderer().ToggleFullScreen();
        EXPECT_FALSE(gl.Renderer().GetDisplaySettings().fullScreen);
        EXPECT_FALSE(adapter->IsDisplayModeChanged());
        EXPECT_EQ(ShapeOf(gl.Window()), windowed);
        EXPECT_TRUE(log->set.empty());
        EXPECT_EQ(log->restores, 0);
    }
}

TEST(FullScreenTest, AScriptedSwitchStylesTheWindowAndLeavingPutsItBack) {
    auto log = std::make_shared<FakeDisplayLog>();
    log->modes = {{1280, 768, 24, 60}, {1280, 768, 24, 85}, {1600, 900, 24, 60}};
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    Renderer::DisplaySettings settings;
    settings.colorBits = 32;
    settings.refreshRate = 85;
    GLWindow gl(1280, 768, settings);
    gl.Window().SetPosition(7, 9);
    const WindowShape windowed = ShapeOf(gl.Window());

    gl.Renderer().ToggleFullScreen();
    ASSERT_EQ(log->set.size(), 1u);
    EXPECT_EQ(RendererTest::Text(log->set[0]), "1280x768x24@85");
    EXPECT_TRUE(gl.Renderer().GetDisplaySettings().fullScreen);
    const WindowShape full = ShapeOf(gl.Window());
    EXPECT_FALSE(full.decorated);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, 1280);
    EXPECT_EQ(full.height, 768);

    gl.Renderer().ToggleFullScreen();
    EXPECT_EQ(log->restores, 1);
    EXPECT_FALSE(gl.Renderer().GetDisplaySettings().fullScreen);
    EXPECT_EQ(ShapeOf(gl.Window()), windowed);
}

TEST(FullScreenTest, CreationInFullScreenFallsBackToAWindowAndRestoresOnDestruction) {
    for (bool available : {false, true}) {
        SCOPED_TRACE(available ? "mode available" : "no mode");
        auto log = std::make_shared<FakeDisplayLog>();
        if (available) log->modes = {{1280, 768, 24, 60}};
        Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
        {
            Renderer::DisplaySettings settings;
            settings.fullScreen = true;
            GLWindow gl(1280, 768, settings);
            EXPECT_EQ(gl.Renderer().GetDisplaySettings().fullScreen, available);
            EXPECT_EQ(log->set.size(), available ? 1u : 0u);
            EXPECT_EQ(log->restores, 0);
        }
        EXPECT_EQ(log->restores, available ? 1 : 0);
        EXPECT_FALSE(adapter->IsDisplayModeChanged());
    }
}

}  // namespace

namespace {

// A 1280 x 768 picture on a scripted display of `modes` whose desktop is
// 1280 x 1024, in a window covering the desktop mode (as a switch to it
// leaves the window). The renderer goes before the window.
struct DesktopPicture {
    std::shared_ptr<FakeDisplayLog> log;
    Renderer::AdapterHandle adapter;
    std::unique_ptr<PAL::Window> window = std::make_unique<PAL::Window>(1280, 1024);
    Core::SmartPointer<Renderer::IRenderer> counted;

    explicit DesktopPicture(std::vector<Renderer::DisplayMode> modes)
        : log(MakeLog(std::move(modes))), adapter(std::make_unique<FakeDisplay>(log)) {
        window->SetVisible(true);
        Renderer::DisplaySettings settings(1280, 768);
        settings.window = window.get();
        counted = Renderer::CreateRenderer(settings);
    }
    static std::shared_ptr<FakeDisplayLog> MakeLog(std::vector<Renderer::DisplayMode> modes) {
        auto log = std::make_shared<FakeDisplayLog>();
        log->modes = std::move(modes);
        log->desktop = {1280, 1024, 24, 60};
        return log;
    }
};

// A display without a 1280 x 768 mode whose desktop is 1280 x 1024: full
// screen takes the desktop mode, the window's drawable is the mode's size, and
// the picture sits centred in it with black bands above and below. The
// renderer's own coordinates (viewports, scissor boxes, read-back) stay the
// picture's.
TEST(FullScreenTest, APictureWithoutItsModeIsCentredOnTheDesktopModeWithBlackAround) {
    DesktopPicture display({{1280, 1024, 24, 60}, {1600, 1200, 24, 60}});
    const auto& log = display.log;
    Core::SmartPointer<Renderer::IRenderer>& counted = display.counted;
    ASSERT_TRUE(counted);
    auto& r = static_cast<Renderer::OGLRenderer&>(*counted);
    r.ToggleFullScreen();
    ASSERT_TRUE(r.GetDisplaySettings().fullScreen);
    ASSERT_EQ(log->set.size(), 1u);
    EXPECT_EQ(RendererTest::Text(log->set[0]), "1280x1024x24@60");
    // Whatever the old drawable held is gone.
    std::vector<std::uint8_t> all(1280u * 1024u * 3u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 1280, 1024, GL_RGB, GL_UNSIGNED_BYTE, all.data());
    EXPECT_EQ(RendererTest::PixelAt(all, 1280, 640, 512), (RendererTest::Rgb{0, 0, 0}));

    // The whole picture green, then a red 10 x 10 box at its lower left
    // corner through a viewport and scissor box of the picture's own pixels.
    r.ClearColor({0.0f, 1.0f, 0.0f, 1.0f});
    r.SetViewport({0, 0, 10, 10, 0.0f, 1.0f});
    EXPECT_EQ(r.GetViewport(), (Renderer::ViewportRect{0, 0, 10, 10, 0.0f, 1.0f}));
    RendererTest::ClearBox(r, 0, 0, 10, 10, {1.0f, 0.0f, 0.0f, 1.0f});

    const std::vector<std::uint8_t> picture = r.ReadPixels();
    ASSERT_EQ(picture.size(), 1280u * 768u * 3u);
    EXPECT_EQ(RendererTest::PixelAt(picture, 1280, 0, 0), (RendererTest::Rgb{255, 0, 0}));
    EXPECT_EQ(RendererTest::PixelAt(picture, 1280, 10, 10), (RendererTest::Rgb{0, 255, 0}));
    EXPECT_EQ(RendererTest::PixelAt(picture, 1280, 1279, 767), (RendererTest::Rgb{0, 255, 0}));

    // Every pixel of the drawable is defined: black bands of 128 rows above
    // and below the picture.
    glReadPixels(0, 0, 1280, 1024, GL_RGB, GL_UNSIGNED_BYTE, all.data());
    const RendererTest::Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};
    for (auto [x, y, expected] : {std::tuple{0, 0, black}, {1279, 127, black}, {0, 128, red}, {9, 137, red},
                                  {10, 138, green}, {1279, 895, green}, {0, 896, black}, {1279, 1023, black}})
        EXPECT_EQ(RendererTest::PixelAt(all, 1280, x, y), expected) << x << ", " << y;
    // Clears of the picture stay inside it.
    r.ClearColor({0.0f, 0.0f, 1.0f, 1.0f});
    glReadPixels(0, 0, 1280, 1024, GL_RGB, GL_UNSIGNED_BYTE, all.data());
    EXPECT_EQ(RendererTest::PixelAt(all, 1280, 600, 50), black);
    EXPECT_EQ(RendererTest::PixelAt(all, 1280, 600, 1000), black);
    EXPECT_EQ(RendererTest::PixelAt(all, 1280, 600, 500), (RendererTest::Rgb{0, 0, 255}));

    r.ToggleFullScreen();
    EXPECT_FALSE(r.GetDisplaySettings().fullScreen);
    EXPECT_EQ(log->restores, 1);
    r.ClearColor({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(RendererTest::PixelAt(r.ReadPixels(), 1280, 0, 0), green);
    counted = nullptr;
}

// The scissor box is kept in the picture's pixels while OpenGL's sits where
// the picture does in the drawable: every switch, framed clear and border
// clear leaves OpenGL's scissor test and box as the recorded state says,
// moved with the picture, although setting the same state again sends
// nothing.
TEST(FullScreenTest, TheScissorStateFollowsThePictureThroughSwitchesAndClears) {
    DesktopPicture display({{1280, 1024, 24, 60}});
    Core::SmartPointer<Renderer::IRenderer>& counted = display.counted;
    ASSERT_TRUE(counted);
    auto& r = static_cast<Renderer::OGLRenderer&>(*counted);

    Renderer::ScissorState box;
    box.x = 5;
    box.y = 6;
    box.width = 20;
    box.height = 30;
    box.enabled = true;
    Renderer::ScissorState off = box;
    off.enabled = false;
    // OpenGL's scissor test and box, less the picture's place in the drawable.
    auto expectScissor = [&](const Renderer::ScissorState& state, int originY, const char* when) {
        SCOPED_TRACE(when);
        GLint gl[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, gl);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, state.enabled);
        EXPECT_EQ(gl[0], state.x);
        EXPECT_EQ(gl[1] - originY, state.y);
        EXPECT_EQ(gl[2], state.width);
        EXPECT_EQ(gl[3], state.height);
    };

    r.SetScissor(box);
    expectScissor(box, 0, "windowed");
    r.ToggleFullScreen();
    ASSERT_TRUE(r.GetDisplaySettings().fullScreen);
    const int originY = (1024 - 768) / 2;
    expectScissor(box, originY, "full screen, centred");
    r.SetScissor(off);
    r.ClearColor({0, 0, 0, 1});  // framed: a box of its own for the clear
    r.SetScissor(off);
    expectScissor(off, originY, "after a clear inside the picture");
    r.Present();  // black borders through boxes of their own
    r.SetScissor(off);
    expectScissor(off, originY, "after the borders were cleared");
    r.SetScissor(box);
    r.ToggleFullScreen();
    ASSERT_FALSE(r.GetDisplaySettings().fullScreen);
    r.SetScissor(box);
    expectScissor(box, 0, "windowed again");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    counted = nullptr;
}

}  // namespace
