// The game's global keys and the volume: R (a gameplay key, only where a
// restart is allowed), F12 and the menu's full-screen line, the master
// volume's easing, muting and dimming, and ESC outside a playable level.

#include "GameFlowFixture.h"

#include <gtest/gtest.h>

namespace {

using GameFlowTest::FlowGame;
using GameFlowTest::StateOf;

// R asks for a restart only in levels 4 to 8, with a "player" that is not in
// device mode and with the menu closed; pressed twice it gives one restart.
TEST(GameKeys, RestartKeyTable) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    enum class Case { kPlain, kNoPlayer, kDeviceMode, kMenuOpen, kTwice };
    const struct {
        int level;
        Case what;
        bool restarts;
    } rows[] = {
        {1, Case::kPlain, false},     {2, Case::kPlain, false},      {3, Case::kPlain, false},
        {9, Case::kPlain, false},     {4, Case::kPlain, true},       {5, Case::kPlain, true},
        {6, Case::kPlain, true},      {7, Case::kPlain, true},       {8, Case::kPlain, true},
        {4, Case::kNoPlayer, false},  {6, Case::kDeviceMode, false}, {8, Case::kMenuOpen, false},
        {5, Case::kTwice, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "level " << row.level << " case " << static_cast<int>(row.what));
        g.Cheat(row.level);
        ASSERT_EQ(game.GetCurrentLevelIndex(), static_cast<std::uint32_t>(row.level));
        PlayerClass* player = g.Player();
        ASSERT_NE(player, nullptr);
        if (row.what == Case::kNoPlayer) player->SetName("somebody");
        if (row.what == Case::kDeviceMode) player->usingDevice = true;
        if (row.what == Case::kMenuOpen) {
            g.Press(GameTest::kKeyEscape);
            g.Step();
            ASSERT_TRUE(game.menuOpen);
        }
        g.Sprite("blackLoad")->SetOpacity(0.0f);
        int holds = 0;
        const auto step = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame) {
                const int before = game.restartState;
                g.Step();
                holds += before != 1 && game.restartState == 1;
            }
        };
        g.Press(GameTest::kKeyR);
        step(1);
        EXPECT_EQ(game.restartBusy, row.restarts);
        if (row.what == Case::kTwice) {
            step(5);
            g.Press(GameTest::kKeyR);
        }
        step(300);
        EXPECT_EQ(holds, row.restarts ? 1 : 0);
        EXPECT_FALSE(game.restartBusy);
        // Leave the row as it found the game.
        if (row.what == Case::kMenuOpen) {
            g.Press(GameTest::kKeyEscape);
            g.StepUntil([&] { return !game.menuOpen; });
        }
        player->usingDevice = false;
    }
}

// Full screen is entered once per process here: the display server of the
// tests may take a second entry only late.
void ExpectDisplay(FlowGame& g, bool fullScreen) {
    EXPECT_EQ(g.Game().IsFullScreen(), fullScreen);
    g.Step();  // the tick follows at the next frame's update
    EXPECT_EQ(g.Sprite("fullscreenTick")->GetVisible(), fullScreen);
}

// Level 4, in a window.
MyGame& EnterWindowedLevel(FlowGame& g) {
    g.Step(2);
    g.Cheat(4);
    EXPECT_FALSE(g.Game().IsFullScreen());
    return g.Game();
}

// F12 switches the display once per press, also when held; the tick follows
// and the game goes on stepping.
TEST(GameKeys, FullScreenByKey) {
    FlowGame g;
    MyGame& game = EnterWindowedLevel(g);
    g.Press(GameTest::kKeyF12);
    g.Step();
    ExpectDisplay(g, true);
    g.H().Hold(GameTest::kKeyF12);
    int changes = 0;
    for (int frame = 0; frame < 30; ++frame) {
        const bool before = game.IsFullScreen();
        g.Step();
        changes += game.IsFullScreen() != before;
    }
    g.H().Release(GameTest::kKeyF12);
    EXPECT_EQ(changes, 1);
    ExpectDisplay(g, false);
    // The frames went on: the level's fade-in still runs.
    const float black = g.Sprite("blackLoad")->GetOpacity();
    g.Step(5);
    EXPECT_NEAR(g.Sprite("blackLoad")->GetOpacity(), black - 0.05f, 0.001f);
}

