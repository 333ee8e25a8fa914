#pragma once
// CreditsCameraClass: the camera of the credits. Registered by its bare name.

#include "Kivo_Camera.h"

class CreditsCameraClass : public Kivo::Camera {
    CORE_DECLARE_CLASS(CreditsCameraClass)
public:
    static constexpr float kDefaultFieldOfView = 45.0f;

    CreditsCameraClass();
    // What the level content places (a field of view of 40 or 45 degrees).
    explicit CreditsCameraClass(float fieldOfView);
    // The camera copy; the class's own fields start afresh (OnStart sets them).
    CreditsCameraClass(const CreditsCameraClass& other);
};
