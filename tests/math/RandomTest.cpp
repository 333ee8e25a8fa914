/*
 * Checks the shared random generator: fixed sequences for a seed, the fifteen-bit range, saving
 * and restoring state, and pinning the clock seed. The fixture saves the generator state in SetUp
 * and restores it in TearDown. Each test can therefore reseed freely without changing what other
 * tests or later code draw.
 */
#include "Math_Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Math::GetRandomState(); }
    void TearDown() override { Math::SetRandomState(saved_); }
    std::uint32_t saved_ = 0;
};

TEST_F(RandomTest, KnownSequenceForASeed) {
    Math::SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(Math::Random(), value);

    Math::SeedRandom(12345);
    EXPECT_EQ(Math::GetRandomState(), 12345u);
    const int first = Math::Random();
    // The first draw follows from the seed alone. The test multiplies the state by 214013 and adds
    // 2531011 in unsigned 32-bit arithmetic, which wraps. It then shifts right by 16 and keeps 15
    // bits, giving a value from 0 to 32767.
    EXPECT_EQ(first, static_cast<int>(((12345u * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST_F(RandomTest, StaysInFifteenBitsAndRepeatsFromASavedState) {
    Math::SeedRandom(0xDEADBEEF);
    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = Math::Random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, Math::kRandomMax);
        highest = std::max(highest, v);
    }
    // Across 100000 draws, a maximum above 32000 shows that the top of the range is reached, not
    // only values well below kRandomMax.
    EXPECT_GT(highest, 32000);

    const std::uint32_t state = Math::GetRandomState();
    const int a = Math::Random();
    const float b = Math::RandomUnit();
    // Restoring the saved state replays both the integer draw and the float draw, so RandomUnit
    // advances the same state that Random does.
    Math::SetRandomState(state);
    EXPECT_EQ(Math::Random(), a);
    EXPECT_EQ(Math::RandomUnit(), b);
    EXPECT_GE(b, 0.0f);
    EXPECT_LE(b, 1.0f);
}

// While a seed is pinned, every clock seeding starts the pinned sequence;
// unpinned, the clock seeds again.
TEST_F(RandomTest, PinnedClockSeedRepeatsTheSequence) {
    const auto draws = [] {
        std::vector<int> out;
        for (int i = 0; i < 8; ++i) out.push_back(Math::Random());
        return out;
    };
    Math::SeedRandom(77);
    const std::vector<int> seeded = draws();
    Math::PinClockSeed(77);
    EXPECT_TRUE(Math::IsClockSeedPinned());
    Math::SeedRandom(5);
    Math::SeedRandomFromClock();
    EXPECT_EQ(Math::GetRandomState(), 77u);
    EXPECT_EQ(draws(), seeded);
    Math::SeedRandomFromClock();
    EXPECT_EQ(draws(), seeded);
    Math::UnpinClockSeed();
    EXPECT_FALSE(Math::IsClockSeedPinned());
    Math::SeedRandom(77);
    Math::SeedRandomFromClock();  // the clock's milliseconds, not the pin
    EXPECT_NE(draws(), seeded);
}

}  // namespace
