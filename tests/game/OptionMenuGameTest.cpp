// The option menu (optionMenuSM): its navigation inside and outside a
// playable level, opening and closing, the volume and mute lines, the
// question before the title menu, and the return to the title menu, which
// ESC can no longer cancel once its fade has begun.

#include "GameFlowFixture.h"

#include <gtest/gtest.h>

namespace {

using GameFlowTest::FlowGame;
using GameFlowTest::StateOf;

std::string MenuState(FlowGame& g) { return StateOf(*g.Game().optionMenuSM); }

// From each line, each key: the next line and where the gear stands, in a
// playable level and on the title screen (where the title-menu line is
// missing and the resume line sits lower).
TEST(OptionMenu, NavigationTable) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    using namespace GameTest;
    struct Row {
        bool playable;
        const char* from;
        int key;
        const char* to;
        float gearX, gearY;
    };
    const Row rows[] = {
        {true, "VOLUME", kKeyS, "MUTE", -97, -41},
        {true, "VOLUME", kKeyDown, "MUTE", -97, -41},
        {true, "VOLUME", kKeyW, "VOLUME", -278, 171},
        {true, "VOLUME", kKeyReturn, "VOLUME", -278, 171},
        {true, "MUTE", kKeyDown, "FULLSCREEN", -213, -108},
        {true, "MUTE", kKeyUp, "VOLUME", -278, 171},
        {true, "FULLSCREEN", kKeyS, "ESCAPE", -125, -164},
        {true, "FULLSCREEN", kKeyW, "MUTE", -97, -41},
        {true, "ESCAPE", kKeyW, "FULLSCREEN", -213, -108},
        {true, "ESCAPE", kKeyS, "EXITTOMENU", -125, -217},
        {true, "ESCAPE", kKeyReturn, "DEINIT", -125, -164},
        {true, "ESCAPE", kKeyI, "DEINIT", -125, -164},
        {true, "EXITTOMENU", kKeyUp, "ESCAPE", -125, -164},
        {true, "EXITTOMENU", kKeyS, "EXITTOMENU", -125, -217},
        {true, "EXITTOMENU", kKeyReturn, "SETUP_YOUSURE", -125, -217},
        {true, "YOURSURE_RESUME", kKeyS, "YOURSURE_QUIT", -93, -68},
        {true, "YOURSURE_RESUME", kKeyW, "YOURSURE_RESUME", -93, -34},
        {true, "YOURSURE_QUIT", kKeyUp, "YOURSURE_RESUME", -93, -34},
        {true, "YOURSURE_QUIT", kKeyDown, "YOURSURE_QUIT", -93, -68},
        {true, "YOURSURE_RESUME", kKeyReturn, "DEINIT", -93, -34},
        {true, "YOURSURE_QUIT", kKeyI, "FADEOUT", -93, -68},
        {false, "FULLSCREEN", kKeyDown, "ESCAPE", -127, -217},
        {false, "ESCAPE", kKeyS, "ESCAPE", -127, -217},
        {false, "ESCAPE", kKeyDown, "ESCAPE", -127, -217},
        {false, "ESCAPE", kKeyUp, "FULLSCREEN", -213, -108},
        {false, "ESCAPE", kKeyReturn, "DEINIT", -127, -217},
        {false, "MUTE", kKeyS, "FULLSCREEN", -213, -108},
    };
    bool inPlayable = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << (row.playable ? "playable " : "title ") << row.from << " key "
                                          << row.key);
        if (row.playable != inPlayable) {
            g.Cheat(row.playable ? 4 : 1);
            inPlayable = row.playable;
            game.inPlayableLevel = row.playable;
        }
        game.menuOpen = true;
        game.optionMenuSM->ChangeState(row.from);
        g.Step(2);
        ASSERT_EQ(MenuState(g), row.from);
        g.Press(row.key);
        g.Step();
        EXPECT_EQ(MenuState(g), row.to);
        const Kivo::Sprite* gear = g.Sprite("optionGear");
        EXPECT_FLOAT_EQ(gear->GetPositionX(), row.gearX);
        EXPECT_FLOAT_EQ(gear->GetPositionY(), row.gearY);
        if (std::string(row.to) == "ESCAPE") {
            const Kivo::Sprite* resume = g.Sprite("resumeButton");
            EXPECT_TRUE(resume->GetVisible());
            EXPECT_FLOAT_EQ(resume->GetPositionY(), row.playable ? -169.0f : -221.0f);
            EXPECT_FLOAT_EQ(resume->GetScaleX(), 1.0f);
        }
        g.Step(2);  // (the key released)
    }
}

