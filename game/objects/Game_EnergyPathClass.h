#pragma once
// EnergyPathClass: a stretch of energy path between a source and a machine. Registered by its bare name.

#include "Kivo_Sprite.h"

class EnergyPathClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(EnergyPathClass)
public:
    EnergyPathClass();
    // What the level content places.
    explicit EnergyPathClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    EnergyPathClass(const EnergyPathClass& other);
};
