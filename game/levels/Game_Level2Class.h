#pragma once
// Level2Class: the level class of level 2. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level2Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level2Class)
public:
    Level2Class();
};
