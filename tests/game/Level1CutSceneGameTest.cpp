// Level 1's opening after the start button: the unattended cut-scene and the
// tutorial that follows on the player's own actions, and the skip with
// RETURN from each state that allows it.
#include "Level1Scenes.h"

#include "Game_CameraClass.h"
#include "Game_PlayerClass.h"
#include "Kivo_Camera.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "Kivo_Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Level1Scenes::Level1Game;

struct Stay {
    std::string state;
    int frames;
};

// Steps until `last` is entered, recording each state and the frames spent
// in it; `each` runs after every frame.
std::vector<Stay> RunUntil(Level1Game& g, const std::string& last, int limit,
                           const std::function<void(const std::string&, int)>& each = nullptr) {
    std::vector<Stay> stays{{g.MenuState(), 1}};
    for (int frame = 0; frame < limit && g.MenuState() != last; ++frame) {
        g.Step();
        const std::string state = g.MenuState();
        if (stays.back().state != state) stays.push_back({state, 0});
        ++stays.back().frames;
        if (each) each(state, stays.back().frames);
    }
    return stays;
}

std::vector<std::string> States(const std::vector<Stay>& stays) {
    std::vector<std::string> names;
    for (const Stay& stay : stays) names.push_back(stay.state);
    return names;
}

// From the title to START.
void Start(Level1Game& g) {
    g.WaitForTitle();
    g.Press(GameTest::kKeyReturn);
    g.Step();
    ASSERT_EQ(g.MenuState(), "START");
}

bool ViewsThroughGameCamera(Level1Game& g) {
    const Kivo::Viewport* viewport = g.Level()->GetViewport(0u);
    return viewport && viewport->GetCamera() == g.Find<Kivo::Camera>("camera0");
}

// The state of the game once the opening hands over to the tutorial.
void ExpectHandedOver(Level1Game& g) {
    const auto* camera = g.Find<CameraClass>("camera0");
    const auto* player = g.Find<PlayerClass>("player");
    ASSERT_TRUE(camera && player);
    EXPECT_GE(camera->GetScaleX(), 1.0f);
    EXPECT_NEAR(camera->GetScaleX(), 1.0f, 0.006f);
    EXPECT_TRUE(ViewsThroughGameCamera(g));
    EXPECT_FALSE(camera->followDisabled);
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_IDLE");
    EXPECT_TRUE(player->GetLoop());
    EXPECT_FALSE(player->inputLocked);
    EXPECT_TRUE(g.Game().inPlayableLevel);
    EXPECT_EQ(g.Find<Kivo::Sprite>("sleepMark"), nullptr);
    for (const char* name : {"titleSplash", "gear01", "gear02", "gear03"})
        EXPECT_FALSE(g.Find<Kivo::Sprite>(name)->GetVisible()) << name;
}

}  // namespace

