#pragma once
// Math::Vector3D: a 3D point or direction. A plain value (three floats).

#include "Math_Common.h"

namespace Math {

struct Plane;

struct Vector3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3D() = default;
    constexpr Vector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float Dot(const Vector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    float Length() const;
    // Divides by the length; a vector of length exactly 0 is left as it is.
    void Normalize();

    Vector3D operator-() const { return {-x, -y, -z}; }
    Vector3D& operator+=(const Vector3D& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3D& operator-=(const Vector3D& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }

    bool operator==(const Vector3D& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3D& v) const { return !(*this == v); }

    // kCrossing when this point lies within kPlaneTolerance of the plane's
    // stored point (the distance between the two points, not to the plane's
    // surface); otherwise the side of the plane by the sign of
    // (this - point) . normal: kInFront, kBehind, or kCrossing when exactly 0.
    int ClassifyToPlane(const Plane& plane) const;
};

inline Vector3D operator+(const Vector3D& a, const Vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3D operator-(const Vector3D& a, const Vector3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3D operator*(const Vector3D& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector3D operator*(float s, const Vector3D& v) { return {v.x * s, v.y * s, v.z * s}; }

inline Vector3D CrossProduct(float ax, float ay, float az, float bx, float by, float bz) {
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}
inline Vector3D CrossProduct(const Vector3D& a, const Vector3D& b) {
    return CrossProduct(a.x, a.y, a.z, b.x, b.y, b.z);
}

}  // namespace Math
