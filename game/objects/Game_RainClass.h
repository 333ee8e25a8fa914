#pragma once
// RainClass: a rain drop cloned from the level's master drop. Registered by its bare name.

#include "Kivo_Sprite.h"

class RainClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(RainClass)
public:
    RainClass();
    // What the level content places.
    explicit RainClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    RainClass(const RainClass& other);
};
