#pragma once
// TileClass: a rotating puzzle tile. Registered by its bare name.

#include "Kivo_Sprite.h"

class TileClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(TileClass)
public:
    TileClass();
    // What the level content places.
    explicit TileClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    TileClass(const TileClass& other);
};
