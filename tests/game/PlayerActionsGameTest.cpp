// The player's action key (I) in walking mode: the exit door, a machine and
// a device; and the first frame of a player, which touches nothing yet.

#include "DeviceModeFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace DeviceModeFixture;
using GameTest::kKeyI;
using GameTest::kKeyW;

// The player moved onto the door (two frames: the contact shows in the
// update after the collision step that found it).
void WalkToExit(DeviceModeRig& rig) {
    rig.Teleport(kExitX, kStandY);
    rig.Step(2);
    ASSERT_EQ(rig.player->touchingExit, 1);
}

TEST(PlayerActionsGameTest, TheActionKeyAtTheDoorAndAtAMachine) {
    DeviceModeRig rig;
    ASSERT_TRUE(rig.player && rig.exit && rig.machine && rig.device);
    MyGame& game = rig.Game();
    rig.camera->followDisabled = true;

    const struct {
        const char* what;
        float angle;
        bool enabled;
        bool alreadyLeaving;
        int presses;
        bool leaves;  // levelNumber + 1 and leavingLevel
    } rows[] = {
        {"upright and enabled", 0.0f, true, false, 1, true},
        {"turned", 90.0f, true, false, 1, false},
        {"turned a little", 0.5f, true, false, 1, false},
        {"disabled", 0.0f, false, false, 1, false},
        {"leaving already", 0.0f, true, true, 1, false},
        {"a second I after leaving began", 0.0f, true, false, 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        rig.Build(Options{});
        rig.camera->followDisabled = true;
        WalkToExit(rig);
        // The door's own update puts it back upright and enabled only at a
        // restart: the values hold.
        rig.exit->SetRotationAngle(row.angle);
        rig.exit->enabled = row.enabled;
        game.levelNumber = 4;
        game.leavingLevel = row.alreadyLeaving;
        rig.SilenceAll();
        for (int press = 0; press < row.presses; ++press) {
            ASSERT_EQ(rig.player->touchingExit, 1);
            rig.Tap(kKeyI);
            EXPECT_TRUE(rig.TakePlayed("exitSound"));
            rig.Step();
        }
        EXPECT_EQ(game.levelNumber, row.leaves ? 5 : 4);
        EXPECT_EQ(game.leavingLevel, row.leaves || row.alreadyLeaving);
        EXPECT_FALSE(rig.player->usingDevice);
        EXPECT_FALSE(rig.TakePlayed("activateSound"));
    }

    // Away from the door, I does nothing there.
    rig.Build(Options{});
    rig.camera->followDisabled = true;
    game.levelNumber = 4;
    game.leavingLevel = false;
    rig.Teleport(kExitX - 300.0f, kStandY);
    rig.Step(2);
    rig.SilenceAll();
    rig.Tap(kKeyI);
    EXPECT_FALSE(rig.TakePlayed("exitSound"));
    EXPECT_EQ(game.levelNumber, 4);
    EXPECT_FALSE(game.leavingLevel);

    // At a machine: its sound and its activation; no device mode.
    rig.Teleport(kMachineX, kStandY);
    rig.Step(2);
    ASSERT_EQ(rig.player->deviceKind, PlayerClass::kDeviceMachine);
    ASSERT_EQ(rig.player->deviceName.ToStdString(), "machine01");
    rig.machine->activated = false;
    rig.SilenceAll();
    rig.Tap(kKeyI);
    EXPECT_TRUE(rig.machine->activated);
    EXPECT_TRUE(rig.TakePlayed("activateSound"));
    EXPECT_FALSE(rig.TakePlayed("deactivateSound"));
    EXPECT_FALSE(rig.player->usingDevice);

    // A machine no longer found under the name the player holds: nothing.
    rig.Teleport(kMachineX - 300.0f, kStandY);
    rig.Step(3);
    rig.machine->activated = false;
    rig.machine->SetName("machine09");
    rig.player->SetDevice("machine01", PlayerClass::kDeviceMachine);
    rig.SilenceAll();
    rig.Tap(kKeyI);
    EXPECT_FALSE(rig.machine->activated);
    EXPECT_FALSE(rig.TakePlayed("activateSound"));
}

TEST(PlayerActionsGameTest, TheActionKeyAtADevice) {
    DeviceModeRig rig;
    ASSERT_TRUE(rig.player && rig.device);
    rig.camera->followDisabled = true;
    rig.Step();
    ASSERT_EQ(rig.player->deviceKind, PlayerClass::kDeviceDevice);
    ASSERT_FALSE(rig.player->airborne);

    // W and I in the same frame: the jump request makes I the switch-off
    // branch, which plays the device's off sound.
    rig.SilenceAll();
    rig.Tap2(kKeyW, kKeyI);
    EXPECT_TRUE(rig.player->jumped);
    EXPECT_FALSE(rig.player->usingDevice);
    EXPECT_TRUE(rig.TakePlayed("deactivateSound"));
    EXPECT_FALSE(rig.TakePlayed("activateSound"));

    // In the air over the device: I does not switch device mode on.
    rig.Step(3);
    ASSERT_TRUE(rig.player->airborne);
    ASSERT_EQ(rig.player->deviceKind, PlayerClass::kDeviceDevice);
    rig.SilenceAll();
    rig.Tap(kKeyI);
    EXPECT_FALSE(rig.player->usingDevice);
    EXPECT_FALSE(rig.TakePlayed("activateSound"));
    EXPECT_FALSE(rig.TakePlayed("deactivateSound"));

    // Landed: I switches it on.
    for (int frame = 0; frame < 120 && rig.player->airborne; ++frame) rig.Step();
    ASSERT_FALSE(rig.player->airborne);
    rig.Step(2);
    ASSERT_EQ(rig.player->deviceKind, PlayerClass::kDeviceDevice);
    rig.Tap(kKeyI);
    EXPECT_TRUE(rig.player->usingDevice);
    EXPECT_TRUE(rig.TakePlayed("activateSound"));
}

// A player that has not yet been through an update touches no door: I in
// its first frame leaves nothing, however usable the door.
TEST(PlayerActionsGameTest, NoExitInThePlayersFirstFrame) {
    Options options;
    options.player = false;
    DeviceModeRig rig(options);
    ASSERT_EQ(rig.player, nullptr);
    MyGame& game = rig.Game();
    rig.Step();
    ASSERT_TRUE(rig.exit->IsUsable());
    const int levelNumber = game.levelNumber;

    // The player joins the level (OnStart, then its first update) in the
    // frame in which I goes down, far from the door.
    DeviceModeRig::AddPlayer(rig.Harness().Layer(), kDeviceX - 300.0f, kStandY);
    rig.SilenceAll();
    rig.Tap(kKeyI);
    rig.Refresh();
    ASSERT_NE(rig.player, nullptr);
    EXPECT_EQ(rig.player->touchingExit, 0);
    EXPECT_EQ(game.levelNumber, levelNumber);
    EXPECT_FALSE(game.leavingLevel);
    EXPECT_FALSE(rig.TakePlayed("exitSound"));
    rig.Step(10);
    EXPECT_EQ(game.levelNumber, levelNumber);
    EXPECT_FALSE(game.leavingLevel);
}

}  // namespace
