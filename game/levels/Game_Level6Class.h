#pragma once
// Level6Class: the level class of level 6, under water.
//
// FISHIESSM sends a batch of sea life through the level each time its 1 s
// wait in NO_FISH runs out, FISH lasting one frame (every 62 frames of
// 1/60 s: sixty of them add up to just under 1 s in floats): two fish
// swimming left in layer 1, a bubble rising in the backdrop (layer 3), and
// about one batch in four a jellyfish in layer 1, each a copy of a hidden
// master sprite ("masterFish", "masterBubble", "masterJelly") that removes
// itself after 40 or 50 s. The draws come from the framework's random
// functions in a fixed order (see SpawnSeaLife), the source seeded from the
// clock when the level starts.
//
// "tile12", "tile08" and "tile03" show a quarter turn by a change of picture:
// once such a tile stands at 90 degrees or more, frames 1 and 6 (a picture and
// its mirror) swap and the angle goes back to 0. tile08 starts as frame 1 at
// 90 degrees and shows frame 6 at 0 from the first update; that converted
// pose is also the one it keeps for restarts (also when the tile started
// before that update). In restart frames the three tiles show frames 1, 6
// and 1 (tile03, tile08, tile12). The player below y -1700 asks for a
// restart. FISHIESSM runs across restarts, and the copies stay. Registered
// by its bare name; the level factory places it.

#include "Game_LevelFrame.h"

class TileClass;

class Level6Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level6Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -1700.0f;
    // The frames a turned tile swaps.
    static constexpr int kPictureFrame = 1;
    static constexpr int kMirrorFrame = 6;
    // The layers the copies join.
    static constexpr std::uint32_t kPlayLayer = 1;
    static constexpr std::uint32_t kBackdropLayer = 3;

    Level6Class();
    ~Level6Class() override;

    // The level's record, then FISHIESSM.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // Seeds the random source from the clock (a pinned seed in the test
    // mode).
    void OnStart() override;
    // FISHIESSM, the tile pictures, the restart frames, the fall test.
    void Update(float dt) override;

    // One batch, the draws in this order: fish 1's and fish 2's raw draws
    // (y = 200 - r mod 3200, x 3000, velocity (-15, 0) and (-10, 0), 40 s,
    // z 0.5, layer 1); the bubble's side RandomIntegerInRange(0, 1) (1: y
    // -1400 at x 1103, else y -1850 at x 850), its rise (5..10) and scale
    // (0.1..1.0) (40 s, z 0.149, layer 3); RandomIntegerInRange(1, 5) and,
    // when 3, the jellyfish's x (-1445..2200), rise (8..10), depth (0..1: 1
    // gives z -0.1, else 1.1) and scale (0.5..1.0) (y -2100, 50 s, layer 1).
    // A missing master skips its part, draws included; a missing layer drops
    // the copy.
    void SpawnSeaLife();
    // A tile of the three at 90 degrees or more: frames 1 and 6 swap, any
    // frame goes back to angle 0.
    static void ShowTurnAsPicture(TileClass& tile);

    static const Kivo::StateMachineNames<Level6Class>& MachineNames();

    // ---- FISHIESSM
    void EnterFish(float dt);
    bool AlwaysTrue(float dt);

    // ---- fields
    MachineRef<Level6Class> fishiesSM;
};
