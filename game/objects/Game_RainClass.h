#pragma once
// RainClass: one rain drop of the title screen. The level script clones the
// master drop and lets the copies fall; a drop whose own line segment (user
// id 0) touches something shows its splash frame for one frame and then
// destroys itself.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class RainClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(RainClass)
public:
    RainClass();
    explicit RainClass(const AnimationList& animations);
    RainClass(const RainClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override {}
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    // Machine callbacks and conditions.
    void EnterDestroy(float dt);
    void EnterHit(float dt);
    bool HasLanded(float dt);
    bool AlwaysTrue(float dt);

    MachineRef<RainClass> rainSM;
};
