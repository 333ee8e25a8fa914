#pragma once
// MachineClass: a machine the player activates to toggle tiles. Registered by its bare name.

#include "Kivo_Sprite.h"

class MachineClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(MachineClass)
public:
    MachineClass();
    // What the level content places.
    explicit MachineClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    MachineClass(const MachineClass& other);
};
