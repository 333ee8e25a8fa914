#pragma once
// CameraClass: the level camera. Registered by its bare name.

#include "Kivo_Camera.h"

class CameraClass : public Kivo::Camera {
    CORE_DECLARE_CLASS(CameraClass)
public:
    static constexpr float kDefaultFieldOfView = 45.0f;

    CameraClass();
    // What the level content places (a field of view of 40 or 45 degrees).
    explicit CameraClass(float fieldOfView);
    // The camera copy; the class's own fields start afresh (OnStart sets them).
    CameraClass(const CameraClass& other);
};
