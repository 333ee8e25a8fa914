/*
 * Provides quaternion arithmetic for orientation: the Hamilton product, length and normalisation,
 * construction from an axis and angle, and conversion to a rotation in Matrix4's column-major
 * storage. FromAxisAngle normalises both the axis and the result before returning.
 */
#include "Math_Quaternion.h"

#include <cmath>

namespace Math {

Quaternion& Quaternion::operator*=(const Quaternion& other) {
    // Both operands are copied first: `q *= q` must read every component as
    // it was before the product.
    const Quaternion a = *this;
    const Quaternion o = other;
    w = a.w * o.w - a.x * o.x - a.y * o.y - a.z * o.z;
    x = a.w * o.x + a.x * o.w + a.y * o.z - a.z * o.y;
    y = a.w * o.y - a.x * o.z + a.y * o.w + a.z * o.x;
    z = a.w * o.z + a.x * o.y - a.y * o.x + a.z * o.w;
    return *this;
}

float Quaternion::Length() const { return std::sqrt(w * w + x * x + y * y + z * z); }

void Quaternion::Normalize() {
    const float length = Length();
    if (length == 0.0f) return;
    w /= length;
    x /= length;
    y /= length;
    z /= length;
}

void Quaternion::FromAxisAngle(Vector3D& axis, float degrees) {
    axis.Normalize();
    // A quaternion uses half the rotation angle: 90 degrees gives w = cos 45 degrees, about 0.707.
    const float half = degrees * kHalfDegreesToRadians;
    const float s = std::sin(half);
    w = std::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
    // With a unit axis the length is already 1 up to rounding; dividing by it removes that drift.
    Normalize();
}

void QuaternionToMatrix(const Quaternion& q, Matrix4& matrix) {
    float* m = matrix.m;
    m[0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    m[1] = 2.0f * (q.x * q.y - q.w * q.z);
    m[2] = 2.0f * (q.x * q.z + q.w * q.y);
    // Elements 3, 7 and 11 (row 3) and 12-14 (translation) are zero and 15 is 1, so the matrix
    // only rotates. All sixteen elements are written, so earlier contents don't matter.
    m[3] = 0.0f;
    m[4] = 2.0f * (q.x * q.y + q.w * q.z);
    m[5] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    m[6] = 2.0f * (q.y * q.z - q.w * q.x);
    m[7] = 0.0f;
    m[8] = 2.0f * (q.x * q.z - q.w * q.y);
    m[9] = 2.0f * (q.y * q.z + q.w * q.x);
    m[10] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

}  // namespace Math
