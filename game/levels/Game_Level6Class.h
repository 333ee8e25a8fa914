#pragma once
// Level6Class: the level class of level 6. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level6Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level6Class)
public:
    Level6Class();
};
