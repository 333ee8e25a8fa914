#pragma once
// Math::Plane: a x + b y + c z + d = 0, with a point on the plane and the
// normal kept beside the coefficients.

#include "Math_Vector3D.h"

namespace Math {

struct Plane {
    Vector3D point;
    Vector3D normal;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    // Stores the coefficients and the normal (a, b, c). The stored point is
    // where the plane meets the z axis, else the y axis, else the x axis,
    // taking the first coefficient that is not near zero; with none, the
    // point keeps its value.
    void Set(float a_, float b_, float c_, float d_);
    // Coefficients from the normal, d = -(point . normal); the normal is kept
    // as given (not normalised).
    void Set(const Vector3D& point_, const Vector3D& normal_);
};

}  // namespace Math
