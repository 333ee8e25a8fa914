#pragma once
// Level4Class: the level class of level 4. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level4Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level4Class)
public:
    Level4Class();
};
