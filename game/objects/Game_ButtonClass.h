#pragma once
// ButtonClass: a floor switch ("button01") that latches the first time any
// dynamic object's shapes touch it, and shows frame 1 from then on. A level
// script reads `pressed`. A restart clears the latch (the frame shown stays).

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class ButtonClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(ButtonClass)
public:
    ButtonClass() = default;
    explicit ButtonClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    ButtonClass(const ButtonClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    bool pressed = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    bool startPressed = false;
};
