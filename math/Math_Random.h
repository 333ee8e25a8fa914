#pragma once
// The program's one random source: a linear congruential generator with
// 15-bit results, so every "divide by 32767" and "modulo a range" formula gets
// the range it expects whatever the C library's rand() reaches. Its state can
// be read and set, so that tests and input replays can repeat a run.

#include <cstdint>

namespace Math {

inline constexpr int kRandomMax = 32767;

// The next value, 0..kRandomMax: x = x * 214013 + 2531011, then bits 16-30.
int Random();
// Random() / kRandomMax: 0.0 to 1.0 inclusive.
float RandomUnit();

void SeedRandom(std::uint32_t seed);
// Seeds from the engine clock, or with the pinned seed while one is pinned.
void SeedRandomFromClock();
// Pins the seed every later SeedRandomFromClock uses (so that each level
// start, camera or jukebox that seeds from the clock begins the same
// sequence on every run); UnpinClockSeed goes back to the clock.
void PinClockSeed(std::uint32_t seed);
void UnpinClockSeed();
bool IsClockSeedPinned();

std::uint32_t GetRandomState();
void SetRandomState(std::uint32_t state);

}  // namespace Math
