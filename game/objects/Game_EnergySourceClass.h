#pragma once
// EnergySourceClass: a source that feeds the energy paths. Registered by its bare name.

#include "Kivo_Sprite.h"

class EnergySourceClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(EnergySourceClass)
public:
    EnergySourceClass();
    // What the level content places.
    explicit EnergySourceClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    EnergySourceClass(const EnergySourceClass& other);
};
