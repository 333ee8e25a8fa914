#pragma once
// Level6Class: the level class of level 6. Registered by its bare name; the level
// factory places it.

#include "Kivo_Level.h"

class Level6Class : public Kivo::Level {
    CORE_DECLARE_CLASS_NO_CLONE(Level6Class)
public:
    Level6Class();
};
