#pragma once
// CreditsCameraClass: the camera of the credits ("camera0" of the last
// level). It keeps the player at a fixed offset from the middle of the view,
// at the normal zoom.

#include "Kivo_Camera.h"

class CreditsCameraClass : public Kivo::Camera {
    CORE_DECLARE_CLASS(CreditsCameraClass)
public:
    static constexpr float kDefaultFieldOfView = 45.0f;
    // Where the camera stands, seen from the player.
    static constexpr float kOffsetX = 234.0f;
    static constexpr float kOffsetY = 226.0f;

    CreditsCameraClass();
    // What the level content places (a field of view of 40 or 45 degrees).
    explicit CreditsCameraClass(float fieldOfView);
    // The camera copy; the class's own fields start afresh (OnStart sets them).
    CreditsCameraClass(const CreditsCameraClass& other);

    // Scale (1, 1).
    void OnStart() override;
    // At the offset from "player"; nothing without one.
    void OnUpdate(float dt) override;
};
