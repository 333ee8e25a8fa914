#include "Kivo_Random.h"

#include "Math_Random.h"

#include <cmath>
#include <cstdint>

namespace Kivo {

namespace {

ScopedRandomDraws* g_draws = nullptr;

float Fraction() {
    return static_cast<float>(static_cast<double>(DrawRandom()) / static_cast<double>(Math::kRandomMax));
}

// a + (b - a) x f in single precision. When b - a overflows (ends near the
// largest floats, of opposite signs) the same point is taken as
// a (1 - f) + b f, so finite ends never give an infinite or NaN result.
float Between(float a, float b, float f) {
    const float span = b - a;
    if (std::isinf(span) && std::isfinite(a) && std::isfinite(b)) return a * (1.0f - f) + b * f;
    return a + span * f;
}

// RandomInteger over a 64-bit magnitude, so that neither the negation of
// INT_MIN nor the difference of two ints can overflow.
std::int64_t RandomWide(std::int64_t n) {
    const std::int64_t sign = n < 0 ? -1 : 1;
    const std::int64_t magnitude = n < 0 ? -n : n;
    const float v = Fraction() * static_cast<float>(magnitude);
    std::int64_t i = static_cast<std::int64_t>(v);
    if (v - static_cast<float>(i) > 0.5f) ++i;
    // float(n) may round above n itself.
    if (i > magnitude) i = magnitude;
    return i * sign;
}

}  // namespace

int DrawRandom() {
    if (g_draws) return g_draws->Next();
    return Math::Random();
}

ScopedRandomDraws::ScopedRandomDraws(std::span<const int> values) : values_(values), outer_(g_draws) {
    g_draws = this;
}

ScopedRandomDraws::~ScopedRandomDraws() { g_draws = outer_; }

int ScopedRandomDraws::Next() {
    const std::size_t index = draws_++;
    if (index < values_.size()) return values_[index];
    return Math::Random();
}

int RandomInteger(int n) { return static_cast<int>(RandomWide(n)); }

int RandomIntegerInRange(int min, int max) {
    return static_cast<int>(static_cast<std::int64_t>(min) +
                            RandomWide(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min)));
}

float RandomFloatInRange(float min, float max) { return Between(min, max, Fraction()); }

Math::Point2D RandomPointBetween(const Math::Point2D& a, const Math::Point2D& b) {
    const float f = Fraction();
    return {Between(a.x, b.x, f), Between(a.y, b.y, f)};
}

Math::Color RandomColorBetween(const Math::Color& a, const Math::Color& b) {
    const float f = Fraction();
    return {Between(a.r, b.r, f), Between(a.g, b.g, f), Between(a.b, b.b, f), Between(a.a, b.a, f)};
}

}  // namespace Kivo
