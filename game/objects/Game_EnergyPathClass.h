#pragma once
// EnergyPathClass: a segment of an energy path. It shows whether the level
// script has powered it: frame 1 at full opacity, or frame 0 at 0.85. A
// restart unpowers it (the restart frame itself still shows the old flag).

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class EnergyPathClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(EnergyPathClass)
public:
    EnergyPathClass() = default;
    explicit EnergyPathClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    EnergyPathClass(const EnergyPathClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    bool powered = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    bool startPowered = false;
};
