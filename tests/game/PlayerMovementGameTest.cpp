// The player in a running game: its walking keys, how it lands, climbs, dies,
// leaves through the door and goes back to its start, what a locked input
// still does, and what its save record keeps.

#include "Core_MemoryFile.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Sound.h"
#include "PlayerScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace PlayerScenes;

constexpr int kA = PlayerClass::kKeyA;
constexpr int kD = PlayerClass::kKeyD;
constexpr int kS = PlayerClass::kKeyS;
constexpr int kW = PlayerClass::kKeyW;

// Interface velocities are the engine's divided by its scale (15): one frame
// of gravity is 100 / 60 = 1.67, one frame of the walking push 300 / 60 = 5.
constexpr float kGravityFrame = 100.0f / 60.0f;
constexpr float kPushFrame = 300.0f / 60.0f;

std::int32_t State(const PlayerClass& player) { return player.platformSM->GetCurrent(); }

Math::Vector2D Velocity(PlayerClass& player) {
    Math::Vector2D v;
    player.GetVelocity(v);
    return v;
}

TEST(PlayerMovement, WalkingKeys) {
    PlayerRig rig;
    const struct {
        const char* what;
        std::vector<int> keys;
        int deviceKind;
        bool climbing;
        int moveX;
        bool moving;
        bool facingLeft;
        bool jumped;
    } rows[] = {
        {"A", {kA}, 0, false, -300, true, true, false},
        {"D", {kD}, 0, false, 300, true, false, false},
        {"A and D", {kA, kD}, 0, false, 0, true, false, false},
        {"nothing", {}, 0, false, 0, false, false, false},
        {"W", {kW}, 0, false, 0, false, false, true},
        {"W at a ladder", {kW}, PlayerClass::kDeviceLadder, false, 0, false, false, false},
        {"W while climbing", {kW}, 0, true, 0, false, false, false},
        {"W at a device", {kW}, PlayerClass::kDeviceDevice, false, 0, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SmartPointer<PlayerClass> player = StandOnFloor(rig);
        // Facing left before, so that keeping the side shows too.
        rig.Hold({kA});
        rig.Step();
        player->SetDevice(row.deviceKind ? "something01" : "", row.deviceKind);
        player->climbing = row.climbing;
        rig.Hold({});
        for (int key : row.keys) rig.Harness().Hold(key);
        rig.Step();
        EXPECT_EQ(player->moveX, row.moveX);
        EXPECT_EQ(player->moving, row.moving);
        EXPECT_EQ(player->facingLeft, row.moving ? row.facingLeft : true);
        EXPECT_EQ(player->jumped, row.jumped);
        EXPECT_EQ(player->moveY, row.jumped ? 1700 : 0);
        EXPECT_EQ(State(*player) == PlayerClass::kJumping, row.jumped);
    }

    // A second W in the air does nothing; the jump holds its one count.
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    rig.Harness().Press(kW);
    rig.Step();
    ASSERT_TRUE(player->jumped);
    rig.Step(3);
    rig.Harness().Press(kW);
    rig.Step();
    EXPECT_FALSE(player->jumped);
    EXPECT_EQ(player->moveY, 0);
    EXPECT_EQ(player->jumpCount, 1);
    EXPECT_TRUE(player->airborne);
}

// The feet circle lands the player; the nose against a wall does not.
TEST(PlayerMovement, LandingOnTheFeetCircle) {
    PlayerRig rig;
    // side: 0 in place, 1 walking right (D), -1 walking left (A, the sprite
    // and its shapes flipped).
    const struct {
        const char* what;
        int side;
        bool wall;
        float landingVx;
    } rows[] = {
        {"in place", 0, false, 0.0f},
        {"walking right", 1, false, kPushFrame},
        {"walking left", -1, false, -kPushFrame},
        {"walking right against a wall", 1, true, 0.0f},
        {"walking left against a wall", -1, true, 0.0f},
    };
    for (const auto& [what, side, wall, landingVx] : rows) {
        SCOPED_TRACE(what);
        // The wall stands 21 units ahead of the nose, facing the player.
        SmartPointer<PlayerClass> player = StandOnFloor(rig, 0.0f, [side = side, wall = wall](Kivo::Layer& layer) {
            if (wall && side > 0) AddRiser(layer, 40.0f, 0.0f, 300.0f);
            if (wall && side < 0) AddRiser(layer, -40.0f, 300.0f, 0.0f);
        });
        rig.Hold({});
        if (side) rig.Hold({side > 0 ? kD : kA});
        rig.Harness().Press(kW);
        rig.Step();
        ASSERT_EQ(State(*player), PlayerClass::kJumping);
        int noseFrames = 0;
        int landed = 0;
        float fastestFall = 0.0f;
        for (int frame = 2; frame <= 60 && !landed; ++frame) {
            const float falling = Velocity(*player).y;
            rig.Step();
            if (State(*player) == PlayerClass::kOnGround) {
                landed = frame;
                fastestFall = falling;
            } else if (player->GetCollisionQuery().IsMyLineSegmentCollided(0)) {
                ++noseFrames;
            }
        }
        EXPECT_NEAR(landed, 34, 1);
        EXPECT_LT(fastestFall, -20.0f);
        if (wall) {
            EXPECT_GT(noseFrames, 5);
        }
        // The landing stopped the body: what it has now is this frame's
        // gravity and push alone.
        const Math::Vector2D v = Velocity(*player);
        EXPECT_NEAR(v.x, landingVx, 0.01f);
        EXPECT_GE(v.y, -kGravityFrame - 0.01f);
        EXPECT_LE(v.y, 0.5f);
        EXPECT_FALSE(player->airborne);
        EXPECT_EQ(player->jumpCount, 0);
    }
}

TEST(PlayerMovement, ClimbingALadder) {
    PlayerRig rig;
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    player->SetDevice("ladder01", PlayerClass::kDeviceLadder);
    rig.Step();
    ASSERT_EQ(State(*player), PlayerClass::kClimbing);
    EXPECT_TRUE(player->climbing);
    EXPECT_TRUE(player->airborne);
    EXPECT_EQ(player->jumpCount, 0);

    // Each frame moves by exactly the held key's step; no gravity.
    const struct {
        const char* what;
        std::vector<int> keys;
        bool canClimbUp;
        float step;
    } rows[] = {
        {"W, may climb up", {kW}, true, 3.0f},
        {"W, at the top", {kW}, false, 0.0f},
        {"nothing", {}, true, 0.0f},
        {"S", {kS}, true, -3.0f},
        {"S, at the top", {kS}, false, -3.0f},
        {"W and S, may climb up", {kW, kS}, true, 3.0f},
        {"W and S, at the top", {kW, kS}, false, -3.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Up from the floor first, so that S has room.
        player->canClimbUp = true;
        rig.Hold({kW});
        rig.Step(8);
        player->canClimbUp = row.canClimbUp;
        rig.Hold({});
        for (int key : row.keys) rig.Harness().Hold(key);
        for (int frame = 0; frame < 4; ++frame) {
            const float before = player->GetPositionY();
            rig.Step();
            EXPECT_NEAR(player->GetPositionY() - before, row.step, 0.01f) << "frame " << frame;
            EXPECT_EQ(State(*player), PlayerClass::kClimbing);
            EXPECT_FALSE(player->jumped);
        }
    }

    // Off the ladder: standing again.
    player->SetDevice("", PlayerClass::kDeviceNone);
    rig.Hold({});
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);
    EXPECT_FALSE(player->climbing);
    EXPECT_FALSE(player->airborne);

    // In the air a ladder is taken only with W or S held.
    player = StandOnFloor(rig);
    rig.Harness().Press(kW);
    rig.Step();
    player->SetDevice("ladder01", PlayerClass::kDeviceLadder);
    rig.Step(3);
    EXPECT_EQ(State(*player), PlayerClass::kJumping);
    rig.Hold({kS});
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kClimbing);
}

