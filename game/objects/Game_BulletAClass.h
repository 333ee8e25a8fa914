#pragma once
// BulletAClass: the sentries' bullet. Registered by its bare name.

#include "Kivo_Sprite.h"

class BulletAClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(BulletAClass)
public:
    BulletAClass();
    // What the level content places.
    explicit BulletAClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    BulletAClass(const BulletAClass& other);
};
