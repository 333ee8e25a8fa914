#include "../support/FakeInputBackend.h"
#include "Input_Mouse.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <vector>

namespace {

using Input::MouseImp;

// Any non-null value: the fake back-end only checks for null.
void* const kWindow = reinterpret_cast<void*>(0x1000);

std::array<int, 5> Flags(const Input::KeyRecord& r) { return {r.pressed, r.triggered, r.heldBefore, r.down, r.up}; }

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        mouse.SetWindowHandle(kWindow);
        Settle();
    }

    // The release wait remembers, process-wide, where the previous check saw
    // the cursor; one or two updates without buttons always end it.
    void Settle() {
        for (int i = 0; i < 3 && mouse.IsWaitingForRelease(); ++i) mouse.Update();
        ASSERT_FALSE(mouse.IsWaitingForRelease());
    }

    void MoveTo(int screenX, int screenY) {
        fake.cursorX = screenX;
        fake.cursorY = screenY;
        mouse.Update();
    }

    FakeInputBackend fake;  // client area: (100, 200), 640 x 480
    MouseImp mouse{Input::InputMode::Local};
};

TEST_F(MouseTest, PositionIsClientPixelsYUpAndClamped) {
    struct Case {
        int screenX, screenY;
        int x, y;
        bool inWindow;
    };
    const Case cases[] = {
        {150, 260, 50, 419, true},   // inside: y turned up
        {100, 200, 0, 479, true},    // top-left pixel
        {739, 679, 639, 0, true},    // bottom-right pixel
        {150, 150, 50, 479, false},  // above the client area: the top row
        {150, 900, 50, 0, false},    // below
        {20, 260, 0, 419, false},    // left
        {2000, 260, 639, 419, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenX << "," << c.screenY);
        MoveTo(c.screenX, c.screenY);
        int x = -1;
        int y = -1;
        mouse.GetPosition(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mouse.GetPositionX(), c.x);
        EXPECT_EQ(mouse.GetPositionY(), c.y);
        EXPECT_EQ(mouse.GetPosition(), Math::Point2D(float(c.x), float(c.y)));
        EXPECT_EQ(mouse.IsInWindow(), c.inWindow);
    }

    mouse.SetWindowHandle(nullptr);
    EXPECT_EQ(mouse.GetPosition(), Math::Point2D(0, 0));
    EXPECT_FALSE(mouse.IsInWindow());
}

TEST_F(MouseTest, SetPositionWarpsInClientPixels) {
    mouse.SetPosition(10, 20);
    EXPECT_EQ(fake.cursorX, 110);
    EXPECT_EQ(fake.cursorY, 200 + 479 - 20);
    EXPECT_EQ(fake.warpWindow, kWindow);
    EXPECT_EQ(mouse.GetPosition(), Math::Point2D(10, 20));  // before any update

    mouse.SetWindowHandle(nullptr);
    mouse.SetPosition(300, 300);
    EXPECT_EQ(fake.cursorX, 110);
}

TEST_F(MouseTest, MovedFlag) {
    MoveTo(300, 300);
    EXPECT_TRUE(mouse.IsMoved());
    mouse.Update();
    EXPECT_FALSE(mouse.IsMoved());
    MoveTo(301, 300);
    EXPECT_TRUE(mouse.IsMoved());
}

TEST_F(MouseTest, ButtonFlagsAndChangeListRule) {
    MoveTo(300, 300);
    mouse.Update();

    // Buttons held -> the buttons listed after that update.
    const struct {
        std::array<bool, 3> held;
        Input::ButtonList listed;
    } steps[] = {
        {{false, true, false}, {1, 2}},     // middle pressed: right follows it
        {{false, true, false}, {1, 2}},     // still held
        {{false, false, false}, {1, 2}},    // released in this update
        {{false, false, false}, {}},        // nothing
        {{true, false, false}, {0, 1, 2}},  // left: every later button too
        {{false, false, true}, {0, 1, 2}},  // left released, right pressed
        {{false, false, true}, {2}},        // right held alone
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(n++);
        std::memcpy(fake.buttons, step.held.data(), sizeof(fake.buttons));
        mouse.Update();
        Input::MouseChangeState state;
        Input::ButtonList buttons;
        Input::ButtonRecordList records;
        EXPECT_EQ(mouse.GetChanges(state, buttons, records), !step.listed.empty());
        EXPECT_EQ(buttons, step.listed);
        EXPECT_EQ(records.size(), buttons.size());
        for (int b = 0; b < 3; ++b) EXPECT_EQ(mouse.IsPressed(b), step.held[b]);
    }

    fake.buttons[0] = true;
    fake.buttons[2] = false;
    mouse.Update();
    EXPECT_EQ(Flags(mouse.GetButtonRecord(0)), (std::array<int, 5>{1, 1, 1, 1, 0}));
    EXPECT_TRUE(mouse.IsTriggered(0));
    EXPECT_TRUE(mouse.IsDown(0));
    EXPECT_TRUE(mouse.IsUp(2));
    for (int bad : {-1, 3, 255}) {
        EXPECT_FALSE(mouse.IsPressed(bad));
        EXPECT_FALSE(mouse.IsTriggered(bad));
        EXPECT_FALSE(mouse.IsDown(bad));
        EXPECT_FALSE(mouse.IsUp(bad));
    }
}