TEST(PlayerMovement, DeathAndContinue) {
    PlayerRig rig;
    MyGame& game = rig.Game();
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    player->hit = true;
    rig.Hold({kD});
    rig.Step();
    ASSERT_EQ(State(*player), PlayerClass::kDeath);
    // Gravity only: the keys push nothing.
    const float x = player->GetPositionX();
    int frames = 1;
    while (State(*player) == PlayerClass::kDeath && frames < 200) {
        EXPECT_EQ(game.restartState, 0);
        rig.Step();
        ++frames;
    }
    EXPECT_NEAR(player->GetPositionX(), x, 0.01f);
    // Two seconds in DEATH, then CONTINUE asks for a restart.
    EXPECT_NEAR(frames, 121, 1);
    ASSERT_EQ(State(*player), PlayerClass::kContinue);
    EXPECT_EQ(game.restartState, 2);
    EXPECT_TRUE(game.restartBusy);
    // Once: staying in CONTINUE asks no more.
    game.restartState = 0;
    game.restartBusy = false;
    rig.Step(3);
    EXPECT_EQ(State(*player), PlayerClass::kContinue);
    EXPECT_EQ(game.restartState, 0);
    player->hit = false;
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);

    // A hit while climbing or jumping dies too.
    for (const bool climbing : {true, false}) {
        player = StandOnFloor(rig);
        if (climbing)
            player->SetDevice("ladder01", PlayerClass::kDeviceLadder);
        else
            rig.Harness().Press(kW);
        rig.Step();
        ASSERT_EQ(State(*player), climbing ? PlayerClass::kClimbing : PlayerClass::kJumping);
        player->hit = true;
        rig.Step();
        EXPECT_EQ(State(*player), PlayerClass::kDeath);
    }
}

