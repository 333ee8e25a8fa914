#pragma once
// The framework's random functions. They all draw from the program's one
// random source, Math::Random (values 0 to 32767), exactly once per call; the
// fraction of a draw is f = r / 32767 (computed in double precision, kept as
// a float), so 0 <= f <= 1.

#include "Math_Color.h"
#include "Math_Point2D.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Kivo {

// The nearest integer to f x n, halves going down, with the sign of n: 0 and n
// are half as likely as each value between them (RandomInteger(3) gives 0 and
// 3 with 1/6 each, 1 and 2 with 1/3 each). The result never lies beyond n,
// whatever the float rounding of large n.
int RandomInteger(int n);
// min + RandomInteger(max - min), without overflow for any two ints.
int RandomIntegerInRange(int min, int max);
// min + (max - min) x f in single precision; min above max is allowed. Finite
// ends always give a finite result between them, also when max - min is
// beyond the float range.
float RandomFloatInRange(float min, float max);
// a + (b - a) x f, one f for both components.
Math::Point2D RandomPointBetween(const Math::Point2D& a, const Math::Point2D& b);
// Each channel a + (b - a) x f with the same f.
Math::Color RandomColorBetween(const Math::Color& a, const Math::Color& b);

// The one draw behind every function above and the particle emitters.
int DrawRandom();

// For tests: while an instance lives, draws are counted and, as long as the
// given values last, taken from them in order instead of from Math::Random
// (after that they come from Math::Random again). Instances nest; the
// innermost one is used. Main thread only.
class ScopedRandomDraws {
public:
    explicit ScopedRandomDraws(std::span<const int> values = {});
    ~ScopedRandomDraws();
    ScopedRandomDraws(const ScopedRandomDraws&) = delete;
    ScopedRandomDraws& operator=(const ScopedRandomDraws&) = delete;

    // Draws made while this instance was the innermost one.
    std::size_t GetDrawCount() const { return draws_; }

private:
    friend int DrawRandom();
    int Next();

    std::span<const int> values_;
    std::size_t draws_ = 0;
    ScopedRandomDraws* outer_ = nullptr;
};

}  // namespace Kivo
