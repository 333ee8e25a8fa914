#pragma once
// EnergySourceClass: the start of an energy path. It shows frame 1 while the
// level script powers it, else frame 0, and plays "electricSound" the first
// time it is found powered after the level start or a restart (switching the
// power off and on again does not play it again).

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class EnergySourceClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(EnergySourceClass)
public:
    EnergySourceClass() = default;
    explicit EnergySourceClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    EnergySourceClass(const EnergySourceClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    bool powered = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    bool startPowered = false;
    bool soundArmed = true;
};
