#include "Kivo_Random.h"

#include "Math_Random.h"

#include <cstdint>

namespace Kivo {

namespace {

ScopedRandomDraws* g_draws = nullptr;

float Fraction() {
    return static_cast<float>(static_cast<double>(DrawRandom()) / static_cast<double>(Math::kRandomMax));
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

float RandomFloatInRange(float min, float max) {
    const float f = Fraction();
    return min + (max - min) * f;
}

Math::Point2D RandomPointBetween(const Math::Point2D& a, const Math::Point2D& b) {
    const float f = Fraction();
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

Math::Color RandomColorBetween(const Math::Color& a, const Math::Color& b) {
    const float f = Fraction();
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

}  // namespace Kivo
