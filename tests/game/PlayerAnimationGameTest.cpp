// The player's animation machine: its states in a running game, from the
// first frames to the way out through the door, and both movement machines
// standing still while the controls are locked.

#include "DeviceModeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace DeviceModeFixture;
using GameTest::kKeyD;
using GameTest::kKeyW;

// AnimationSM's states.
constexpr int kDead = 0;
constexpr int kIdle = 1;
constexpr int kJumping = 2;
constexpr int kWalking = 3;
constexpr int kClimbing = 4;
constexpr int kExitDoor = 5;
constexpr int kScaleExit = 6;
constexpr int kCheckRestrict = 7;

int State(const PlayerClass& player) { return player.animationSM->GetCurrent(); }
std::string Animation(const PlayerClass& player) { return player.GetCurrentAnimationName().ToStdString(); }

// Frames stepped until the machine leaves `state` (at most 100).
int StepWhileIn(DeviceModeRig& rig, int state) {
    int frames = 0;
    while (State(*rig.player) == state && frames < 100) {
        rig.Step();
        ++frames;
    }
    return frames;
}

TEST(PlayerAnimationGameTest, TheAnimationFollowsThePlayer) {
    DeviceModeRig rig;
    rig.camera->followDisabled = true;
    PlayerClass& player = *rig.player;
    ASSERT_TRUE(player.animationSM);
    MyGame& game = rig.Game();
    // Away from the device, which would name itself to the player.
    rig.Teleport(kDeviceX - 300.0f, kStandY);

    // The build frame entered CHECKRESTRICT; it holds while the controls
    // are locked, and the sprite keeps its animation.
    EXPECT_EQ(State(player), kCheckRestrict);
    const std::string first = Animation(player);
    player.inputLocked = true;
    rig.Step(10);
    EXPECT_EQ(State(player), kCheckRestrict);
    EXPECT_EQ(Animation(player), first);
    player.inputLocked = false;
    rig.Step();
    EXPECT_EQ(State(player), kIdle);
    EXPECT_EQ(Animation(player), "PLAYER_IDLE");
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.GetLoop());

    // Walking while D is held.
    rig.Harness().Hold(kKeyD);
    rig.Step();
    EXPECT_EQ(State(player), kWalking);
    EXPECT_EQ(Animation(player), "PLAYER_WALKING");
    rig.Step(5);
    EXPECT_EQ(State(player), kWalking);
    rig.Harness().Release(kKeyD);
    rig.Step();
    EXPECT_EQ(State(player), kIdle);

    // A jump shows for at least 0.3 s, in the air or not.
    rig.Tap(kKeyW);
    EXPECT_EQ(State(player), kJumping);
    EXPECT_EQ(Animation(player), "PLAYER_JUMP");
    const int jumpFrames = 1 + StepWhileIn(rig, kJumping);
    EXPECT_EQ(State(player), kIdle);
    EXPECT_GE(jumpFrames, 18);
    EXPECT_LE(jumpFrames, 20);
    for (int frame = 0; frame < 120 && player.airborne; ++frame) rig.Step();
    rig.Step(2);

    // Climbing: on a ladder that lets the player up, with W or S held.
    player.SetDevice("ladder01", PlayerClass::kDeviceLadder);
    player.canClimbUp = true;
    rig.Harness().Hold(kKeyW);
    rig.Step();
    EXPECT_TRUE(player.climbing);
    EXPECT_EQ(State(player), kClimbing);
    EXPECT_EQ(Animation(player), "PLAYER_CLIMBING");
    rig.Step(9);
    rig.Harness().Release(kKeyW);
    rig.Step(3);
    EXPECT_EQ(State(player), kClimbing);
    // Back to IDLE 0.1 s after the ladder's top is reached, whatever the keys.
    player.canClimbUp = false;
    rig.Harness().Hold(GameTest::kKeyS);
    const int climbFrames = StepWhileIn(rig, kClimbing);
    EXPECT_EQ(State(player), kIdle);
    EXPECT_GE(climbFrames, 6);
    EXPECT_LE(climbFrames, 8);
    rig.Harness().Release(GameTest::kKeyS);
    player.SetDevice("", PlayerClass::kDeviceNone);
    rig.Step(30);

    // A hit: DEAD, the death animation once; IDLE again once it is cleared.
    player.hit = true;
    rig.Step();
    EXPECT_EQ(State(player), kDead);
    EXPECT_EQ(Animation(player), "DIE");
    EXPECT_FALSE(player.GetLoop());
    rig.Step(10);
    EXPECT_EQ(State(player), kDead);
    player.hit = false;
    rig.Step();
    EXPECT_EQ(State(player), kIdle);
    EXPECT_TRUE(player.GetLoop());
    rig.Step(150);

    // The way out: ENTERDOOR, then after 0.6 s the player shrinks by 0.005
    // a frame down to nothing, where he stays as long as the level lasts.
    game.leavingLevel = true;
    rig.Step();
    EXPECT_EQ(State(player), kExitDoor);
    EXPECT_EQ(Animation(player), "ENTERDOOR");
    const int doorFrames = 1 + StepWhileIn(rig, kExitDoor);
    EXPECT_EQ(State(player), kScaleExit);
    EXPECT_GE(doorFrames, 36);
    EXPECT_LE(doorFrames, 38);
    const float scale = player.GetScaleX();
    EXPECT_NEAR(scale, 0.995f, 1e-5f);
    rig.Step(10);
    EXPECT_NEAR(player.GetScaleX(), scale - 0.05f, 1e-4f);
    EXPECT_FLOAT_EQ(player.GetScaleY(), player.GetScaleX());
    rig.Step(200);
    EXPECT_EQ(player.GetScaleX(), 0.0f);
    EXPECT_EQ(player.GetScaleY(), 0.0f);
    EXPECT_EQ(State(player), kScaleExit);
}

