#pragma once
// Level9Class: the level class of level 9 and the credits. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level9Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level9Class)
public:
    Level9Class();
};
