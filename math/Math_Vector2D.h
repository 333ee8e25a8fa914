#pragma once
// Math::Vector2D: a 2D direction or displacement. A plain value (two floats).

#include "Math_Common.h"

namespace Core {
class File;
}

namespace Math {

struct Vector2D {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2D() = default;
    constexpr Vector2D(float x_, float y_) : x(x_), y(y_) {}

    void SetZero() { x = y = 0.0f; }

    float Dot(const Vector2D& other) const { return x * other.x + y * other.y; }
    float Length() const;

    // Divides by the length; a vector shorter than the tolerance is left as it
    // is, so a nearly-zero direction never blows up.
    void Normalize();

    Vector2D operator-() const { return {-x, -y}; }
    Vector2D& operator+=(const Vector2D& v) { x += v.x; y += v.y; return *this; }
    Vector2D& operator-=(const Vector2D& v) { x -= v.x; y -= v.y; return *this; }
    Vector2D& operator*=(float s) { x *= s; y *= s; return *this; }

    bool operator==(const Vector2D& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2D& v) const { return !(*this == v); }
};

inline Vector2D operator+(const Vector2D& a, const Vector2D& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2D operator-(const Vector2D& a, const Vector2D& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2D operator*(const Vector2D& v, float s) { return {v.x * s, v.y * s}; }
inline Vector2D operator*(float s, const Vector2D& v) { return {v.x * s, v.y * s}; }
// No check for a zero divisor.
inline Vector2D operator/(const Vector2D& v, float s) { return {v.x / s, v.y / s}; }

inline float DotProduct(const Vector2D& a, const Vector2D& b) { return a.x * b.x + a.y * b.y; }
// u.x v.y - u.y v.x
inline float CrossProduct(const Vector2D& u, const Vector2D& v) { return u.x * v.y - u.y * v.x; }

// The unit vector, or the zero vector when the length is exactly 0 (unlike
// Normalize, a tiny vector still becomes unit length).
Vector2D Normalized(const Vector2D& v);

// 8 bytes: x, y.
Core::File& operator<<(Core::File& file, const Vector2D& v);
Core::File& operator>>(Core::File& file, Vector2D& v);

}  // namespace Math
