#pragma once
// ExitClass: the level's exit door. Registered by its bare name.

#include "Kivo_Sprite.h"

class ExitClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(ExitClass)
public:
    ExitClass();
    // What the level content places.
    explicit ExitClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    ExitClass(const ExitClass& other);
};
