// The SDL back-end against a real (virtual) display: run under Xvfb.

#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "PAL_InputBackend.h"

#include <gtest/gtest.h>

#include <cstring>

// Xlib's macros (None, Bool, ...) after every C++ header.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef AnyKey  // an X constant, and a keyboard method here

namespace {

class SDLBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
        window_ = SDL_CreateWindow("input", 40, 60, 320, 200, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        Pump();
    }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    static void Pump() {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    SDL_Window* window_ = nullptr;
};

TEST_F(SDLBackendTest, WarpedCursorReadsBackInClientPixelsYUp) {
    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.SetWindowHandle(window_);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);

    SDL_WarpMouseInWindow(window_, 100, 50);
    Pump();
    mouse.Reset();
    for (int i = 0; i < 3; ++i) mouse.Update();
    EXPECT_FALSE(mouse.IsWaitingForRelease());
    EXPECT_EQ(mouse.GetPositionX(), 100);
    EXPECT_EQ(mouse.GetPositionY(), h - 1 - 50);
    EXPECT_TRUE(mouse.IsInWindow());

    // SetPosition takes y up and lands on the same pixel.
    mouse.SetPosition(30, 20);
    Pump();
    mouse.Update();
    EXPECT_EQ(mouse.GetPositionX(), 30);
    EXPECT_EQ(mouse.GetPositionY(), 20);
    // Ask the server, not SDL's event-fed copy: the motion event of a warp
    // can arrive after the pump.
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &wx, &wy);
    EXPECT_EQ(x - wx, 30);
    EXPECT_EQ(y - wy, h - 1 - 20);
}

TEST_F(SDLBackendTest, IdleKeyboardAndCursorVisibility) {
    std::uint8_t held[256];
    std::memset(held, 0xAA, sizeof(held));
    PAL::GetSDLInputBackend().ReadKeyState(held);
    for (int vk = 0; vk < 256; ++vk) EXPECT_EQ(held[vk], 0) << vk;

    Input::KeyboardImp keyboard(Input::InputMode::Local);
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_FALSE(keyboard.AnyKey());

    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.ShowCursor(false);
    EXPECT_FALSE(mouse.IsCursorVisible());
    mouse.ShowCursor(true);
    EXPECT_TRUE(mouse.IsCursorVisible());
}

// Real X events under Xvfb: presses, clicks and moves sent through XTest, and
// warps made from a connection of the test's own, as another program would.
class RealEventsTest : public SDLBackendTest {
protected:
    void SetUp() override {
        SDLBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A window that has just appeared gets no button events yet: let the
        // server and SDL settle first.
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            SDL_Delay(5);
        }
        int event = 0, error = 0, major = 0, minor = 0;
        x_ = XOpenDisplay(nullptr);
        if (!x_ || !XTestQueryExtension(x_, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info)) << SDL_GetError();
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        SDL_GetWindowPosition(window_, &wx_, &wy_);
        SDL_GetWindowSize(window_, &w_, &h_);
        // Keys go to the window, the pointer rests inside it.
        XSetInputFocus(x_, info.info.x11.window, RevertToParent, CurrentTime);
        MoveTo(wx_ + 100, wy_ + 50);
        Pump();
    }
    void TearDown() override {
        if (x_) XCloseDisplay(x_);
        SDLBackendTest::TearDown();
    }

    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
        XSync(x_, False);
    }
    // Waits (two seconds at most) until SDL has queued an event of `type`,
    // as the frame's message pump would have: the press and the release both
    // happen before the next update.
    static bool Arrived(Uint32 type) {
        for (int i = 0; i < 400; ++i) {
            SDL_PumpEvents();
            if (SDL_HasEvent(type)) return true;
            SDL_Delay(5);
        }
        return false;
    }

    Display* x_ = nullptr;
    int wx_ = 0, wy_ = 0, w_ = 0, h_ = 0;
};