// While either lock is set (a level script's or the camera's), the keys,
// PlatformSM and AnimationSM stand still: states, times and hold timers.
TEST(PlayerAnimationGameTest, BothMovementMachinesStandStillWhileLocked) {
    DeviceModeRig rig;
    for (bool PlayerClass::*lock : {&PlayerClass::inputLocked, &PlayerClass::cameraLocked}) {
        SCOPED_TRACE(lock == &PlayerClass::inputLocked ? "inputLocked" : "cameraLocked");
        rig.camera->followDisabled = true;
        PlayerClass& player = *rig.player;
        rig.Step(3);
        ASSERT_EQ(State(player), kIdle);
        // In the door's hold: EXITDOOR for 0.2 s of its 0.6 s.
        rig.Game().leavingLevel = true;
        rig.Step(12);
        ASSERT_EQ(State(player), kExitDoor);
        const int platform = player.platformSM->GetCurrent();
        const float platformTime = player.platformSM->GetTimeInState();
        const float animationTime = player.animationSM->GetTimeInState();
        player.*lock = true;
        rig.Harness().Hold(kKeyD);
        rig.Step(60);
        EXPECT_EQ(State(player), kExitDoor);
        EXPECT_EQ(player.platformSM->GetCurrent(), platform);
        EXPECT_FLOAT_EQ(player.platformSM->GetTimeInState(), platformTime);
        EXPECT_FLOAT_EQ(player.animationSM->GetTimeInState(), animationTime);
        EXPECT_FALSE(player.moving);
        EXPECT_FLOAT_EQ(player.GetScaleX(), 1.0f);
        rig.Harness().Release(kKeyD);
        // Free again: the rest of the hold, then SCALEEXIT.
        player.*lock = false;
        rig.Step(22);
        EXPECT_EQ(State(player), kExitDoor);
        rig.Step(4);
        EXPECT_EQ(State(player), kScaleExit);
        rig.Game().leavingLevel = false;
        rig.Build(Options{});
    }
}

}  // namespace
