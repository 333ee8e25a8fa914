#pragma once
// Level3Class: the level class of level 3. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level3Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level3Class)
public:
    Level3Class();
};