// ESC in a playable level opens the menu over the level: the panel fades in
// on its second frame, the player's keys are locked, the volume line comes
// first; the volume stays within 0 to 5 and any change unmutes; the mute
// line mutes and unmutes; the question starts on resume and ignores input
// for 0.5 s; ESC closes the menu from anywhere and gives the keys back.
TEST(OptionMenu, OpenVolumeMuteQuestionAndClose) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    g.Cheat(6);
    ASSERT_TRUE(game.inPlayableLevel);
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_TRUE(game.menuOpen);
    EXPECT_EQ(MenuState(g), "INIT");
    Kivo::Sprite* panel = g.Sprite("optionMenu");
    EXPECT_TRUE(panel->GetVisible());
    EXPECT_EQ(panel->GetCurrentFrameIndex(), 1);
    EXPECT_TRUE(g.Player()->inputLocked);
    const int opened = g.StepUntil([&] { return MenuState(g) == "VOLUME"; });
    EXPECT_GE(opened, 18);
    EXPECT_LE(opened, 21);
    EXPECT_GE(g.Sprite("greyOverlay")->GetOpacity(), 1.0f);

    // The volume line.
    const auto press = [&g](int key) {
        g.Press(key);
        g.Step(2);
    };
    game.volumeStep = 0;
    game.muted = true;
    press(GameTest::kKeyA);
    EXPECT_EQ(game.volumeStep, 0);
    EXPECT_TRUE(game.muted) << "no change, no unmuting";
    press(GameTest::kKeyD);
    EXPECT_EQ(game.volumeStep, 1);
    EXPECT_FALSE(game.muted);
    EXPECT_FLOAT_EQ(g.Sprite("volumeBar")->GetOpacity(), 1.0f);
    for (int i = 0; i < 7; ++i) press(GameTest::kKeyRight);
    EXPECT_EQ(game.volumeStep, 5);
    game.muted = true;
    press(GameTest::kKeyD);
    EXPECT_EQ(game.volumeStep, 5);
    EXPECT_TRUE(game.muted);
    press(GameTest::kKeyLeft);
    EXPECT_EQ(game.volumeStep, 4);
    EXPECT_FALSE(game.muted);
    EXPECT_EQ(g.Sprite("volumeBar")->GetCurrentFrameIndex(), 4);
    EXPECT_FALSE(game.fading) << "full volume while adjusting it";

    // The mute line.
    press(GameTest::kKeyS);
    EXPECT_EQ(MenuState(g), "MUTE");
    EXPECT_TRUE(game.fading) << "dimmed away from the volume line";
    press(GameTest::kKeyReturn);
    EXPECT_TRUE(game.muted);
    EXPECT_FLOAT_EQ(g.Sprite("volumeBar")->GetOpacity(), 0.3f);
    EXPECT_TRUE(g.Sprite("volumeBar")->GetVisible());
    EXPECT_TRUE(g.Sprite("muteTick")->GetVisible());
    press(GameTest::kKeyI);
    EXPECT_FALSE(game.muted);
    EXPECT_FLOAT_EQ(g.Sprite("volumeBar")->GetOpacity(), 1.0f);

    // The question: resume first, no input for 0.5 s.
    press(GameTest::kKeyS);
    press(GameTest::kKeyS);
    press(GameTest::kKeyS);
    ASSERT_EQ(MenuState(g), "EXITTOMENU");
    g.Press(GameTest::kKeyReturn);
    g.Step();
    ASSERT_EQ(MenuState(g), "SETUP_YOUSURE");
    EXPECT_TRUE(g.Sprite("youSureMenu")->GetVisible());
    int frames = 0;
    for (; frames < 60 && MenuState(g) == "SETUP_YOUSURE"; ++frames) {
        g.Press(frames % 2 ? GameTest::kKeyS : GameTest::kKeyReturn);
        g.Step();
    }
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
    EXPECT_EQ(MenuState(g), "YOURSURE_RESUME");
    EXPECT_GE(g.Sprite("youSureMenu")->GetOpacity(), 1.0f);

    // ESC closes it from the question too.
    g.Step();
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_EQ(MenuState(g), "DEINIT");
    const int closed = g.StepUntil([&] { return !game.menuOpen; });
    EXPECT_LE(closed, 22);
    EXPECT_EQ(MenuState(g), "IDLE");
    EXPECT_FALSE(g.Player()->inputLocked);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_FALSE(panel->GetVisible());
    EXPECT_FALSE(game.fading);
    // Closed with the panel: the question leaves no faint copy of itself
    // over the game or over the menu opened next.
    EXPECT_FALSE(g.Sprite("youSureMenu")->GetVisible());
}

