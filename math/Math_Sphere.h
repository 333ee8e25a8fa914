#pragma once
// Math::Sphere: a bounding sphere.

#include "Math_Vector3D.h"

namespace Math {

struct Sphere {
    Vector3D center;
    float radius = 1.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3D& center_, float radius_) : center(center_), radius(radius_) {}
};

}  // namespace Math
