#pragma once
// Level3Class: the level class of level 3. Its only script is the fall
// test: a player strictly below y -850 has fallen out of the level, and the
// level asks MyGame for a restart (every frame it stays there; MyGame ignores
// the requests while a restart runs). No machine; saved and loaded as a plain
// level. Registered by its bare name; the level factory places it.

#include "Game_LevelFrame.h"

class Level3Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level3Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -850.0f;

    Level3Class();
    void Update(float dt) override;
};
