#pragma once
// ButtonClass: a floor button that a box or the player holds down. Registered by its bare name.

#include "Kivo_Sprite.h"

class ButtonClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(ButtonClass)
public:
    ButtonClass();
    // What the level content places.
    explicit ButtonClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    ButtonClass(const ButtonClass& other);
};