TEST(PlayerMovement, LeavingThroughTheDoor) {
    PlayerRig rig;
    MyGame& game = rig.Game();
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    game.leavingLevel = true;
    rig.Hold({kD});
    rig.Step();
    ASSERT_EQ(State(*player), PlayerClass::kExitingDoor);
    const float x = player->GetPositionX();
    rig.Step(10);
    EXPECT_NEAR(player->GetPositionX(), x, 0.01f);
    game.leavingLevel = false;
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);

    // From a ladder at once; from a jump only after landing.
    player->SetDevice("ladder01", PlayerClass::kDeviceLadder);
    rig.Hold({});
    rig.Step();
    ASSERT_EQ(State(*player), PlayerClass::kClimbing);
    game.leavingLevel = true;
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kExitingDoor);
    game.leavingLevel = false;
    player->SetDevice("", 0);
    rig.Step();

    player = StandOnFloor(rig);
    rig.Harness().Press(kW);
    rig.Step();
    game.leavingLevel = true;
    int frame = 1;
    while (State(*player) == PlayerClass::kJumping && frame < 60) {
        rig.Step();
        ++frame;
    }
    EXPECT_NEAR(frame, 34, 1);
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kExitingDoor);
    game.leavingLevel = false;
}

TEST(PlayerMovement, RestartFramePutsThePlayerBack) {
    PlayerRig rig;
    MyGame& game = rig.Game();
    SmartPointer<PlayerClass> player = StandOnFloor(rig, -100.0f);
    const float startX = player->startX;
    const float startY = player->startY;
    EXPECT_FLOAT_EQ(startX, -100.0f);
    rig.Hold({kD});
    rig.Step(20);
    rig.Hold({});
    rig.Step(30);  // the walk dies away
    ASSERT_GT(player->GetPositionX(), startX + 50.0f);
    player->SetRotationAngle(30.0f);
    player->facingLeft = true;
    game.restartState = 1;
    rig.Step();
    game.restartState = 0;
    EXPECT_NEAR(player->GetPositionX(), startX, 0.1f);
    EXPECT_NEAR(player->GetPositionY(), startY, 0.1f);
    // Only the position: the angle and the fields stay.
    EXPECT_FLOAT_EQ(player->GetRotationAngle(), 30.0f);
    EXPECT_TRUE(player->facingLeft);
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);
}

TEST(PlayerMovement, LockedInputStillDampsAndTracksTheCell) {
    PlayerRig rig;
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    const float timeInState = player->platformSM->GetTimeInState();
    player->inputLocked = true;
    player->hit = true;
    player->SetVelocity(Math::Vector2D(100.0f, 0.0f));
    player->SetPosition(Math::Point2D(600.0f, player->GetPositionY()));
    rig.Hold({kA, kW});
    rig.Step();
    // Keys and the machine stand still.
    EXPECT_EQ(player->moveX, 0);
    EXPECT_FALSE(player->moving);
    EXPECT_FALSE(player->jumped);
    EXPECT_FALSE(player->facingLeft);
    EXPECT_EQ(State(*player), PlayerClass::kOnGround);
    EXPECT_FLOAT_EQ(player->platformSM->GetTimeInState(), timeInState);
    // Damping and the cell run.
    EXPECT_NEAR(Velocity(*player).x, 100.0f / 1.41f, 0.01f);
    EXPECT_EQ(player->cellColumn, 2);
    EXPECT_EQ(player->cellRow, 1);
    EXPECT_EQ(player->cellIndex, 2);
    player->inputLocked = false;
    rig.Step();
    EXPECT_EQ(State(*player), PlayerClass::kDeath);
}