// The return to the title menu: the fade to black and silence, then LevelSM
// goes to LEVEL1 and level 1 is asked for twice; ESC pressed during that
// fade (or in the frame the return is made) is ignored, so the level is not
// left stranded with `leavingLevel` set.
TEST(OptionMenu, ReturnToTheTitleMenuIgnoresEscapeOnceCommitted) {
    const struct {
        const char* what;
        int escapeAt;  // frames after the answer; -1 none
    } rows[] = {{"no escape", -1}, {"escape during the fade", 30}, {"escape in its last frame", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FlowGame g;
        MyGame& game = g.Game();
        g.Step(2);
        g.Cheat(7);
        g.Sprite("blackLoad")->SetOpacity(0.0f);
        game.menuOpen = true;
        game.optionMenuSM->ChangeState("YOURSURE_QUIT");
        g.Step(2);
        const std::size_t builtBefore = g.built.size();
        g.Press(GameTest::kKeyReturn);
        g.Step();
        ASSERT_EQ(MenuState(g), "FADEOUT");
        EXPECT_TRUE(game.leavingLevel);
        EXPECT_TRUE(game.fading);
        const float volume = game.GetMasterVolume();
        int frames = 0;
        while (MenuState(g) == "FADEOUT" && frames < 200) {
            const bool last = g.Sprite("blackLoad")->GetOpacity() >= 1.0f;
            if (frames == row.escapeAt || (row.escapeAt == 0 && last)) g.Press(GameTest::kKeyEscape);
            g.Step();
            ++frames;
        }
        EXPECT_GE(frames, 99);
        EXPECT_LE(frames, 102);
        EXPECT_LT(game.GetMasterVolume(), volume);
        EXPECT_EQ(MenuState(g), "GOBACK");
        EXPECT_EQ(StateOf(*game.LevelSM), "LEVEL7") << "taken at its next update";
        EXPECT_FALSE(game.inPlayableLevel);
        if (row.escapeAt == 0) g.Press(GameTest::kKeyEscape);
        g.Step();
        EXPECT_EQ(StateOf(*game.LevelSM), "LEVEL1");
        EXPECT_EQ(MenuState(g), "DEINIT");
        g.StepUntil([&] { return !game.menuOpen; });
        EXPECT_EQ(MenuState(g), "IDLE");
        EXPECT_FALSE(game.leavingLevel);
        EXPECT_FALSE(game.fading);
        EXPECT_EQ(game.levelNumber, 1);
        EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
        EXPECT_EQ(std::vector<std::uint32_t>(g.built.begin() + static_cast<std::ptrdiff_t>(builtBefore), g.built.end()),
                  (std::vector<std::uint32_t>{1, 1}));
    }
}

}  // namespace