// START to the tutorial without a key, then the tutorial on the player's
// walking, reaching "jumpTrigger", jumping and reaching "exit".
TEST(Level1, CutSceneUnattendedThenTutorial) {
    Level1Game g(Level1Scenes::Drawing::kOff);
    Start(g);
    const std::vector<Stay> stays = RunUntil(g, "Game_Start_and_Controls", 4000, [&](const std::string& state, int in) {
        if (state == "Chapter_Splash" && in == 1) {
            const auto* chapter = g.Find<Kivo::Text>("chapterText");
            EXPECT_EQ(std::string(chapter->GetText().View()), "\"Divuv\"");
            EXPECT_FALSE(chapter->GetVisible());
            EXPECT_EQ(chapter->GetPosition(), Math::Point2D(9999.0f, 9999.0f));
            EXPECT_FLOAT_EQ(chapter->GetZOrder(), 1.1f);
            EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("blackLoad")->GetOpacity(), 1.0f);
            for (const char* name : {"titleSplash", "gear01", "gear02", "gear03"})
                EXPECT_FALSE(g.Find<Kivo::Sprite>(name)->GetVisible()) << name;
            g.Press(GameTest::kKeyReturn);  // no skip from here
        }
        if (state == "Chapter_Splash_Gone" && in == 1) {
            const auto* camera = g.Find<CameraClass>("camera0");
            EXPECT_TRUE(camera->followDisabled);
            EXPECT_FLOAT_EQ(camera->GetScaleX(), 0.5f);
            EXPECT_TRUE(ViewsThroughGameCamera(g));
            EXPECT_TRUE(g.Find<Kivo::Sprite>("enterkey")->GetVisible());
            EXPECT_TRUE(g.Find<Kivo::Text>("skipText")->GetVisible());
        }
        if (state == "Shakings" && in == 1) {
            EXPECT_TRUE(g.Find<Kivo::Sound>("startEngineSound")->IsPlaying());
            EXPECT_EQ(g.Find<CameraClass>("camera0")->shakeLimit, 200);
        }
        if (state == "Waking_Up" && in == 1) {
            const auto* player = g.Find<PlayerClass>("player");
            EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_WAKING");
            EXPECT_FALSE(player->GetLoop());
        }
    });
    EXPECT_EQ(States(stays), (std::vector<std::string>{"START", "Chapter_Splash", "Chapter_Splash_Gone", "Shakings",
                                                       "Waking_Up", "CameraZoomOut", "Game_Start_and_Controls"}));
    ASSERT_EQ(stays.size(), 7u);
    EXPECT_NEAR(stays[0].frames, 174, 2) << "START: 2.9 s";
    EXPECT_NEAR(stays[1].frames, 360, 3) << "Chapter_Splash: 1 s, then 5 s";
    EXPECT_NEAR(stays[2].frames, 300, 2) << "Chapter_Splash_Gone: 5 s";
    EXPECT_GT(stays[3].frames, 1);
    EXPECT_NEAR(stays[4].frames, 450, 4) << "Waking_Up: the waking animation";
    EXPECT_NEAR(stays[5].frames, 100, 2) << "CameraZoomOut: 0.5 to 1";
    ExpectHandedOver(g);

    // The tutorial: the hint fades in and waits for the player to walk.
    auto* hint = g.Find<Kivo::Sprite>("movementTutorial");
    auto* bubble = g.Find<Kivo::Sprite>("thoughtBubble");
    auto* player = g.Find<PlayerClass>("player");
    ASSERT_TRUE(hint && bubble && player);
    g.Step(20);
    EXPECT_TRUE(hint->GetVisible() && bubble->GetVisible());
    EXPECT_GE(hint->GetOpacity(), 1.0f);
    g.Press(GameTest::kKeyW);  // a jump is not a walk
    g.Step(60);
    EXPECT_EQ(g.MenuState(), "Game_Start_and_Controls");
    g.Hold(GameTest::kKeyD);
    EXPECT_LE(g.StepUntil([&] { return g.MenuState() != "Game_Start_and_Controls"; }, 30), 30);
    EXPECT_EQ(g.MenuState(), "Control_Fade_Out");
    g.Release(GameTest::kKeyD);
    // Jumping before "jumpTrigger" does not advance the tutorial; the hint
    // fades out and hides.
    g.Step(30);
    g.Press(GameTest::kKeyW);
    g.Step(60);
    EXPECT_EQ(g.MenuState(), "Control_Fade_Out");
    EXPECT_FALSE(hint->GetVisible());
    g.Hold(GameTest::kKeyD);
    EXPECT_LE(g.StepUntil([&] { return g.MenuState() != "Control_Fade_Out"; }, 1200), 1200);
    g.Release(GameTest::kKeyD);
    EXPECT_EQ(g.MenuState(), "Jump_Control_Fade_In");
    EXPECT_NEAR(player->GetPositionX(), -3.0f, 70.0f) << "at the jump spot";
    g.Step(30);
    EXPECT_EQ(g.MenuState(), "Jump_Control_Fade_In");
    EXPECT_EQ(hint->GetCurrentAnimationName().View(), "TUTORIAL_JUMP");
    EXPECT_TRUE(hint->GetVisible());
    g.Press(GameTest::kKeyW);
    EXPECT_LE(g.StepUntil([&] { return g.MenuState() != "Jump_Control_Fade_In"; }, 10), 10);
    EXPECT_EQ(g.MenuState(), "Jump_Control_Fade_Out");
    g.StepUntil([&] { return player->jumped == false; }, 120);
    g.Step(60);
    EXPECT_EQ(g.MenuState(), "Jump_Control_Fade_Out");

    // At the door (put on the top step, in front of it).
    player->SetOldPosition(670.0f, 75.0f);
    EXPECT_LE(g.StepUntil([&] { return g.MenuState() != "Jump_Control_Fade_Out"; }, 60), 60);
    EXPECT_EQ(g.MenuState(), "Action_Control_Fade_In");
    const int fadeIn = g.StepUntil([&] { return g.MenuState() != "Action_Control_Fade_In"; }, 400);
    EXPECT_NEAR(fadeIn, 180, 2) << "3 s";
    EXPECT_EQ(g.MenuState(), "Action_Control_Fade_Out");
    // The action hint stays, shifted from where the level places the hints.
    const float opacity = hint->GetOpacity();
    g.Step(120);
    EXPECT_EQ(g.MenuState(), "Action_Control_Fade_Out");
    EXPECT_TRUE(hint->GetVisible() && bubble->GetVisible());
    EXPECT_GE(hint->GetOpacity(), opacity);
    EXPECT_EQ(hint->GetCurrentAnimationName().View(), "TUTORIAL_ACTION");
    EXPECT_FLOAT_EQ(bubble->GetScaleX(), 0.85f);
    // The player stands still: the hints are where this frame put them.
    EXPECT_NEAR(hint->GetPositionX() - player->GetPositionX(), 24.0f, 1.0f);
    EXPECT_NEAR(hint->GetPositionY() - player->GetPositionY(), 94.0f, 1.0f);
    EXPECT_NEAR(bubble->GetPositionX() - player->GetPositionX(), 24.0f, 1.0f);
    EXPECT_NEAR(bubble->GetPositionY() - player->GetPositionY(), 83.0f, 1.0f);
}

