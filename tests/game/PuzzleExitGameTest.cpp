// The exit door in a running game: the near test's strict bounds, the door
// machine's timing, a tilted and a disabled door, and the restart.

#include "Game_ExitClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PuzzleTest;

constexpr int kNormal = 0;
constexpr int kDoorOpen = 1;
constexpr int kDoorClose = 2;

// The door at (0, 0) with its three animations and the door sounds; the
// player stands far away.
void BuildDoorLevel(GameTest::GameTestHarness& h, Kivo::Layer& layer) {
    for (const char* sound : {"canExitSound", "openSound", "closeSound"}) AddSound(h, layer, sound);
    Add<ExitClass>(layer, "exit", 0.0f, 0.0f, {},
                   Animations({{"EXIT", "EXIT", 2, 1, 2}, {"EXITOPEN", "EXITOPEN", 7, 1, 7},
                               {"EXITCLOSE", "EXITCLOSE", 7, 1, 7}}));
    Add<PlayerClass>(layer, "player", 1000.0f, 0.0f, {});
}

std::string Animation(const ExitClass& door) { return door.GetCurrentAnimationName().ToStdString(); }

// Steps while the door machine stays in `state` (counting the frame that
// entered it); the frames it spent there.
int FramesIn(GameTest::GameTestHarness& h, const ExitClass& door, int state) {
    int frames = 1;
    while (door.doorSM->GetCurrent() == state && frames < 200) {
        h.Step();
        ++frames;
    }
    return frames;
}

TEST(PuzzleExitTest, ThePlayerIsNearStrictlyWithin100By200) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [&h](Kivo::Layer& layer) { BuildDoorLevel(h, layer); });
    ExitClass* door = h.Find<ExitClass>("exit");
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_TRUE(door && player);
    // The door is not at the origin, so that the bounds are its own.
    door->SetPosition(300.0f, -400.0f);
    const struct {
        float dx, dy;
        bool near;
    } rows[] = {
        {0.0f, 0.0f, true},      {99.99f, 0.0f, true},     {100.0f, 0.0f, false},  {-99.99f, 0.0f, true},
        {-100.0f, 0.0f, false},  {0.0f, 199.99f, true},    {0.0f, 200.0f, false},  {0.0f, -199.99f, true},
        {0.0f, -200.0f, false},  {99.0f, 199.0f, true},    {101.0f, 10.0f, false}, {10.0f, -201.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "(" << row.dx << ", " << row.dy << ")");
        player->SetPosition(300.0f + row.dx, -400.0f + row.dy);
        door->UpdatePlayerNear();
        EXPECT_EQ(door->playerNear, row.near);
    }
    // Without a player the flag is left as it was.
    player->SetName("someone");
    door->playerNear = true;
    door->UpdatePlayerNear();
    EXPECT_TRUE(door->playerNear);
}

// The player comes near and walks off at once: the door opens (openSound),
// stays open 0.6 s, closes (closeSound) for 0.6 s and only then can open
// again.
TEST(PuzzleExitTest, TheDoorOpensAndClosesForAtLeast0_6s) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [&h](Kivo::Layer& layer) { BuildDoorLevel(h, layer); });
    ExitClass* door = h.Find<ExitClass>("exit");
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_TRUE(door && player && door->doorSM);
    h.Step();
    EXPECT_TRUE(door->enabled);
    EXPECT_FLOAT_EQ(door->GetScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(door->GetZOrder(), 2.0f);
    EXPECT_FLOAT_EQ(door->GetOpacity(), 1.0f);
    EXPECT_EQ(door->doorSM->GetCurrent(), kNormal);
    EXPECT_EQ(Animation(*door), "EXIT");
    EXPECT_EQ(door->GetCurrentFrameIndex(), 0);
    // Usable from the start: "canExitSound" once.
    EXPECT_TRUE(TakePlayed(h, "canExitSound"));
    h.Step(3);
    EXPECT_FALSE(TakePlayed(h, "canExitSound"));

    JumpTo(*player, 50.0f, 0.0f);
    // The near flag is set after the machine's update: it opens a frame later.
    h.Step();
    EXPECT_TRUE(door->playerNear);
    EXPECT_EQ(door->doorSM->GetCurrent(), kNormal);
    h.Step();
    EXPECT_EQ(door->doorSM->GetCurrent(), kDoorOpen);
    EXPECT_EQ(Animation(*door), "EXITOPEN");
    EXPECT_TRUE(door->GetEngineSprite()->IsPlaying());
    EXPECT_TRUE(TakePlayed(h, "openSound"));

    JumpTo(*player, 1000.0f, 0.0f);
    // 36 frames of 1/60 s make 0.6 s, give or take the sum's rounding.
    const int open = FramesIn(h, *door, kDoorOpen);
    EXPECT_GE(open, 36);
    EXPECT_LE(open, 37);
    EXPECT_EQ(door->doorSM->GetCurrent(), kDoorClose);
    EXPECT_EQ(Animation(*door), "EXITCLOSE");
    EXPECT_TRUE(TakePlayed(h, "closeSound"));
    // Near again while closing: it closes first.
    JumpTo(*player, -50.0f, 100.0f);
    const int closing = FramesIn(h, *door, kDoorClose);
    EXPECT_GE(closing, 36);
    EXPECT_LE(closing, 37);
    EXPECT_EQ(door->doorSM->GetCurrent(), kNormal);
    EXPECT_EQ(Animation(*door), "EXIT");
    h.Step();
    EXPECT_EQ(door->doorSM->GetCurrent(), kDoorOpen);
}

