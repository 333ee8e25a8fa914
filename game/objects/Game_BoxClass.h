#pragma once
// BoxClass: a box the player pushes onto buttons. Registered by its bare name.

#include "Kivo_Sprite.h"

class BoxClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(BoxClass)
public:
    BoxClass();
    // What the level content places.
    explicit BoxClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    BoxClass(const BoxClass& other);
};
