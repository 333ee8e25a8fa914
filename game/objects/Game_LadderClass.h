#pragma once
// LadderClass: a ladder the player climbs. Registered by its bare name.

#include "Kivo_Sprite.h"

class LadderClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(LadderClass)
public:
    LadderClass();
    // What the level content places.
    explicit LadderClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    LadderClass(const LadderClass& other);
};
