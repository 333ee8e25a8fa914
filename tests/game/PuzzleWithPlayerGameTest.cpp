// Devices and ladders with the real player walking and climbing in a running
// game (the player's own machines, keys and physics).

#include "Game_DeviceClass.h"
#include "Game_LadderClass.h"
#include "Game_PlayerClass.h"
#include "Kivo_CollisionQuery.h"
#include "PlayerScenes.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PlayerScenes::PlayerRig;
using PuzzleTest::Add;
using PuzzleTest::Animations;

// The rig registers the content's actors in index order: asset k is actor k.
constexpr int kDeviceActor = 38;
constexpr int kLadder2Actor = 102;

// The player walks right along the floor across a device standing on it. In
// every frame after one whose collision step found the two touching, the
// player holds the device's name and kind 1 (overwritten before each frame,
// so each frame's report counts); in the first frame after the contact it
// holds "" and 0; before, nothing is written.
TEST(PuzzleWithPlayerTest, WalkingOntoADeviceNamesItInEveryFrameOfTheContact) {
    PlayerRig rig;
    PlayerScenes::StandOnFloor(rig, -150.0f, [](Kivo::Layer& layer) {
        Add<DeviceClass>(layer, "device01", 0.0f, 32.0f, {kDeviceActor, 0, {1}, 0, true});
    });
    PlayerClass* player = rig.Harness().Find<PlayerClass>("player");
    DeviceClass* device = rig.Harness().Find<DeviceClass>("device01");
    ASSERT_TRUE(player && device);

    rig.Hold({GameTest::kKeyD});
    bool touchedBefore = false;   // the collision step of the frame before
    bool touchedBefore2 = false;  // ... and of the one before that
    int contactFrames = 0;
    int withdrawals = 0;
    for (int frame = 0; frame < 240 && player->GetPositionX() < 200.0f; ++frame) {
        player->SetDevice("x", 5);
        rig.Step();
        SCOPED_TRACE(testing::Message() << "frame " << frame << " at x " << player->GetPositionX());
        if (touchedBefore) {
            ++contactFrames;
            EXPECT_EQ(player->deviceName.ToStdString(), "device01");
            EXPECT_EQ(player->deviceKind, 1);
        } else if (touchedBefore2) {
            ++withdrawals;
            EXPECT_EQ(player->deviceName.ToStdString(), "");
            EXPECT_EQ(player->deviceKind, 0);
        } else {
            EXPECT_EQ(player->deviceName.ToStdString(), "x");
            EXPECT_EQ(player->deviceKind, 5);
        }
        touchedBefore2 = touchedBefore;
        touchedBefore = device->GetCollisionQuery().IsCollidedWithSprite("player", false);
    }
    EXPECT_GT(player->GetPositionX(), 200.0f);
    // 50 + 50 units of overlap at the walking speed: many frames.
    EXPECT_GE(contactFrames, 5);
    EXPECT_EQ(withdrawals, 1);
}

// A 50 x 100 ladder (its picture written for the test, LADDER2) stands on the floor;
// the player stands in its zone. The ladder names itself, the player starts
// climbing, climbs with W to the top line (ladder top + 21 below its feet
// circle's position) and stops there when REACHTOP takes climbing up away,
// and climbs down again with S, climbing up allowed again.
TEST(PuzzleWithPlayerTest, ThePlayerClimbsToTheTopOfALadderAndDownAgain) {
    PlayerRig rig;
    PuzzleTest::WriteLadderPictures(rig.Harness().Folder());
    PlayerScenes::StandOnFloor(rig, 0.0f, [](Kivo::Layer& layer) {
        Add<LadderClass>(layer, "ladder01", 0.0f, 50.0f, {kLadder2Actor, 2, {1}, 0, true},
                         Animations({{"LADDER2", "LADDER2", 1, 1, 1}}));
    });
    PlayerClass* player = rig.Harness().Find<PlayerClass>("player");
    LadderClass* ladder = rig.Harness().Find<LadderClass>("ladder01");
    ASSERT_TRUE(player && ladder && ladder->climbStateSM);
    EXPECT_EQ(ladder->GetFrameHeight(0), 100);

    // Standing in the zone: named, climbing, allowed up.
    rig.Hold({});
    rig.Step(3);
    EXPECT_EQ(player->deviceName.ToStdString(), "ladder01");
    EXPECT_EQ(player->deviceKind, 99);
    EXPECT_TRUE(player->climbing);
    EXPECT_TRUE(player->canClimbUp);

    // Up with W until it stops.
    rig.Hold({GameTest::kKeyW});
    float last = player->GetPositionY();
    int still = 0;
    for (int frame = 0; frame < 120 && still < 10; ++frame) {
        rig.Step();
        still = player->GetPositionY() == last ? still + 1 : 0;
        last = player->GetPositionY();
    }
    ASSERT_EQ(still, 10);
    // Stopped within one 3-unit step above the top line 50 + 50 + 21.
    EXPECT_GT(player->GetPositionY(), 121.0f);
    EXPECT_LE(player->GetPositionY(), 124.0f);
    EXPECT_TRUE(ladder->reachedTop);
    EXPECT_EQ(ladder->climbStateSM->GetCurrent(), 1);
    EXPECT_FALSE(player->canClimbUp);
    EXPECT_TRUE(player->climbing);
    EXPECT_EQ(player->deviceKind, 99);

    // Down with S: below the top line NORMAL allows climbing up again.
    rig.Hold({GameTest::kKeyS});
    rig.Step(10);
    EXPECT_LT(player->GetPositionY(), 100.0f);
    EXPECT_FALSE(ladder->reachedTop);
    EXPECT_EQ(ladder->climbStateSM->GetCurrent(), 0);
    EXPECT_TRUE(player->canClimbUp);
    EXPECT_TRUE(player->climbing);
    // And up again.
    rig.Hold({GameTest::kKeyW});
    const float low = player->GetPositionY();
    rig.Step(3);
    EXPECT_GT(player->GetPositionY(), low);
}

}  // namespace
