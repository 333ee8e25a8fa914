#pragma once
// Level8Class: the level class of level 8, ladders and devices on turning
// tiles. Its script says which objects turn with which tile (at its start and
// again in every restart frame) and asks MyGame for a restart while the
// player is strictly below y -2000. No fields of its own and no machine;
// saved and loaded as a plain level. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"
#include "Game_TileWiring.h"

class Level8Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level8Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -2000.0f;
    // What turns with which tile, in the order written. The blank slots of
    // tile01, tile06 and tile11 name nothing: a turning tile skips them.
    static constexpr TileWiringEntry kWiring[] = {
        {1, 0, "ladder01"}, {1, 1, " "}, {2, 0, "exit"},    {3, 0, "device01"}, {6, 0, "ladder02"},
        {6, 1, " "},        {8, 0, "device03"}, {11, 0, "ladder03"}, {11, 1, " "}, {11, 2, "device04"},
    };

    Level8Class();
    void OnStart() override;
    // The wiring again in a restart frame, then the fall test.
    void Update(float dt) override;
};