// A click quicker than an update, for each button: the press shows on the
// next update and the release on the one after, each in the change lists.
TEST_F(MouseTest, AClickBetweenUpdatesShowsItsPressThenItsRelease) {
    MoveTo(300, 300);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        fake.buttonTransitions = {{static_cast<std::uint8_t>(b), true}, {static_cast<std::uint8_t>(b), false}};
        const std::array<int, 5> shown[] = {{1, 1, 1, 1, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}};
        for (const auto& flags : shown) {
            mouse.Update();
            EXPECT_EQ(Flags(mouse.GetButtonRecord(b)), flags);
            Input::MouseChangeState state;
            Input::ButtonList buttons;
            Input::ButtonRecordList records;
            mouse.GetChanges(state, buttons, records);
            const bool listed = flags != std::array<int, 5>{};
            EXPECT_EQ(!buttons.empty() && buttons.front() == b, listed);
            for (int other = 0; other < 3; ++other) {
                if (other != b) {
                    EXPECT_FALSE(mouse.IsPressed(other) || mouse.IsUp(other)) << other;
                }
            }
        }
    }
    // A button held across updates reports as before.
    fake.buttonTransitions = {{0, true}};
    fake.buttons[0] = true;
    mouse.Update();
    EXPECT_EQ(Flags(mouse.GetButtonRecord(0)), (std::array<int, 5>{1, 1, 1, 1, 0}));
    mouse.Update();
    EXPECT_EQ(Flags(mouse.GetButtonRecord(0)), (std::array<int, 5>{1, 0, 1, 0, 0}));

    // A click reported before a reset does not show after it.
    fake.buttons[0] = false;
    fake.buttonTransitions = {{1, true}, {1, false}};
    mouse.Reset();
    Settle();
    mouse.Update();
    EXPECT_FALSE(mouse.GetButtonRecord(1).Any());
}

// Buttons are read for the whole screen: a press made with the cursor outside
// the window is someone else's click and never shows, even once the cursor
// comes in while it is held; a press inside holds when dragged out.
TEST_F(MouseTest, APressOutsideTheWindowDoesNotShow) {
    MoveTo(748, 300);  // 8 pixels right of the client area
    fake.buttons[0] = true;
    mouse.Update();
    EXPECT_FALSE(mouse.IsPressed(0));
    EXPECT_FALSE(mouse.IsDown(0));
    EXPECT_EQ(mouse.GetPositionX(), 639);  // clamped onto the edge
    MoveTo(700, 300);
    EXPECT_FALSE(mouse.IsPressed(0));
    fake.buttons[0] = false;
    mouse.Update();
    EXPECT_FALSE(mouse.IsUp(0));

    fake.buttons[2] = true;
    mouse.Update();
    EXPECT_TRUE(mouse.IsDown(2));
    MoveTo(900, 300);
    EXPECT_TRUE(mouse.IsPressed(2));
    fake.buttons[2] = false;
    mouse.Update();
    EXPECT_TRUE(mouse.IsUp(2));

    // Without a window there is no outside.
    mouse.SetWindowHandle(nullptr);
    fake.buttons[1] = true;
    mouse.Update();
    EXPECT_TRUE(mouse.IsDown(1));
}

