#pragma once
// DeviceClass: a device the player switches on to turn a neighbouring puzzle tile. Registered by its bare name.

#include "Kivo_Sprite.h"

class DeviceClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(DeviceClass)
public:
    DeviceClass();
    // What the level content places.
    explicit DeviceClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    DeviceClass(const DeviceClass& other);
};
