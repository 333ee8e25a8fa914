#pragma once
// Math::Vector4D: a homogeneous 4D vector. A plain value (four floats).

namespace Math {

struct Vector4D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4D() = default;
    constexpr Vector4D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    bool operator==(const Vector4D& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4D& v) const { return !(*this == v); }
};

}  // namespace Math