// A door turned by its tile shows frame 1 of "EXIT", freezes its machine and
// is armed again; upright again it plays "canExitSound" again. A disabled
// door is drawn at 0.9 and never opens.
TEST(PuzzleExitTest, TiltedAndDisabledDoors) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [&h](Kivo::Layer& layer) { BuildDoorLevel(h, layer); });
    MyGame& game = h.Game();
    ExitClass* door = h.Find<ExitClass>("exit");
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_TRUE(door && player && door->doorSM);
    h.Step(2);
    TakePlayed(h, "canExitSound");

    const struct {
        const char* what;
        float angle;
        bool enabled;
        bool near;
        int frames;
        int state;
        int frame;
        float opacity;
        bool canExitSound;
    } rows[] = {
        {"turned", 90.0f, true, true, 10, kNormal, 1, 1.0f, false},
        {"half-way", 45.0f, true, true, 10, kNormal, 1, 1.0f, false},
        {"half-way, player away", 45.0f, true, false, 2, kNormal, 1, 1.0f, false},
        {"upright again", 0.0f, true, false, 1, kNormal, 0, 1.0f, true},
        {"upright, still", 0.0f, true, false, 5, kNormal, 0, 1.0f, false},
        {"disabled, player near", 0.0f, false, true, 30, kNormal, 1, 0.9f, false},
        {"disabled, player away", 0.0f, false, false, 2, kNormal, 1, 0.9f, false},
        {"enabled again", 0.0f, true, false, 1, kNormal, 0, 1.0f, true},
        {"player near", 0.0f, true, true, 2, kDoorOpen, -1, 1.0f, false},
        // A door turned while open stays open, frozen.
        {"turned while open", 180.0f, true, false, 60, kDoorOpen, -1, 1.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        door->SetRotationAngle(row.angle);
        door->enabled = row.enabled;
        JumpTo(*player, row.near ? 20.0f : 1000.0f, 0.0f);
        h.Step(row.frames);
        EXPECT_EQ(door->doorSM->GetCurrent(), row.state);
        if (row.frame >= 0) {
            EXPECT_EQ(Animation(*door), "EXIT");
            EXPECT_EQ(door->GetCurrentFrameIndex(), row.frame);
        } else {
            EXPECT_EQ(Animation(*door), "EXITOPEN");
        }
        EXPECT_FLOAT_EQ(door->GetOpacity(), row.opacity);
        EXPECT_EQ(door->soundArmed, !door->IsUsable());
        EXPECT_EQ(TakePlayed(h, "canExitSound"), row.canExitSound);
    }

    // A restart frame puts the door back upright where it started, but
    // leaves `enabled` alone.
    JumpTo(*door, 40.0f, 60.0f);
    door->enabled = false;
    game.restartState = 1;
    h.Step();
    game.restartState = 0;
    EXPECT_EQ(door->GetPositionX(), 0.0f);
    EXPECT_EQ(door->GetPositionY(), 0.0f);
    EXPECT_EQ(door->GetRotationAngle(), 0.0f);
    EXPECT_FALSE(door->enabled);
}

}  // namespace
