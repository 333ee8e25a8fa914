#pragma once
// The level of the device-mode, action-key, animation and camera tests,
// built in code with the game's 160 collision actors (so that an actor's
// index is its number):
//
//   - a static floor at y = -500 from x = -1000 to 3000, with the player
//     (actor 39, its animations named as in the content) standing on it at
//     x = 500, in cell 7 (column 2, row 2);
//   - "device01" (actor 38) where the player stands, "machine01" (actor 86)
//     at x = 1500 and the exit door "exit" (actor 13) at x = 2000, all three
//     touching by bounding rectangle only;
//   - the tiles "tile08" (right of the player's cell) and "tile02" (above
//     it), actor 59;
//   - "tilegears", the key hints "wKey", "aKey", "sKey", "dKey" (hidden, five
//     frames: frame 4 is the highlighted look), the rings "activationWave"
//     and "activationWave2" (hidden);
//   - the sounds "exitSound", "activateSound", "deactivateSound",
//     "gearSound" and "jumpSound" (one-shot tones);
//   - "camera0", the level camera, last.
//
// The objects update in the order they are made: the device, machine and
// exit before the player, the camera after it. A grid of 3 x 3 cells is set
// in MyGame.

#include "Game_CameraClass.h"
#include "Game_DeviceClass.h"
#include "Game_ExitClass.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_Sound.h"
#include "PlayerScenes.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace DeviceModeFixture {

using Core::SmartPointer;

constexpr float kFloorY = -500.0f;
// The player's position when it stands on the floor.
constexpr float kStandY = kFloorY + PlayerScenes::kFeetBelowPosition + 0.5f;
constexpr float kDeviceX = 500.0f;
constexpr float kMachineX = 1500.0f;
constexpr float kExitX = 2000.0f;
// The player's cell at the device.
constexpr int kPlayerCell = 7;

constexpr int kPlayerActor = 39;
constexpr int kDeviceActor = 38;
constexpr int kMachineActor = 86;
constexpr int kExitActor = 13;
constexpr int kTileActor = 59;

const char* const kSounds[] = {"exitSound", "activateSound", "deactivateSound", "gearSound", "jumpSound"};
const char* const kKeyHints[] = {"wKey", "aKey", "sKey", "dKey"};

// The centre of cell (column, row).
inline float CellX(int column) { return 500.0f * static_cast<float>(column) - 500.0f; }
inline float CellY(int row) { return 500.0f - 500.0f * static_cast<float>(row); }

struct Options {
    bool player = true;  // false: the test adds the player itself
    bool camera = true;
    // Anything more, after the rest and before the camera.
    std::function<void(Kivo::Layer&)> more;
};

class DeviceModeRig {
public:
    explicit DeviceModeRig(const Options& options = Options{}) { Build(options); }

    PlayerScenes::PlayerRig& Rig() { return rig_; }
    GameTest::GameTestHarness& Harness() { return rig_.Harness(); }
    MyGame& Game() { return rig_.Game(); }

    // (Re)builds the level; the pointers below are those of the new level.
    void Build(const Options& options) {
        const Core::String sound = Harness().WriteTestSound("tone.wav");
        rig_.Switch(1, [&](Kivo::Layer& layer) {
            // Cells of rows 1 to 5 and columns 1 to 5, and the floor.
            layer.SetCollisionProperties(Math::Point2D(-1000.0f, -2600.0f), 4000, 3600, 100);
            PlayerScenes::AddFloor(layer, -1000.0f, 3000.0f, kFloorY);
            using PuzzleTest::Add;
            const PuzzleTest::CollisionSpec switchSpec{kDeviceActor, 0, {PuzzleTest::kPlayerZ}, 0, true};
            Add<TileClass>(layer, "tile08", CellX(3), CellY(2), {kTileActor, 0, {}, 1, true},
                           PuzzleTest::Animations({{"LEVEL3", "LEVEL3", 1, 1, 1}}));
            Add<TileClass>(layer, "tile02", CellX(2), CellY(1), {kTileActor, 0, {}, 1, true},
                           PuzzleTest::Animations({{"LEVEL3", "LEVEL3", 1, 1, 1}}));
            Add<DeviceClass>(layer, "device01", kDeviceX, kStandY, switchSpec,
                             PuzzleTest::Animations({{"DEVICE", "DEVICE", 4, 1, 4}}));
            PuzzleTest::CollisionSpec machineSpec = switchSpec;
            machineSpec.actor = kMachineActor;
            Add<MachineClass>(layer, "machine01", kMachineX, kStandY, machineSpec,
                              PuzzleTest::Animations({{"MACHINE", "MACHINE", 2, 1, 2}}));
            PuzzleTest::CollisionSpec exitSpec = switchSpec;
            exitSpec.actor = kExitActor;
            Add<ExitClass>(layer, "exit", kExitX, kStandY, exitSpec,
                           PuzzleTest::Animations({{"EXIT", "EXIT", 2, 1, 2}}));
            Plain(layer, "tilegears", PuzzleTest::Animations({{"GEARS", "GEARS", 4, 1, 4}}), true);
            for (const char* hint : kKeyHints)
                Plain(layer, hint, PuzzleTest::Animations({{"KEYS", "KEYS", 5, 1, 5}}), false);
            for (const char* ring : {"activationWave", "activationWave2"})
                Plain(layer, ring, PuzzleTest::Animations({{"WAVE", "WAVE", 1, 1, 1}}), false);
            for (const char* name : kSounds) {
                SmartPointer<Kivo::Sound> tone(ENGINE_NEW Kivo::Sound(sound, 0, 10.0f, false, 0.0f, false));
                tone->SetName(name);
                layer.AddGameObject(tone.Get());
            }
            if (options.player) AddPlayer(layer, kDeviceX, kStandY);
            if (options.more) options.more(layer);
            if (options.camera) {
                SmartPointer<CameraClass> camera(ENGINE_NEW CameraClass(45.0f));
                camera->SetName("camera0");
                camera->SetPosition(kDeviceX, kStandY);
                layer.AddGameObject(camera.Get());
            }
        });
        Game().gridColumns = 3;
        Game().gridRows = 3;
        Refresh();
    }

