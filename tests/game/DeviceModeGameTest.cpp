// Device mode: switching it on and the first selection, the selection keys
// and their edge guards, turning a tile, the hints and the gear sound,
// leaving it (by I and by walking off the device), and the activation wave.
// The camera stays put (followDisabled), so that its zoom does not lock the
// keys.

#include "DeviceModeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace DeviceModeFixture;
using GameTest::kKeyA;
using GameTest::kKeyD;
using GameTest::kKeyI;
using GameTest::kKeyO;
using GameTest::kKeyS;
using GameTest::kKeyW;

const char* const kGearClones[] = {"rightgears", "topgears", "leftgears", "bottomgears"};

// ActivationWaveSM's states.
constexpr int kWait = 0;
constexpr int kNotWave = 1;
constexpr int kWave = 2;
constexpr int kIdle = 3;

DeviceModeRig& Ready(DeviceModeRig& rig) {
    rig.camera->followDisabled = true;
    rig.Step();
    EXPECT_EQ(rig.player->deviceKind, PlayerClass::kDeviceDevice);
    EXPECT_EQ(rig.player->cellIndex, kPlayerCell);
    return rig;
}

std::vector<std::string> GearClonesPresent(DeviceModeRig& rig) {
    std::vector<std::string> present;
    for (const char* name : kGearClones)
        if (rig.Sprite(name)) present.push_back(name);
    return present;
}

TileClass* Tile(DeviceModeRig& rig, const char* name) { return rig.Harness().Find<TileClass>(name); }

