#pragma once
// Level5Class: the level class of level 5. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class Level5Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level5Class)
public:
    Level5Class();
};