TEST_F(RealEventsTest, KeysTappedAndButtonsClickedBetweenUpdatesRegister) {
    Input::KeyboardImp keyboard(Input::InputMode::Local);
    keyboard.CancelResetWait();
    keyboard.Update();
    const struct {
        KeySym sym;
        int code;
    } keys[] = {{XK_Tab, Input::Key::Tab}, {XK_Return, Input::Key::Return}, {XK_space, Input::Key::Space}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.code);
        const KeyCode keycode = XKeysymToKeycode(x_, key.sym);
        ASSERT_NE(keycode, 0);
        XTestFakeKeyEvent(x_, keycode, True, CurrentTime);
        XTestFakeKeyEvent(x_, keycode, False, CurrentTime);
        XSync(x_, False);
        ASSERT_TRUE(Arrived(SDL_KEYUP));
        keyboard.Update();
        EXPECT_TRUE(keyboard.IsTriggered(key.code));
        EXPECT_TRUE(keyboard.IsDown(key.code));
        EXPECT_FALSE(keyboard.IsUp(key.code));
        keyboard.Update();
        EXPECT_TRUE(keyboard.IsUp(key.code));
        EXPECT_FALSE(keyboard.IsPressed(key.code));
        Pump();
    }

    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.SetWindowHandle(window_);
    mouse.Reset();
    for (int i = 0; i < 3; ++i) mouse.Update();
    ASSERT_FALSE(mouse.IsWaitingForRelease());
    for (int button = 0; button < 3; ++button) {
        SCOPED_TRACE(button);
        const unsigned int xButton = button == 0 ? 1 : button == 1 ? 2 : 3;  // X: left, middle, right
        XTestFakeButtonEvent(x_, xButton, True, CurrentTime);
        XTestFakeButtonEvent(x_, xButton, False, CurrentTime);
        XSync(x_, False);
        ASSERT_TRUE(Arrived(SDL_MOUSEBUTTONUP));
        mouse.Update();
        EXPECT_TRUE(mouse.IsDown(button));
        EXPECT_TRUE(mouse.IsPressed(button));
        mouse.Update();
        EXPECT_TRUE(mouse.IsUp(button));
        EXPECT_FALSE(mouse.IsPressed(button));
        Pump();
    }
}

TEST_F(RealEventsTest, ThePositionFollowsWarpsByAnotherClientAndXTestMotion) {
    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.SetWindowHandle(window_);
    mouse.Reset();
    for (int i = 0; i < 3; ++i) mouse.Update();
    ASSERT_EQ(mouse.GetPositionX(), 100);
    ASSERT_EQ(mouse.GetPositionY(), h_ - 1 - 50);

    // A warp by (+37, -23) from another connection, with no event after it.
    XWarpPointer(x_, None, None, 0, 0, 0, 0, 37, -23);
    XSync(x_, False);
    mouse.Update();
    EXPECT_EQ(mouse.GetPositionX(), 137);
    EXPECT_EQ(mouse.GetPositionY(), h_ - 1 - 27);
    EXPECT_TRUE(mouse.IsMoved());
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, wx_ + 10, wy_ + 20);
    XSync(x_, False);
    mouse.Update();
    EXPECT_EQ(mouse.GetPositionX(), 10);
    EXPECT_EQ(mouse.GetPositionY(), h_ - 1 - 20);

    MoveTo(wx_ + 200, wy_ + 150);
    mouse.Update();
    EXPECT_EQ(mouse.GetPositionX(), 200);
    EXPECT_EQ(mouse.GetPositionY(), h_ - 1 - 150);
    EXPECT_TRUE(mouse.IsInWindow());
}

// A click 8 pixels right of the window: the position reads as the window's
// right edge, but the press is someone else's.
TEST_F(RealEventsTest, AClickOutsideTheWindowDoesNotPressAButton) {
    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.SetWindowHandle(window_);
    mouse.Reset();
    for (int i = 0; i < 3; ++i) mouse.Update();
    MoveTo(wx_ + w_ - 1 + 8, wy_ + 50);
    mouse.Update();
    ASSERT_FALSE(mouse.IsInWindow());
    EXPECT_EQ(mouse.GetPositionX(), w_ - 1);

    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XSync(x_, False);
    mouse.Update();
    EXPECT_FALSE(mouse.IsPressed(0));
    EXPECT_FALSE(mouse.IsDown(0));
    // Dragged into the window while held: still not a press of ours.
    MoveTo(wx_ + 100, wy_ + 50);
    mouse.Update();
    EXPECT_FALSE(mouse.IsPressed(0));
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    mouse.Update();
    EXPECT_FALSE(mouse.IsUp(0));
    Pump();

    // The same click inside is one.
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XSync(x_, False);
    mouse.Update();
    EXPECT_TRUE(mouse.IsDown(0));
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
    mouse.Update();
    mouse.Update();
    EXPECT_FALSE(mouse.IsPressed(0));
}

}  // namespace
