/*
 * Keeps the shared generator state behind Random, along with seeding, optional seed pinning and
 * direct reads and writes of the state. Random advances the state with a compare-and-swap loop, so
 * concurrent calls each consume their own step rather than repeating one.
 */
#include "Math_Random.h"

#include "Core_Clock.h"

#include <atomic>
#include <cmath>

namespace Math {

namespace {
// Atomic so that a stray call from a worker thread is not a data race; a
// repeatable sequence still needs all calls on one thread.
std::atomic<std::uint32_t> g_state{1};
std::atomic<bool> g_seedPinned{false};
std::atomic<std::uint32_t> g_pinnedSeed{0};
}  // namespace

int Random() {
    std::uint32_t x = g_state.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = x * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed));
    // This takes bits 16-30 of the new state; the mask keeps 15 bits, which matches kRandomMax.
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

// Dividing by kRandomMax rather than kRandomMax + 1 lets a result of 32767 give exactly 1.0.
float RandomUnit() { return static_cast<float>(Random()) / static_cast<float>(kRandomMax); }

void SeedRandom(std::uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

void SeedRandomFromClock() {
    if (g_seedPinned.load(std::memory_order_relaxed)) {
        SeedRandom(g_pinnedSeed.load(std::memory_order_relaxed));
        return;
    }
    // For a non-negative clock, fmod keeps the value below 2^32, so it fits the 32-bit seed.
    const double now = std::fmod(Core::GetTime(), 4294967296.0);
    SeedRandom(static_cast<std::uint32_t>(now));
}

void PinClockSeed(std::uint32_t seed) {
    g_pinnedSeed.store(seed, std::memory_order_relaxed);
    g_seedPinned.store(true, std::memory_order_relaxed);
}

void UnpinClockSeed() { g_seedPinned.store(false, std::memory_order_relaxed); }

bool IsClockSeedPinned() { return g_seedPinned.load(std::memory_order_relaxed); }

std::uint32_t GetRandomState() { return g_state.load(std::memory_order_relaxed); }

void SetRandomState(std::uint32_t state) { g_state.store(state, std::memory_order_relaxed); }

}  // namespace Math
