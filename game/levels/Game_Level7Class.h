#pragma once
// Level7Class: the level class of level 7. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level7Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level7Class)
public:
    Level7Class();
};
