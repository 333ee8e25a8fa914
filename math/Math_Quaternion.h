#pragma once
// Math::Quaternion: w, x, y, z; the orientation of a free camera.

#include "Math_Matrix4.h"
#include "Math_Vector3D.h"

namespace Math {

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    // The Hamilton product this x other.
    Quaternion& operator*=(const Quaternion& other);

    float Length() const;
    // Divides by the length; a length of exactly 0 leaves it unchanged.
    void Normalize();

    // Rotation by `degrees` about `axis`. The axis is normalised in place:
    // the caller's vector changes.
    void FromAxisAngle(Vector3D& axis, float degrees);

    bool operator==(const Quaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

// Writes the rotation matrix of `q` transposed into the column-major
// storage, which is the inverse rotation: what a camera's view matrix needs.
void QuaternionToMatrix(const Quaternion& q, Matrix4& matrix);

}  // namespace Math
