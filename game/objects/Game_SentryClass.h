#pragma once
// SentryClass: a sentry that fires bullets. Registered by its bare name.

#include "Kivo_Sprite.h"

class SentryClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(SentryClass)
public:
    SentryClass();
    // What the level content places.
    explicit SentryClass(const AnimationList& animations);
    // The sprite copy; the class's own fields start afresh (OnStart sets them).
    SentryClass(const SentryClass& other);
};
