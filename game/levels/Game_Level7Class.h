#pragma once
// Level7Class: the level class of level 7, the sentry and the two circuits.
//
// The sentry on tile07 fires copies of "bulletA". A bullet whose shapes touch
// an energy source powers it for good (until a restart); from then on the
// chain of four paths that starts at that source is examined every frame by
// bounding rectangles: the first path lights once it touches its source, the
// second and third light while the second touches the first, and the chain
// is closed while the fourth touches the third as well. The exit is enabled
// while both chains are closed, set from the flags at the top of the update,
// so it follows the chains one frame late and shuts again the frame after a
// link breaks.
//
// Every frame, in this order: the exit, chain 1, chain 2, in a restart frame
// the wiring and the flags put back, and the fall test (a restart asked while
// the player is strictly below y -1350). No machine; the flags are not
// saved. Registered by its bare name; the level factory places it.

#include "Game_LevelFrame.h"
#include "Game_TileWiring.h"

class Level7Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level7Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -1350.0f;
    // What turns with which tile, in the order written: each source with its
    // first path, the sentry and device02 with tile07, the exit with the last
    // path of each chain.
    static constexpr TileWiringEntry kWiring[] = {
        {6, 0, "device01"},       {7, 1, "device02"},     {7, 0, "sentry01"},     {2, 0, "energysource01"},
        {2, 1, "energypath01"},   {12, 0, "energysource02"}, {12, 1, "energypath21"}, {8, 0, "exit"},
        {8, 1, "energypath04"},   {8, 2, "energypath24"},
    };

    // A source and its four paths, and the two flags of its chain.
    struct Chain {
        const char* source;
        const char* paths[4];
        bool Level7Class::*sourceHit;
        bool Level7Class::*closed;
    };
    static const Chain kChains[2];

    Level7Class();
    // The wiring and the five flags false.
    void OnStart() override;
    void Update(float dt) override;
    // One chain's step: before its source is hit, the bullet test only;
    // after it, the links.
    void UpdateChain(const Chain& chain);
    void ResetScript();

    bool chain1Closed = false;
    bool chain2Closed = false;
    bool source1Hit = false;
    bool source2Hit = false;
    bool exitOpen = false;
};
