// Full screen on a desktop whose window manager resizes the window after the
// switch. Xvfb has none, so the test resizes the window from a connection of
// its own, as one would, then reads back what the window shows. It covers the
// whole screen and reads the screen: it runs alone.

#include "OGLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Xlib's macros (None, Bool, ...) after every C++ header.
#include <GL/glx.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using RendererTest::FakeDisplay;
using RendererTest::FakeDisplayLog;
using RendererTest::GLWindow;

// The drawable's size as the driver has it, once it is `width` x `height`
// (two seconds at most).
bool DrawableBecomes(int width, int height) {
    for (int i = 0; i < 400; ++i) {
        SDL_PumpEvents();
        unsigned int w = 0, h = 0;
        glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_WIDTH, &w);
        glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_HEIGHT, &h);
        if (static_cast<int>(w) == width && static_cast<int>(h) == height) return true;
        SDL_Delay(5);
    }
    return false;
}

// A 1280 x 768 picture on a display without that mode, whose desktop is
// 1280 x 1024: the switch takes the desktop mode while the window keeps the
// picture's size; then the window manager makes it cover the display. From
// the next frame on the picture sits centred 1:1 with black bands of 128 rows
// above and below it, and every pixel the window shows is one of those.
TEST(FullScreenUnderAWindowManager, ThePictureFollowsAResizeAfterTheSwitch) {
    auto log = std::make_shared<FakeDisplayLog>();
    log->modes = {{1280, 1024, 24, 60}};
    log->desktop = {1280, 1024, 24, 60};
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    GLWindow gl(1280, 768);
    Renderer::OGLRenderer& r = gl.Renderer();
    r.ToggleFullScreen();
    ASSERT_TRUE(r.GetDisplaySettings().fullScreen);
    ASSERT_TRUE(DrawableBecomes(1280, 768));

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(gl.Window().GetNativeHandle(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const ::Window window = info.info.x11.window;
    Display* manager = XOpenDisplay(nullptr);
    ASSERT_NE(manager, nullptr);
    XMoveResizeWindow(manager, window, 0, 0, 1280, 1024);
    XSync(manager, False);
    ASSERT_TRUE(DrawableBecomes(1280, 1024));

    // Two frames: a green picture with a red 10 x 10 box at its lower left
    // corner. The first may still have been drawn for the old size.
    for (int frame = 0; frame < 2; ++frame) {
        r.ClearColor({0.0f, 1.0f, 0.0f, 1.0f});
        RendererTest::ClearBox(r, 0, 0, 10, 10, {1.0f, 0.0f, 0.0f, 1.0f});
        r.Present();
    }
    glFinish();
    XSync(glXGetCurrentDisplay(), False);

    XImage* image = XGetImage(manager, window, 0, 0, 1280, 1024, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    int wrong = 0;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1280; ++x) {
            // Rows from the top: band, picture (its bottom 10 rows hold the
            // box), band.
            RendererTest::Rgb expected{0, 0, 0};
            if (y >= 128 && y < 896) expected = (x < 10 && y >= 886) ? RendererTest::Rgb{255, 0, 0}
                                                                      : RendererTest::Rgb{0, 255, 0};
            const unsigned long pixel = XGetPixel(image, x, y);
            const RendererTest::Rgb actual{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                           channel(pixel, image->blue_mask)};
            if (actual != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << actual[0] << " " << actual[1] << " "
                              << actual[2];
        }
    }
    EXPECT_EQ(wrong, 0);
    XDestroyImage(image);
    XCloseDisplay(manager);

    r.ToggleFullScreen();
    EXPECT_FALSE(r.GetDisplaySettings().fullScreen);
}

}  // namespace
