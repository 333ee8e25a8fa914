// The restart machine (restartSM) with the level flow running beside it: the
// frame timeline of a restart, one restart for any number of requests, the
// player's hit flag, a level without "blackLoad", and a fade that leaves the
// level begun while a restart fades back in.

#include "GameFlowFixture.h"

#include <gtest/gtest.h>

namespace {

using GameFlowTest::FlowGame;
using GameFlowTest::StateOf;

struct Frame {
    int restartState;
    float black;  // "blackLoad" opacity after the frame
    bool busy;
};

// From a request until the machine is back in standby.
std::vector<Frame> RunRestart(FlowGame& g, const std::function<void(int frame)>& during = {}) {
    MyGame& game = g.Game();
    std::vector<Frame> frames;
    for (int frame = 0; frame < 400 && game.restartBusy; ++frame) {
        if (during) during(frame);
        g.Step();
        frames.push_back({game.restartState, g.Sprite("blackLoad")->GetOpacity(), game.restartBusy});
    }
    return frames;
}

// In level 1 (no fade-in of the level flow) and in a level whose fade-in
// also lowers "blackLoad" every frame: the screen goes black, the objects'
// frames (`restartState` 1) come only while it is black and last at least
// 0.1 s, the player's hit flag is cleared, "blackLoad" fades back and is
// hidden; a second request in the same frame or during the fades changes
// nothing.
TEST(Restart, TimelineWithTheLevelFlowRunning) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    const struct {
        int level;
        int toBlackMin, toBlackMax;  // frames until `restartState` 1
        int backMin, backMax;        // frames from the end of the black hold to standby
    } rows[] = {
        {1, 20, 22, 99, 103},
        {4, 24, 27, 48, 54},
        {7, 24, 27, 48, 54},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        g.Cheat(row.level);
        ASSERT_EQ(game.GetCurrentLevelIndex(), static_cast<std::uint32_t>(row.level));
        g.Sprite("blackLoad")->SetOpacity(0.0f);
        g.Player()->hit = true;
        game.RequestRestart();
        game.RequestRestart();
        EXPECT_EQ(game.restartState, 2);
        const std::vector<Frame> frames = RunRestart(g, [&](int frame) {
            if (frame == 10 || frame == 60) game.RequestRestart();
        });
        ASSERT_FALSE(frames.empty());
        EXPECT_FALSE(frames.back().busy) << "back in standby";
        EXPECT_EQ(StateOf(*game.restartSM), "standby");

        int firstHold = -1, lastHold = -1, holds = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].restartState != 1) continue;
            EXPECT_GE(frames[i].black, 1.0f) << "frame " << i << ": objects go back only behind black";
            if (firstHold < 0) firstHold = static_cast<int>(i);
            lastHold = static_cast<int>(i);
            ++holds;
        }
        ASSERT_GE(firstHold, 0);
        EXPECT_EQ(holds, lastHold - firstHold + 1) << "one black hold: one restart";
        EXPECT_GE(holds * GameTest::kFrameDt, 0.1f - 1e-4f);
        EXPECT_LE(holds, 8);
        EXPECT_GE(firstHold + 1, row.toBlackMin);
        EXPECT_LE(firstHold + 1, row.toBlackMax);
        for (int i = 0; i < firstHold; ++i) EXPECT_EQ(frames[static_cast<std::size_t>(i)].restartState, 2);
        const int back = static_cast<int>(frames.size()) - 1 - lastHold;
        EXPECT_GE(back, row.backMin);
        EXPECT_LE(back, row.backMax);
        EXPECT_FALSE(g.Player()->hit);
        EXPECT_EQ(game.restartState, 0);
        EXPECT_FALSE(g.Sprite("blackLoad")->GetVisible());
        EXPECT_LE(g.Sprite("blackLoad")->GetOpacity(), 0.0f);

        // The next request is taken.
        game.RequestRestart();
        EXPECT_EQ(game.restartState, 2);
        EXPECT_FALSE(RunRestart(g).back().busy);
    }
}

// Without "blackLoad" the machine waits in its fade to black and refuses
// every later request; a level with one lets it finish.
TEST(Restart, LevelWithoutBlackLoadHoldsTheRequest) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Content(5).blackLoad = false;
    g.Step(2);
    g.Cheat(5);
    ASSERT_EQ(g.Sprite("blackLoad"), nullptr);
    game.RequestRestart();
    g.Step(200);
    EXPECT_EQ(StateOf(*game.restartSM), "fade_to_black");
    EXPECT_EQ(game.restartState, 2);
    EXPECT_TRUE(game.restartBusy);
    game.restartState = 0;  // a later request would have to set it again
    game.RequestRestart();
    EXPECT_EQ(game.restartState, 0) << "refused";

    game.restartState = 2;
    g.Cheat(6);
    const std::vector<Frame> frames = RunRestart(g);
    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(game.restartBusy);
    EXPECT_EQ(StateOf(*game.restartSM), "standby");
}

// A door, the story room's door or the ending begun while a restart fades
// back in (their flags as they set them) takes the cover over: the restart
// ends within two frames without hiding it, the cover never steps back
// while the level is left, R restarts nothing then, and the next room (the
// ending's closing line) comes.
TEST(Restart, AFadeThatLeavesTakesTheCoverOver) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    const struct {
        const char* what;
        int level;  // entered by the level select first; 0: where the row before ended
        std::function<void()> leave;
        const char* fading;
        const char* next;
    } rows[] = {
        {"level 5's door", 5,
         [&] {
             game.levelNumber = 6;
             game.leavingLevel = true;
         },
         "LEVEL_FADE_OUT", "STORY_ROOM"},
        {"the story room's door", 0,
         [&] {
             game.storyExitReached = true;
             game.leavingLevel = true;
         },
         "Story_room_fade_out", "LEVEL6"},
        {"the ending", 9, [&] { game.levelNumber = 10; }, "LEVEL_9_FADE_OUT", "last_fade_out"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.level) g.Cheat(row.level);
        // The room in view, then a restart into its fade back in.
        ASSERT_LE(g.StepUntil([&] { return g.Sprite("blackLoad")->GetOpacity() <= 0.0f && !game.restartBusy; }), 1000);
        game.RequestRestart();
        ASSERT_LE(g.StepUntil([&] {
            return StateOf(*game.restartSM) == "fade_in" && g.Sprite("blackLoad")->GetOpacity() <= 0.7f;
        }),
                  100);
        row.leave();
        g.Step();
        ASSERT_EQ(StateOf(*game.LevelSM), row.fading);
        g.Step(2);
        EXPECT_EQ(StateOf(*game.restartSM), "standby");
        EXPECT_FALSE(game.restartBusy);
        g.Press(GameTest::kKeyR);
        float cover = g.Sprite("blackLoad")->GetOpacity();
        int frames = 0;
        for (; frames < 1000 && StateOf(*game.LevelSM) == row.fading; ++frames) {
            const Kivo::Sprite* black = g.Sprite("blackLoad");
            ASSERT_TRUE(black->GetVisible()) << "frame " << frames << " of the fade";
            ASSERT_GE(black->GetOpacity(), cover) << "frame " << frames << " of the fade";
            cover = black->GetOpacity();
            ASSERT_EQ(game.restartState, 0) << "R restarted the level in frame " << frames << " of the fade";
            g.Step();
        }
        EXPECT_EQ(StateOf(*game.LevelSM), row.next) << "after " << frames << " frames";
        EXPECT_FALSE(game.restartBusy);
    }
}

}  // namespace
