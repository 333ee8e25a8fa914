#pragma once
// BulletAClass: the sentry's projectile. The level holds one master
// "bulletA"; sentries launch clones of it. A bullet flies until its own
// circle (user id 1) touches something, then destroys itself, marking the
// player hit when that something was the player. Every bullet also destroys
// itself while the game is leaving the level.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class BulletAClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(BulletAClass)
public:
    BulletAClass();
    explicit BulletAClass(const AnimationList& animations);
    BulletAClass(const BulletAClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    // Machine callbacks and conditions.
    bool HasCircleContact(float dt);
    void EnterDestroy(float dt);
    void DoNothingOneArgument(float dt);
    bool AlwaysTrue(float dt);

    MachineRef<BulletAClass> bulletASM;
};
