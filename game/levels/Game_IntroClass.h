#pragma once
// IntroClass: the level class of the intro. Registered by its bare name; the level
// factory places it.

#include "Kivo_Level.h"

class IntroClass : public Kivo::Level {
    CORE_DECLARE_CLASS_NO_CLONE(IntroClass)
public:
    IntroClass();
};
