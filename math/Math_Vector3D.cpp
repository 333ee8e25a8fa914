/*
 * Computes Vector3D length and in-place normalizing, and classifies a point against a plane by the
 * dot product of its offset from the plane's stored point with the plane's normal.
 */
#include "Math_Vector3D.h"

#include "Math_Plane.h"

#include <cmath>

namespace Math {

float Vector3D::Length() const { return std::sqrt(Dot(*this)); }

void Vector3D::Normalize() {
    const float length = Length();
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
}

int Vector3D::ClassifyToPlane(const Plane& plane) const {
    const Vector3D offset = *this - plane.point;
    if (offset.Length() <= kPlaneTolerance) return kCrossing;
    // Only the sign matters: the normal need not be unit length.
    const float side = offset.Dot(plane.normal);
    if (side > 0.0f) return kInFront;
    if (side < 0.0f) return kBehind;
    return kCrossing;
}

}  // namespace Math
