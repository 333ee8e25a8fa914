#pragma once
// Level1Class: the level class of level 1 and the title menu. Registered by its bare name; the level
// factory places it.

#include "Kivo_Level.h"

class Level1Class : public Kivo::Level {
    CORE_DECLARE_CLASS_NO_CLONE(Level1Class)
public:
    Level1Class();
};
