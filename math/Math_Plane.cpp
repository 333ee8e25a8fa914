/*
 * Sets a plane either from coefficients or from a point and normal, keeping coefficients, normal
 * and point consistent.
 */
#include "Math_Plane.h"

namespace Math {

void Plane::Set(float a_, float b_, float c_, float d_) {
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    normal = {a, b, c};
    if (!IsNearZero(c)) {
        // For example, z = 5 given as (0, 0, 1, -5) yields the point (0, 0, 5).
        point = {0.0f, 0.0f, -d / c};
    } else if (!IsNearZero(b)) {
        point = {0.0f, -d / b, 0.0f};
    } else if (!IsNearZero(a)) {
        point = {-d / a, 0.0f, 0.0f};
    }
}

void Plane::Set(const Vector3D& point_, const Vector3D& normal_) {
    point = point_;
    normal = normal_;
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = -point.Dot(normal);
}

}  // namespace Math
