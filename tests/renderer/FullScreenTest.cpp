// Switching the OpenGL renderer between a window and full screen: for real
// on the Xvfb screen, and over a scripted display that refuses or fails.

#include "OGLTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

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