// The fields a level start gives, the door contact, the jump sound.
TEST(PlayerMovement, StartValuesDoorAndJumpSound) {
    PlayerRig rig;
    const Core::String sound = rig.Harness().WriteTestSound("jump.wav");
    SmartPointer<PlayerClass> player = StandOnFloor(
        rig, 20.0f,
        [&](Kivo::Layer& layer) {
            SmartPointer<Kivo::Sound> jump(ENGINE_NEW Kivo::Sound(sound, 0, 10.0f, false, 0.0f, false));
            jump->SetName("jumpSound");
            layer.AddGameObject(jump.Get());
        },
        1);
    EXPECT_EQ(player->walkSpeed, 300);
    EXPECT_EQ(player->gravityStrength, 100);
    EXPECT_EQ(player->jumpForce, 1600);
    EXPECT_EQ(player->maxJumps, 1);
    EXPECT_EQ(player->selectedCell, 1);
    EXPECT_EQ(player->touchingExit, 0);
    EXPECT_EQ(player->deviceKind, 0);
    EXPECT_TRUE(player->deviceName.View().empty());
    EXPECT_FLOAT_EQ(player->startX, 20.0f);
    EXPECT_FLOAT_EQ(player->startY, kFeetBelowPosition + 0.5f);
    EXPECT_FLOAT_EQ(player->GetZOrder(), 5.0f);
    EXPECT_EQ(player->cellColumn, 1);
    EXPECT_EQ(player->cellRow, 1);
    EXPECT_EQ(player->cellIndex, 1);

    // Touching a sprite named "exit" (its bounding rectangle) shows in the
    // update after the collision step that found it.
    player = StandOnFloor(rig, 0.0f, [](Kivo::Layer& layer) {
        // A door: bounding-rectangle contacts only.
        AddStillSurface(layer, "exit", 600.0f, 0.0f)->GetCollisionObject()->SetCollisionType(0);
    });
    EXPECT_EQ(player->touchingExit, 0);
    player->SetPosition(Math::Point2D(500.0f, player->GetPositionY()));
    rig.Step();
    EXPECT_EQ(player->touchingExit, 0);
    rig.Step();
    EXPECT_EQ(player->touchingExit, 1);
    // (The step of the move back still sweeps through the door.)
    player->SetPosition(Math::Point2D(0.0f, player->GetPositionY()));
    rig.Step(3);
    EXPECT_EQ(player->touchingExit, 0);

    player = StandOnFloor(
        rig, 20.0f,
        [&](Kivo::Layer& layer) {
            SmartPointer<Kivo::Sound> jump(ENGINE_NEW Kivo::Sound(sound, 0, 10.0f, false, 0.0f, false));
            jump->SetName("jumpSound");
            layer.AddGameObject(jump.Get());
        },
        1);
    Kivo::Sound* jump = rig.Harness().Find<Kivo::Sound>("jumpSound");
    ASSERT_NE(jump, nullptr);
    EXPECT_FALSE(jump->IsPlaying());
    // Started, counted (a slow checked build can finish it within the frame).
    const std::uint32_t starts = jump->GetStarts();
    rig.Harness().Press(kW);
    rig.Step();
    EXPECT_GT(jump->GetStarts(), starts);
}

// The save record keeps the sprite and the machines, none of the fields; a
// copy's machines run on the copy.
TEST(PlayerMovement, SaveAndCopy) {
    PlayerRig rig;
    SmartPointer<PlayerClass> player = StandOnFloor(rig);
    player->hit = true;
    rig.Step(30);
    ASSERT_EQ(State(*player), PlayerClass::kDeath);

    // The player's own record (the object reference would carry its layer).
    Core::MemoryFile out;
    player->Save(out);
    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<PlayerClass> loaded(ENGINE_NEW PlayerClass());
    loaded->Load(in);
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(State(*loaded), PlayerClass::kDeath);
    EXPECT_FLOAT_EQ(loaded->platformSM->GetTimeInState(), player->platformSM->GetTimeInState());
    EXPECT_EQ(loaded->platformSM->GetOwner(), loaded.Get());
    EXPECT_FALSE(loaded->hit);
    EXPECT_EQ(loaded->walkSpeed, 0);
    EXPECT_EQ(loaded->GetCollisionActorIndex(), kPlayerActor);

    SmartPointer<PlayerClass> copy(static_cast<PlayerClass*>(player->Clone()));
    ASSERT_TRUE(copy->platformSM);
    EXPECT_NE(copy->platformSM.Get(), player->platformSM.Get());
    EXPECT_EQ(copy->platformSM->GetOwner(), copy.Get());
    EXPECT_EQ(State(*copy), PlayerClass::kDeath);
    for (const MachineSlot<PlayerClass>& slot : PlayerClass::Machines().Slots()) {
        ASSERT_TRUE(copy.Get()->*slot.field) << slot.name;
        EXPECT_NE((copy.Get()->*slot.field).Get(), (player.Get()->*slot.field).Get()) << slot.name;
        EXPECT_EQ((copy.Get()->*slot.field)->GetOwner(), copy.Get()) << slot.name;
    }
}

}  // namespace
