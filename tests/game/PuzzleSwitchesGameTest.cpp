// Devices and machines in a running game: what they tell the player while it
// touches them, the machine's activation of its target tile, and a machine
// without a number of its own.

#include "Game_DeviceClass.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PuzzleTest;

std::string NameOf(const PlayerClass& player) { return player.deviceName.ToStdString(); }

// A device and a machine 400 apart; the player is moved onto each in turn
// (without a sweep) and away again. Before every frame the player's device
// is overwritten, so each frame's report is seen on its own. The objects
// update before the frame's collision step, so a frame reports the contacts
// of the frame before.
TEST(PuzzleSwitchesTest, TouchedSwitchesNameThemselvesEveryFrame) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [](Kivo::Layer& layer) {
        Add<DeviceClass>(layer, "device01", 0.0f, 0.0f, {kDeviceActor, 0, {kPlayerZ}, 0});
        Add<MachineClass>(layer, "machine01", 400.0f, 0.0f, {kMachineActor, 0, {kPlayerZ}, 0});
        Add<PlayerClass>(layer, "player", 200.0f, 300.0f, {kPlayerActor, kPlayerZ, {}});
    });
    PlayerClass* player = h.Find<PlayerClass>("player");
    DeviceClass* device = h.Find<DeviceClass>("device01");
    MachineClass* machine = h.Find<MachineClass>("machine01");
    ASSERT_TRUE(player && device && machine);

    const struct {
        const char* what;
        float x;
        const char* before;  // the player's device before the frame
        int beforeKind;
        const char* after;
        int kind;
        bool deviceTouching;
        bool machineTouching;
    } frames[] = {
        // Away from both: a name another object gave stays.
        {"away", 200.0f, "ladder01", 99, "ladder01", 99, false, false},
        {"onto the device", 10.0f, "ladder01", 99, "ladder01", 99, false, false},
        {"on the device", 0.0f, "", 0, "device01", 1, true, false},
        {"still on the device", -10.0f, "x", 0, "device01", 1, true, false},
        {"off the device", 200.0f, "y", 5, "device01", 1, true, false},
        // The first frame after the contact withdraws the name.
        {"first frame after", 200.0f, "device01", 1, "", 0, false, false},
        {"away again", 200.0f, "ladder01", 99, "ladder01", 99, false, false},
        {"onto the machine", 400.0f, "", 0, "", 0, false, false},
        {"on the machine", 390.0f, "", 0, "machine01", 2, false, true},
        {"off the machine", 200.0f, "", 0, "machine01", 2, false, true},
        {"first frame after", 200.0f, "machine01", 2, "", 0, false, false},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        JumpTo(*player, frame.x, 0.0f);
        player->SetDevice(frame.before, frame.beforeKind);
        h.Step();
        EXPECT_EQ(NameOf(*player), frame.after);
        EXPECT_EQ(player->deviceKind, frame.kind);
        EXPECT_EQ(device->touchingPlayer, frame.deviceTouching);
        EXPECT_EQ(machine->touchingPlayer, frame.machineTouching);
    }
}

void SetMachineRow(MyGame& game, int machine, std::initializer_list<const char*> names) {
    MyGame::NameRow& row = *game.MachineTargetNames(machine);
    row.fill(MyGame::kEmptyName);
    std::size_t slot = 0;
    for (const char* name : names) row[slot++] = name;
}

// machine03 reads row 2 of the target table and toggles the first tile it
// names there; an activation waits while the machine is not enabled; in
// device mode no "deactivateSound" plays.
TEST(PuzzleSwitchesTest, MachinesToggleTheFirstTileOfTheirRow) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [&h](Kivo::Layer& layer) {
        AddSound(h, layer, "deactivateSound");
        Add<TileClass>(layer, "tile04", 1500.0f, 0.0f, {kTileActor, 0, {kPlayerZ, kBoxZ}});
        Add<TileClass>(layer, "tile05", 2000.0f, 0.0f, {kTileActor, 0, {kPlayerZ, kBoxZ}});
        Add<MachineClass>(layer, "machine03", 0.0f, 0.0f, {kMachineActor, 0, {kPlayerZ}, 0});
        Add<PlayerClass>(layer, "player", 300.0f, 300.0f, {kPlayerActor, kPlayerZ, {}});
    });
    MyGame& game = h.Game();
    SetMachineRow(game, 1, {"tile05"});
    SetMachineRow(game, 3, {" ", "tile04", "tile05"});
    MachineClass* machine = h.Find<MachineClass>("machine03");
    TileClass* tile04 = h.Find<TileClass>("tile04");
    TileClass* tile05 = h.Find<TileClass>("tile05");
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_TRUE(machine && tile04 && tile05 && player);
    EXPECT_EQ(machine->machineNumber, 3);
    EXPECT_TRUE(machine->enabled);
    TakePlayed(h, "deactivateSound");

    const struct {
        const char* what;
        bool enabled;
        bool usingDevice;
        bool activate;
        bool tile04Disabled;
        bool pending;
        bool sound;
    } steps[] = {
        {"activated", true, false, true, true, false, true},
        {"activated again", true, false, true, false, false, true},
        {"nothing", true, false, false, false, false, false},
        {"activated while not enabled", false, false, true, false, true, false},
        {"still not enabled", false, false, false, false, true, false},
        {"enabled: the waiting activation acts", true, false, false, true, false, true},
        {"activated in device mode", true, true, true, false, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        machine->enabled = step.enabled;
        player->usingDevice = step.usingDevice;
        if (step.activate) machine->activated = true;
        h.Step();
        EXPECT_EQ(tile04->disabled, step.tile04Disabled);
        EXPECT_FALSE(tile05->disabled);
        EXPECT_EQ(machine->activated, step.pending);
        EXPECT_EQ(TakePlayed(h, "deactivateSound"), step.sound);
    }
}

// A machine whose name is none of "machine01".."machine10" has no row: its
// number is 0 and an activation toggles nothing (it used to read the row
// before the first).
TEST(PuzzleSwitchesTest, AMachineWithAnUnknownNameTogglesNothing) {
    for (const char* name : {"machine11", "machine1", "Machine01", "machine00"}) {
        SCOPED_TRACE(name);
        GameTest::GameTestHarness h;
        EnterLevel(h, 5, [name](Kivo::Layer& layer) {
            Add<TileClass>(layer, "tile01", 0.0f, 0.0f, {kTileActor, 0, {kPlayerZ, kBoxZ}});
            Add<MachineClass>(layer, name, 500.0f, 0.0f, {kMachineActor, 0, {kPlayerZ}, 0});
        });
        MyGame& game = h.Game();
        for (int m = 1; m <= MyGame::kMachineCount; ++m) SetMachineRow(game, m, {"tile01"});
        MachineClass* machine = h.Find<MachineClass>(name);
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(machine->machineNumber, 0);
        machine->activated = true;
        h.Step(2);
        EXPECT_FALSE(machine->activated);
        EXPECT_FALSE(h.Find<TileClass>("tile01")->disabled);
    }
}

}  // namespace
