#pragma once
// Level3Class: the level class of level 3. Registered by its bare name; the level
// factory places it.

#include "Kivo_Level.h"

class Level3Class : public Kivo::Level {
    CORE_DECLARE_CLASS_NO_CLONE(Level3Class)
public:
    Level3Class();
};
