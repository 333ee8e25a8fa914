// The SDL back-end against a real (virtual) display: run under Xvfb.

#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "PAL_InputBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