// RETURN from each of the four skippable states fades to black, hands over
// to the tutorial as the unattended opening would, and fades back in. Each
// state is a case of its own: each plays the opening from the title in a game
// of its own, so the cases run side by side.
struct SkipRow {
    const char* state;
    int framesIn;
};

// How the test's listing names a row (its bytes otherwise).
void PrintTo(const SkipRow& row, std::ostream* out) { *out << row.state << " after " << row.framesIn << " frames"; }

class Level1Skip : public ::testing::TestWithParam<SkipRow> {};

TEST_P(Level1Skip, FromEachSkippableState) {
    const SkipRow& row = GetParam();
    SCOPED_TRACE(row.state);
    Level1Game g(Level1Scenes::Drawing::kOff);
    Start(g);
    for (int frame = 0, in = 0; frame < 4000 && in < row.framesIn; ++frame) {
        g.Step();
        in = g.MenuState() == row.state ? in + 1 : 0;
    }
    ASSERT_EQ(g.MenuState(), row.state);
    // The black cover's opacity is not held at 0 while it fades out, so
    // the fade back in may take longer than 20 frames.
    const float black = g.Find<Kivo::Sprite>("blackLoad")->GetOpacity();
    g.Press(GameTest::kKeyReturn);
    g.Step();
    const std::vector<Stay> stays = RunUntil(g, "Game_Start_and_Controls", 600);
    // RETURN is a transition of these states: taken in its own frame.
    EXPECT_EQ(States(stays), (std::vector<std::string>{"TimeToSkip", "StillSkipping", "finishingSkip",
                                                       "Game_Start_and_Controls"}));
    ASSERT_EQ(stays.size(), 4u);
    EXPECT_NEAR(stays[0].frames, std::ceil((1.0f - black) / 0.05f), 1.0f) << "to black at 0.05 a frame";
    EXPECT_NEAR(stays[1].frames, 30, 1) << "StillSkipping: 0.5 s";
    EXPECT_NEAR(stays[2].frames, 200, 2) << "from black at 0.005 a frame";
    ExpectHandedOver(g);
    EXPECT_FLOAT_EQ(g.Find<CameraClass>("camera0")->GetScaleX(), 1.0f);
    for (const char* name : {"startButton", "optionButton", "exitButton"})
        EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>(name)->GetOpacity(), 0.0f) << name;
    EXPECT_FALSE(g.Find<Kivo::Sprite>("enterkey")->GetVisible());
    EXPECT_FALSE(g.Find<Kivo::Text>("skipText")->GetVisible());
    // The idle animation loops.
    g.Step(120);
    EXPECT_EQ(g.Find<PlayerClass>("player")->GetCurrentAnimationName().View(), "PLAYER_IDLE");
    EXPECT_FALSE(g.Find<PlayerClass>("player")->IsEndOfAnimation());
}

INSTANTIATE_TEST_SUITE_P(Level1, Level1Skip,
                         ::testing::Values(SkipRow{"Chapter_Splash_Gone", 30}, SkipRow{"Shakings", 20},
                                           SkipRow{"Waking_Up", 60}, SkipRow{"CameraZoomOut", 20}),
                         [](const ::testing::TestParamInfo<SkipRow>& info) {
                             return std::string(info.param.state);
                         });
