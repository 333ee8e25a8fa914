#pragma once
// BoxClass: a falling box ("box01"). Every frame it renews its one gravity
// force (strength 10, straight down); physics does the falling and the
// contacts. A restart puts it back where it stood at the start.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class BoxClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(BoxClass)
public:
    BoxClass() = default;
    explicit BoxClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    BoxClass(const BoxClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
};