TEST_F(MouseTest, ChangesWithoutButtonsReportMovement) {
    MoveTo(300, 300);
    Input::MouseChangeState state;
    Input::ButtonList buttons;
    Input::ButtonRecordList records;
    EXPECT_TRUE(mouse.GetChanges(state, buttons, records));
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(state.currentX, 300);
    EXPECT_EQ(state.previousX, 300);  // previous already follows current
    EXPECT_EQ(state.moved, 1);
    mouse.Update();
    EXPECT_FALSE(mouse.GetChanges(state, buttons, records));
}

TEST_F(MouseTest, ReleaseWaitAfterResetHasNoLimit) {
    MoveTo(300, 300);
    fake.buttons[0] = true;
    mouse.Update();
    mouse.Reset();
    EXPECT_FALSE(mouse.IsPressed(0));
    for (int i = 0; i < 300; ++i) mouse.Update();
    EXPECT_TRUE(mouse.IsWaitingForRelease());
    EXPECT_FALSE(mouse.IsPressed(0));
    Input::MouseChangeState state;
    Input::ButtonList buttons;
    Input::ButtonRecordList records;
    EXPECT_FALSE(mouse.GetChanges(state, buttons, records));  // nothing stale
    fake.buttons[0] = false;
    mouse.Update();
    EXPECT_FALSE(mouse.IsWaitingForRelease());
    fake.buttons[0] = true;
    mouse.Update();
    EXPECT_TRUE(mouse.IsTriggered(0));
}

TEST_F(MouseTest, ReplayRoundTrip) {
    MoveTo(300, 300);
    fake.buttons[1] = true;
    MoveTo(320, 310);
    Input::MouseChangeState state;
    Input::ButtonList buttons;
    Input::ButtonRecordList records;
    ASSERT_TRUE(mouse.GetChanges(state, buttons, records));

    MouseImp replay(Input::InputMode::Local);
    replay.SetWindowHandle(kWindow);
    replay.SetChanges(state, buttons, records);
    EXPECT_TRUE(replay.IsMoved());
    EXPECT_TRUE(replay.IsTriggered(1));
    EXPECT_FALSE(replay.IsPressed(2));
    EXPECT_EQ(replay.GetPosition(), mouse.GetPosition());
    // The recorded position is data: the real cursor is not moved.
    fake.cursorX = 0;
    replay.SetChanges(state, buttons, records);
    EXPECT_EQ(fake.cursorX, 0);
    EXPECT_FALSE(replay.IsMoved());  // same position twice

    // Damaged lists: buttons past 2 are ignored, the shorter list wins.
    Input::KeyRecord held;
    held.pressed = 1;
    replay.SetChanges(state, Input::ButtonList{3, 255, 0, 2}, Input::ButtonRecordList{held, held, held});
    EXPECT_TRUE(replay.IsPressed(0));
    EXPECT_FALSE(replay.IsPressed(1));
    EXPECT_FALSE(replay.IsPressed(2));
}

TEST_F(MouseTest, NetworkRecordRoundTripAndRemoteRules) {
    MoveTo(150, 260);
    fake.buttons[2] = true;
    fake.cursorShown = false;
    MoveTo(151, 260);
    const void* record = nullptr;
    std::uint32_t size = 0;
    mouse.GetNetworkState(record, size);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(size, 28u);

    MouseImp remote(Input::InputMode::Remote);
    remote.SetNetworkState(record, size);
    EXPECT_EQ(remote.GetPosition(), Math::Point2D(51, 419));
    EXPECT_TRUE(remote.IsInWindow());
    EXPECT_TRUE(remote.IsMoved());
    EXPECT_FALSE(remote.IsCursorVisible());
    EXPECT_TRUE(remote.IsTriggered(2));

    // Remote: no window, no cursor control, no polling, no outgoing state.
    remote.SetWindowHandle(kWindow);
    EXPECT_EQ(remote.GetWindowHandle(), nullptr);
    fake.cursorShown = false;
    remote.ShowCursor(true);
    EXPECT_FALSE(fake.cursorShown);
    fake.cursorX = 5;
    remote.SetPosition(1, 1);
    EXPECT_EQ(fake.cursorX, 5);
    remote.Update();
    EXPECT_TRUE(remote.IsTriggered(2));
    remote.GetNetworkState(record, size);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(size, 0u);

    // Only whole 28-byte records are taken.
    std::uint8_t bad[29] = {};
    bad[0] = 1;
    remote.SetNetworkState(bad, 27);
    remote.SetNetworkState(bad, 29);
    remote.SetNetworkState(nullptr, 28);
    EXPECT_FALSE(remote.IsPressed(0));
    EXPECT_TRUE(remote.IsPressed(2));

    // A local mouse takes no network state but does show the cursor.
    mouse.SetNetworkState(bad, 28);
    EXPECT_FALSE(mouse.IsPressed(0));
    mouse.ShowCursor(true);
    EXPECT_TRUE(fake.cursorShown);
    EXPECT_TRUE(mouse.IsCursorVisible());
}

