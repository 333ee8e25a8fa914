/*
 * Computes Vector2D length and normalizing, and streams a vector to and from a Core::File as x
 * then y. A read fills a temporary and copies it only when the file reports no failure, so a
 * failed read leaves the target unchanged.
 */
#include "Math_Vector2D.h"

#include "Core_File.h"

#include <cmath>

namespace Math {

float Vector2D::Length() const { return std::sqrt(Dot(*this)); }

void Vector2D::Normalize() {
    const float length = Length();
    if (IsNearZero(length)) return;
    x /= length;
    y /= length;
}

Vector2D Normalized(const Vector2D& v) {
    const float length = v.Length();
    if (length == 0.0f) return {};
    return {v.x / length, v.y / length};
}

Core::File& operator<<(Core::File& file, const Vector2D& v) { return file << v.x << v.y; }

Core::File& operator>>(Core::File& file, Vector2D& v) {
    Vector2D read;
    file >> read.x >> read.y;
    if (!file.HasFailed()) v = read;
    return file;
}

}  // namespace Math
