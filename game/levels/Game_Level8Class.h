#pragma once
// Level8Class: the level class of level 8. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level8Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level8Class)
public:
    Level8Class();
};
