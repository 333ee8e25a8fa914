#pragma once
// SentryClass: a gun turret. Its machine waits 1.5 s, fires, holds 0.2 s and
// waits again: one clone of the level's master bullet "bulletA" per shot,
// launched from the sentry's hot spot 0 along its angle (or straight along
// -x when the sprite is flipped) at speed 15, with "canonSound". A sentry
// without a collision object fires from its own position.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class SentryClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(SentryClass)
public:
    SentryClass();
    explicit SentryClass(const AnimationList& animations);
    SentryClass(const SentryClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    // Launches one clone of "bulletA"; nothing without a master.
    void Fire();

    // Machine callbacks and conditions.
    void EnterStandby(float dt);
    void EnterFire(float dt);
    bool AlwaysTrue(float dt);

    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    MachineRef<SentryClass> sentrySM;
};