    // The player as the content makes it, added to `layer`: its animations
    // in the order of its collision actor's (the death animation, which the
    // actor lacks, last).
    static PlayerClass* AddPlayer(Kivo::Layer& layer, float x, float y) {
        PlayerClass* player = PuzzleTest::Add<PlayerClass>(
            layer, "player", x, y, {kPlayerActor, PuzzleTest::kPlayerZ, {0}, 1, true},
            PuzzleTest::Animations({{"PLAYER_WALKING", "PLAYER_WALKING", 7, 1, 7},
                                    {"PLAYER_IDLE", "PLAYER_IDLE", 4, 1, 4},
                                    {"PLAYER_JUMP", "PLAYER_JUMP", 3, 1, 3},
                                    {"PLAYER_CLIMBING", "PLAYER_CLIMBING", 4, 1, 4},
                                    {"ENTERDOOR", "ENTERDOOR", 11, 1, 11},
                                    {"DIE", "DIE", 4, 1, 4}}));
        PuzzleTest::GiveBody(*player, 0.0f);
        return player;
    }

    // Looks the level's objects up again.
    void Refresh() {
        player = Harness().Find<PlayerClass>("player");
        device = Harness().Find<DeviceClass>("device01");
        machine = Harness().Find<MachineClass>("machine01");
        exit = Harness().Find<ExitClass>("exit");
        camera = Harness().Find<CameraClass>("camera0");
    }

    void Step(int frames = 1) { rig_.Step(frames); }
    // `key` down in the next frame only, then that frame.
    void Tap(int key) {
        Harness().Press(key);
        Step();
    }
    void Tap2(int key1, int key2) {
        Harness().Press(key1);
        Harness().Press(key2);
        Step();
    }

    // Whether the sound `name` plays; stops it, so that the next check sees
    // only a new start.
    bool TakePlayed(const char* name) { return PuzzleTest::TakePlayed(Harness(), name); }
    void SilenceAll() {
        for (const char* name : kSounds) TakePlayed(name);
    }
    Kivo::Sprite* Sprite(const char* name) { return Harness().Find<Kivo::Sprite>(name); }

    // Moves the player (and with `withDevice` the device) to (x, y) without
    // a sweep.
    void Teleport(float x, float y, bool withDevice = false) {
        PuzzleTest::JumpTo(*player, x, y);
        if (withDevice) PuzzleTest::JumpTo(*device, x, y);
    }

    PlayerClass* player = nullptr;
    DeviceClass* device = nullptr;
    MachineClass* machine = nullptr;
    ExitClass* exit = nullptr;
    CameraClass* camera = nullptr;

private:
    static void Plain(Kivo::Layer& layer, const char* name, const Kivo::Sprite::AnimationList& animations,
                      bool visible) {
        SmartPointer<Kivo::Sprite> sprite = GameTest::Place<Kivo::Sprite>(name, 0.0f, 0.0f, animations);
        sprite->SetVisible(visible);
        layer.AddGameObject(sprite.Get());
    }

    PlayerScenes::PlayerRig rig_;
};

}  // namespace DeviceModeFixture