// The menu's full-screen line: RETURN or I switch the display, once per
// press.
TEST(GameKeys, FullScreenByTheMenuLine) {
    FlowGame g;
    MyGame& game = EnterWindowedLevel(g);
    g.Press(GameTest::kKeyEscape);
    g.StepUntil([&] { return StateOf(*game.optionMenuSM) == "VOLUME"; });
    g.Press(GameTest::kKeyS);
    g.Step(2);
    g.Press(GameTest::kKeyS);
    g.Step();
    ASSERT_EQ(StateOf(*game.optionMenuSM), "FULLSCREEN");
    g.Press(GameTest::kKeyReturn);
    g.Step();
    ExpectDisplay(g, true);
    g.Step(10);
    g.Press(GameTest::kKeyI);
    g.Step();
    ExpectDisplay(g, false);
    EXPECT_EQ(StateOf(*game.optionMenuSM), "FULLSCREEN");
}

// The master volume eases toward 0.2 x `volumeStep` at 0.01 a frame; a step
// of 0 ends muted with "muteTick" shown; the menu dims it near 0.1; leaving
// a level fades it out; "volumeBar" shows the step.
TEST(GameKeys, VolumeEasingMutingAndDimming) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    g.Cheat(4);
    Kivo::Sprite* muteTick = g.Sprite("muteTick");
    Kivo::Sprite* bar = g.Sprite("volumeBar");

    // From silence to the default 0.6 in about a second.
    game.SetMasterVolume(0.0f);
    const int rise = g.StepUntil([&] { return game.GetMasterVolume() >= 0.595f; });
    EXPECT_GE(rise, 58);
    EXPECT_LE(rise, 61);
    g.Step(30);
    EXPECT_NEAR(game.GetMasterVolume(), 0.6f, 0.011f);
    EXPECT_FALSE(game.muted);
    EXPECT_FALSE(muteTick->GetVisible());
    EXPECT_EQ(bar->GetCurrentFrameIndex(), 3);

    // Step 0: down to 0, muted, the tick shown.
    game.volumeStep = 0;
    const int fall = g.StepUntil([&] { return game.muted; });
    EXPECT_GE(fall, 59);
    EXPECT_LE(fall, 63);
    EXPECT_FLOAT_EQ(game.GetMasterVolume(), 0.0f);
    EXPECT_TRUE(muteTick->GetVisible());
    EXPECT_EQ(bar->GetCurrentFrameIndex(), 0);
    // Muted outside the menu: the volume stays where it is.
    game.volumeStep = 5;
    game.SetMasterVolume(0.3f);
    g.Step(20);
    EXPECT_FLOAT_EQ(game.GetMasterVolume(), 0.3f);
    EXPECT_EQ(bar->GetCurrentFrameIndex(), 5);

    // Dimmed (the menu away from its volume line): settles near 0.1.
    game.muted = false;
    game.fading = true;
    g.Step(40);
    EXPECT_NEAR(game.GetMasterVolume(), 0.1f, 0.011f);
    EXPECT_FALSE(muteTick->GetVisible());

    // Leaving a level: down to 0.
    game.SetMasterVolume(0.5f);
    game.leavingLevel = true;
    const int out = g.StepUntil([&] { return game.GetMasterVolume() <= 0.0f; });
    EXPECT_GE(out, 49);
    EXPECT_LE(out, 52);
    // Muted and leaving: twice as fast.
    game.SetMasterVolume(0.5f);
    game.muted = true;
    const int mutedOut = g.StepUntil([&] { return game.GetMasterVolume() <= 0.0f; });
    EXPECT_GE(mutedOut, 24);
    EXPECT_LE(mutedOut, 27);
}

// ESC outside a playable level opens nothing but clicks; inside one it
// opens the menu (and clicks again).
TEST(GameKeys, EscapeOpensTheMenuOnlyInAPlayableLevel) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    g.Cheat(1);
    ASSERT_FALSE(game.inPlayableLevel);
    Kivo::Sound* click = g.Click();
    ASSERT_NE(click, nullptr);
    EXPECT_FALSE(click->IsPlaying());
    // Started counts rather than whether it plays: a slow checked build can
    // finish the short click within the frame.
    std::uint32_t starts = click->GetStarts();
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_FALSE(game.menuOpen);
    EXPECT_GT(click->GetStarts(), starts);
    g.Step(5);
    EXPECT_EQ(StateOf(*game.optionMenuSM), "IDLE");

    g.Cheat(2);
    click = g.Click();
    starts = click->GetStarts();
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_TRUE(game.menuOpen);
    EXPECT_TRUE(game.IsPaused());
    EXPECT_EQ(StateOf(*game.optionMenuSM), "INIT");
    EXPECT_GT(click->GetStarts(), starts);
}

}  // namespace
