#pragma once
// Math::Color: r, g, b, a as floats (1.0 full intensity, alpha 1.0 opaque).

namespace Core {
class File;
}

namespace Math {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color& c) const { return !(*this == c); }
};

// 16 bytes: r, g, b, a, each float bit for bit.
Core::File& operator<<(Core::File& file, const Color& color);
Core::File& operator>>(Core::File& file, Color& color);

}  // namespace Math