TEST_F(MouseTest, RemotePositionIsDataOnly) {
    // A peer may send any position; it is reported (held within a range no
    // screen reaches, so nothing computed from it overflows), never used to
    // move the cursor or to index anything.
    MouseImp remote(Input::InputMode::Remote);
    std::uint8_t record[28] = {};
    const std::int32_t x = -2147483647 - 1;
    const std::int32_t y = 2147483647;
    std::memcpy(record + 16, &x, 4);
    std::memcpy(record + 20, &y, 4);
    remote.SetNetworkState(record, 28);
    int rx = 0;
    int ry = 0;
    remote.GetPosition(rx, ry);
    EXPECT_EQ(rx, -(1 << 24));
    EXPECT_EQ(ry, 1 << 24);
    EXPECT_FALSE(remote.IsInWindow());
}

TEST(MouseFactory, LocalMouseIsRecordedWhileItLives) {
    FakeInputBackend fake;
    EXPECT_EQ(Input::GetMouse(), nullptr);
    {
        auto local = Input::CreateMouse();
        auto remote = Input::CreateRemoteMouse();
        EXPECT_EQ(Input::GetMouse(), local.Get());
        EXPECT_EQ(local->GetRefCount(), 1);
        EXPECT_STREQ(remote->GetClassName(), "Input::MouseImp");
    }
    EXPECT_EQ(Input::GetMouse(), nullptr);
}

}  // namespace

// Replayed and remote positions are outside data: positions at the ends of the
// 32-bit range must give a position inside the window, never overflow.
TEST_F(MouseTest, ExtremeReplayedAndRemotePositionsStayInRange) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int x, y;
        int clientX, clientY;  // the window is at (100, 200), 640 x 480
    };
    const Case cases[] = {
        {kMin + 1, 300, 0, 379},  // the replay a fuzzer found
        {300, kMin + 1, 200, 479},
        {kMin, kMin, 0, 479},
        {kMax, kMax, 639, 0},
        {kMax, kMin, 639, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        MouseImp replay(Input::InputMode::Local);
        replay.SetWindowHandle(kWindow);
        Input::MouseChangeState state;
        state.currentX = c.x;
        state.currentY = c.y;
        replay.SetChanges(state, {}, {});
        int x = -1, y = -1;
        replay.GetPosition(x, y);
        EXPECT_EQ(x, c.clientX);
        EXPECT_EQ(y, c.clientY);
        EXPECT_FALSE(replay.IsInWindow());
        replay.SetPosition(c.x, c.y);  // a script's request: clamped, no overflow

        // A peer's record holds client positions as they are: any value comes
        // back bounded.
        std::uint8_t record[28] = {};
        std::memcpy(record + 16, &c.x, 4);
        std::memcpy(record + 20, &c.y, 4);
        MouseImp remote(Input::InputMode::Remote);
        remote.SetNetworkState(record, sizeof(record));
        remote.GetPosition(x, y);
        EXPECT_LE(std::abs(static_cast<long long>(x)), 1 << 24);
        EXPECT_LE(std::abs(static_cast<long long>(y)), 1 << 24);
        EXPECT_EQ((x < 0), (c.x < 0));
    }

    // The replay bytes a fuzzer found (a mouse change list: previous x, y,
    // moved, current x = INT_MIN + 1, current y = 300, no buttons).
    const std::uint8_t finding[] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x80, 0x2c, 0x01, 0, 0, 0, 0};
    Input::MouseChangeState state;
    std::memcpy(&state.previousX, finding + 1, 4);
    std::memcpy(&state.previousY, finding + 5, 4);
    state.moved = finding[9];
    std::memcpy(&state.currentX, finding + 10, 4);
    std::memcpy(&state.currentY, finding + 14, 4);
    ASSERT_EQ(state.currentX, kMin + 1);
    MouseImp replay(Input::InputMode::Local);
    replay.SetWindowHandle(kWindow);
    replay.SetChanges(state, {}, {});
    EXPECT_EQ(replay.GetPosition(), Math::Point2D(0, 379));
}