TEST(DeviceModeGameTest, SwitchingOnPrefersRightTopLeftBottom) {
    DeviceModeRig rig;
    Ready(rig);
    TileClass* first = Tile(rig, "tile08");
    TileClass* second = Tile(rig, "tile02");
    ASSERT_TRUE(first && second);

    const struct {
        const char* what;
        const char* firstName;
        bool firstDisabled;
        const char* secondName;
        int selected;  // 0: left as it was
        std::vector<std::string> clones;
    } rows[] = {
        {"right and top", "tile08", false, "tile02", 8, {"rightgears", "topgears"}},
        {"top and left", "tile06", false, "tile02", 2, {"topgears", "leftgears"}},
        {"left and bottom", "tile12", false, "tile06", 6, {"leftgears", "bottomgears"}},
        {"bottom", "tile12", false, "tile01", 12, {"bottomgears"}},
        {"right disabled, bottom", "tile08", true, "tile12", 12, {"bottomgears"}},
        {"none next to the player", "tile01", false, "tile13", 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        first->SetName(row.firstName);
        first->disabled = row.firstDisabled;
        second->SetName(row.secondName);
        rig.player->selectedCell = 17;
        rig.SilenceAll();
        rig.Tap(kKeyI);
        ASSERT_TRUE(rig.player->usingDevice);
        EXPECT_TRUE(rig.TakePlayed("activateSound"));
        EXPECT_EQ(rig.player->selectedCell, row.selected ? row.selected : 17);
        EXPECT_EQ(GearClonesPresent(rig), row.clones);
        rig.Step();
        EXPECT_EQ(GearClonesPresent(rig), row.clones);
        // Off again: the strips go in that frame, the hints hide.
        rig.Tap(kKeyI);
        ASSERT_FALSE(rig.player->usingDevice);
        EXPECT_TRUE(rig.TakePlayed("deactivateSound"));
        EXPECT_TRUE(GearClonesPresent(rig).empty());
        for (const char* hint : kKeyHints) EXPECT_FALSE(rig.Sprite(hint)->GetVisible()) << hint;
        rig.Step();
    }
    first->SetName("tile08");
    first->disabled = false;
    second->SetName("tile02");

    // The look of the hints: the strips over the neighbour tiles, the key
    // hints on the shared edges; the selected side lit.
    rig.Tap(kKeyI);
    ASSERT_EQ(rig.player->selectedCell, 8);
    Kivo::Sprite* right = rig.Sprite("rightgears");
    Kivo::Sprite* top = rig.Sprite("topgears");
    Kivo::Sprite* dKey = rig.Sprite("dKey");
    Kivo::Sprite* wKey = rig.Sprite("wKey");
    ASSERT_TRUE(right && top && dKey && wKey);
    EXPECT_EQ(right->GetLayer(), rig.player->GetLayer());
    EXPECT_FLOAT_EQ(right->GetPositionX(), CellX(3));
    EXPECT_FLOAT_EQ(right->GetPositionY(), CellY(2));
    EXPECT_FLOAT_EQ(top->GetPositionX(), CellX(2));
    EXPECT_FLOAT_EQ(top->GetPositionY(), CellY(1));
    EXPECT_FLOAT_EQ(dKey->GetPositionX(), 750.0f);
    EXPECT_FLOAT_EQ(dKey->GetPositionY(), -500.0f);
    EXPECT_FLOAT_EQ(wKey->GetPositionX(), 500.0f);
    EXPECT_FLOAT_EQ(wKey->GetPositionY(), -250.0f);
    EXPECT_TRUE(dKey->GetVisible());
    EXPECT_TRUE(wKey->GetVisible());
    EXPECT_FALSE(rig.Sprite("aKey")->GetVisible());
    EXPECT_FLOAT_EQ(right->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(right->GetZOrder(), 10.1f);
    EXPECT_FLOAT_EQ(right->GetModulationColor().r, 1.0f);
    EXPECT_TRUE(right->IsPlaying());
    EXPECT_EQ(dKey->GetCurrentFrameIndex(), 4);
    EXPECT_FLOAT_EQ(top->GetOpacity(), 0.2f);
    EXPECT_FLOAT_EQ(top->GetZOrder(), 10.0f);
    EXPECT_FLOAT_EQ(top->GetModulationColor().r, 0.05f);
    EXPECT_FALSE(top->IsPlaying());
    EXPECT_EQ(wKey->GetCurrentFrameIndex(), 0);
    // The key hints pulse with their own phases.
    for (int frame = 0; frame < 100; ++frame) {
        rig.Step();
        for (Kivo::Sprite* hint : {dKey, wKey}) {
            EXPECT_GE(hint->GetScaleX(), 0.70f);
            EXPECT_LE(hint->GetScaleX(), 1.0f);
            EXPECT_FLOAT_EQ(hint->GetScaleY(), hint->GetScaleX());
        }
    }
    EXPECT_NE(dKey->GetScaleX(), wKey->GetScaleX());
    const float phase = PlayerClass::TileHintPhase(PlayerClass::kSideRight);
    EXPECT_GE(phase, 45.0f);
    EXPECT_LT(phase, 135.0f);
    EXPECT_NEAR(dKey->GetScaleX(), std::sin(phase * 0.0174532924f), 1e-5f);
}

TEST(DeviceModeGameTest, SelectionKeysAndTheirEdgeGuards) {
    DeviceModeRig rig;
    Ready(rig);
    TileClass* target = Tile(rig, "tile08");
    ASSERT_TRUE(target);
    Tile(rig, "tile02")->SetName("tile99");
    rig.Tap(kKeyI);
    ASSERT_TRUE(rig.player->usingDevice);

    const struct {
        const char* what;
        int column, row;
        int key;
        const char* tile;  // the only tile near the player
        bool disabled;
        int selected;  // 0: left as it was
    } rows[] = {
        {"W", 2, 2, kKeyW, "tile02", false, 2},
        {"W in the top row", 3, 1, kKeyW, "tile0-2", false, 0},
        {"S", 1, 4, kKeyS, "tile21", false, 21},
        {"S in the last row", 1, 5, kKeyS, "tile26", false, 0},
        {"A", 2, 2, kKeyA, "tile06", false, 6},
        {"A in the first column", 1, 3, kKeyA, "tile10", false, 0},
        {"D", 4, 3, kKeyD, "tile15", false, 15},
        {"D in the last column", 5, 3, kKeyD, "tile16", false, 0},
        {"D to a disabled tile", 2, 2, kKeyD, "tile08", true, 0},
        {"D with no tile there", 2, 2, kKeyD, "tile09", false, 0},
        {"D to a tile in another row", 2, 3, kKeyD, "tile08", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        target->SetName(row.tile);
        target->disabled = row.disabled;
        // The player and the device move together (the contact holds), a
        // little above the cell's centre.
        rig.Teleport(CellX(row.column), CellY(row.row) + 100.0f, true);
        rig.player->SetVelocity(Math::Vector2D(0.0f, 0.0f));
        rig.Step();
        ASSERT_TRUE(rig.player->usingDevice);
        ASSERT_EQ(rig.player->cellIndex, (row.row - 1) * 5 + row.column);
        rig.player->selectedCell = 99;
        rig.Tap(row.key);
        EXPECT_EQ(rig.player->selectedCell, row.selected ? row.selected : 99);
        // Device mode keeps the player in place: no walking, no jump.
        EXPECT_FALSE(rig.player->moving);
        EXPECT_FALSE(rig.player->jumped);
    }

    // Cells at the ends of the int range (a player flung far away): no
    // neighbour there, nothing selected, switching on offers nothing.
    target->SetName("tile08");
    target->disabled = false;
    rig.Teleport(kDeviceX, kStandY, true);
    rig.Step(2);
    ASSERT_TRUE(rig.player->usingDevice);
    for (int extreme : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        for (int key : {kKeyW, kKeyS, kKeyA, kKeyD, kKeyI, kKeyI}) {
            rig.player->cellIndex = extreme;
            rig.player->cellColumn = extreme;
            rig.player->cellRow = extreme;
            rig.player->selectedCell = 99;
            rig.Tap(key);
            EXPECT_EQ(rig.player->selectedCell, 99);
            rig.Step();
        }
        EXPECT_TRUE(rig.player->usingDevice);
        EXPECT_TRUE(GearClonesPresent(rig).empty());
    }
}

TEST(DeviceModeGameTest, TurningLeavingAndTheGearSound) {
    DeviceModeRig rig;
    Ready(rig);
    TileClass* right = Tile(rig, "tile08");
    TileClass* top = Tile(rig, "tile02");
    Kivo::Sound* gear = rig.Harness().Find<Kivo::Sound>("gearSound");
    ASSERT_TRUE(right && top && gear);

    rig.Tap(kKeyI);
    ASSERT_TRUE(rig.player->usingDevice);
    // The gear sound loops while device mode lasts.
    EXPECT_TRUE(gear->IsPlaying());
    EXPECT_TRUE(gear->GetLooping());
    EXPECT_FLOAT_EQ(gear->GetVolume(), 0.7f);
    rig.Step(5);
    EXPECT_TRUE(gear->IsPlaying());

    // A selection stops it; it starts over in the next frame.
    rig.Tap(kKeyW);
    EXPECT_EQ(rig.player->selectedCell, 2);
    EXPECT_FALSE(rig.player->selectionChanged);
    EXPECT_FALSE(gear->IsPlaying());
    EXPECT_FALSE(gear->GetLooping());
    rig.Step();
    EXPECT_TRUE(gear->IsPlaying());
    EXPECT_TRUE(gear->GetLooping());
    // Choosing the side already chosen counts as a selection too.
    rig.Tap(kKeyW);
    EXPECT_FALSE(gear->IsPlaying());
    rig.Step();
    EXPECT_EQ(rig.Sprite("wKey")->GetCurrentFrameIndex(), 4);
    EXPECT_EQ(rig.Sprite("dKey")->GetCurrentFrameIndex(), 3);
    EXPECT_FLOAT_EQ(rig.Sprite("topgears")->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(rig.Sprite("rightgears")->GetOpacity(), 0.2f);

    // O turns the selected tile through the device.
    rig.Tap(kKeyO);
    EXPECT_TRUE(top->turning);
    EXPECT_FALSE(right->turning);
    rig.Step(30);
    EXPECT_FALSE(top->turning);
    // The player's own cell is never turned.
    right->SetName("tile07");
    rig.player->selectedCell = kPlayerCell;
    rig.Tap(kKeyO);
    EXPECT_FALSE(right->turning);
    right->SetName("tile08");
    // Nor is a disabled tile.
    rig.Tap(kKeyD);
    ASSERT_EQ(rig.player->selectedCell, 8);
    right->disabled = true;
    rig.Tap(kKeyO);
    EXPECT_FALSE(right->turning);
    right->disabled = false;

    // I leaves: the sound stops, the strips go.
    rig.SilenceAll();
    rig.Tap(kKeyI);
    EXPECT_FALSE(rig.player->usingDevice);
    EXPECT_TRUE(rig.TakePlayed("deactivateSound"));
    EXPECT_FALSE(gear->IsPlaying());
    EXPECT_FALSE(gear->GetLooping());
    EXPECT_TRUE(GearClonesPresent(rig).empty());
    // O outside device mode turns nothing.
    rig.Step();
    rig.Tap(kKeyO);
    EXPECT_FALSE(right->turning);
    EXPECT_FALSE(top->turning);

    // With no neighbour to offer, the old selection stays, and O turns that
    // tile even though it is no neighbour.
    top->SetName("tile13");
    right->SetName("tile14");
    rig.player->selectedCell = 13;
    rig.Tap(kKeyI);
    ASSERT_TRUE(rig.player->usingDevice);
    EXPECT_EQ(rig.player->selectedCell, 13);
    EXPECT_TRUE(GearClonesPresent(rig).empty());
    rig.Tap(kKeyO);
    EXPECT_TRUE(top->turning);
    rig.Tap(kKeyI);
    top->SetName("tile02");
    right->SetName("tile08");
    rig.Step(30);

    // Walking off the device (here: moved off it) ends device mode in the
    // first frame without the contact; the strips go in that frame.
    rig.Tap(kKeyI);
    rig.SilenceAll();
    ASSERT_TRUE(rig.player->usingDevice);
    ASSERT_FALSE(GearClonesPresent(rig).empty());
    rig.Teleport(kDeviceX - 300.0f, kStandY);
    rig.Step();
    EXPECT_TRUE(rig.player->usingDevice);
    EXPECT_FALSE(GearClonesPresent(rig).empty());
    rig.Step();
    EXPECT_EQ(rig.player->deviceKind, PlayerClass::kDeviceNone);
    EXPECT_FALSE(rig.player->usingDevice);
    EXPECT_TRUE(GearClonesPresent(rig).empty());
    EXPECT_FALSE(gear->IsPlaying());
    // Switched off that way, the device's off sound is not played.
    EXPECT_FALSE(rig.TakePlayed("deactivateSound"));
}

// The wave's states frame by frame, each change once.
struct WaveRecord {
    std::vector<int> states;
    int waveFrames = 0;

    void Take(const PlayerClass& player) {
        const int state = player.activationWaveSM->GetCurrent();
        if (states.empty() || states.back() != state) states.push_back(state);
        if (state == kWave) ++waveFrames;
    }
};

TEST(DeviceModeGameTest, TheActivationWaveFollowsDeviceMode) {
    DeviceModeRig rig;
    Ready(rig);
    PlayerClass& player = *rig.player;
    ASSERT_TRUE(player.activationWaveSM);
    Kivo::Sprite* ring1 = rig.Sprite("activationWave");
    Kivo::Sprite* ring2 = rig.Sprite("activationWave2");
    ASSERT_TRUE(ring1 && ring2);
    EXPECT_EQ(player.activationWaveSM->GetCurrent(), kIdle);

    // On: both rings appear at the player and spread; the second one fades
    // out last.
    WaveRecord full;
    full.Take(player);
    rig.Tap(kKeyI);
    full.Take(player);
    EXPECT_EQ(player.activationWaveSM->GetCurrent(), kWave);
    EXPECT_TRUE(ring1->GetVisible());
    EXPECT_TRUE(ring2->GetVisible());
    EXPECT_FLOAT_EQ(ring1->GetPositionX(), player.GetPositionX());
    EXPECT_FLOAT_EQ(ring1->GetScaleX(), 0.375f);
    EXPECT_FLOAT_EQ(ring1->GetScaleY(), 0.375f);
    EXPECT_FLOAT_EQ(ring1->GetOpacity(), 0.925f);
    EXPECT_FLOAT_EQ(ring2->GetScaleX(), 0.375f);
    EXPECT_FLOAT_EQ(ring2->GetOpacity(), 0.95f);
    for (int frame = 0; frame < 40; ++frame) {
        rig.Step();
        full.Take(player);
    }
    EXPECT_EQ(full.states, (std::vector<int>{kIdle, kWave, kWait}));
    EXPECT_LE(ring2->GetOpacity(), 0.0f);
    // Off: the rings come back to where the player stands, then hide.
    rig.Tap(kKeyI);
    full.Take(player);
    EXPECT_EQ(player.activationWaveSM->GetCurrent(), kNotWave);
    EXPECT_FLOAT_EQ(ring2->GetPositionX(), player.GetPositionX());
    EXPECT_NEAR(ring2->GetOpacity(), 0.05f, 1e-6f);
    // They shrink to nothing and stop there: a step past it would show a
    // ring turned over.
    const auto shownBelowNothing = [&] {
        for (const Kivo::Sprite* ring : {ring1, ring2})
            if (ring->GetVisible() && (ring->GetScaleX() < 0.0f || ring->GetScaleY() < 0.0f)) return true;
        return false;
    };
    for (int frame = 0; frame < 60; ++frame) {
        rig.Step();
        full.Take(player);
        EXPECT_FALSE(shownBelowNothing()) << "frame " << frame;
    }
    EXPECT_EQ(full.states, (std::vector<int>{kIdle, kWave, kWait, kNotWave, kIdle}));
    EXPECT_EQ(ring1->GetScaleX(), 0.0f);
    EXPECT_FALSE(ring1->GetVisible());
    EXPECT_FALSE(ring2->GetVisible());

    // Off again during the wave: the wave runs its course, then the rings
    // come back at once.
    WaveRecord cut;
    cut.Take(player);
    rig.Tap(kKeyI);
    cut.Take(player);
    for (int frame = 0; frame < 4; ++frame) {
        rig.Step();
        cut.Take(player);
    }
    rig.Tap(kKeyI);
    cut.Take(player);
    ASSERT_FALSE(player.usingDevice);
    for (int frame = 0; frame < 100; ++frame) {
        rig.Step();
        cut.Take(player);
        EXPECT_FALSE(shownBelowNothing()) << "frame " << frame;
    }
    EXPECT_EQ(cut.states, (std::vector<int>{kIdle, kWave, kWait, kNotWave, kIdle}));
    EXPECT_EQ(cut.waveFrames, full.waveFrames);

    // The wave runs while the player's controls are locked.
    player.inputLocked = true;
    player.usingDevice = true;
    rig.Step();
    EXPECT_EQ(player.activationWaveSM->GetCurrent(), kWave);
    player.inputLocked = false;
}

}  // namespace
