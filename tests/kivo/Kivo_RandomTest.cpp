// The framework's random functions: their edges with chosen draws, the
// distribution of RandomInteger with a seeded source, and one draw from
// Math::Random per call.

#include "Kivo_Random.h"

#include "Math_Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test may reseed the shared source, so the fixture saves its state before the test and
// restores it after, keeping seeds from leaking into later tests.
class RandomFunctions : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Math::GetRandomState(); }
    void TearDown() override { Math::SetRandomState(saved_); }
    std::uint32_t saved_ = 0;
};

// Maps a draw onto 0..1 by dividing by 32767, the largest draw these tests feed. The division is
// done in double and then narrowed to float, so 8192 gives about 0.25001 and 16384 about 0.50002.
float FractionOf(int draw) { return static_cast<float>(draw / 32767.0); }

TEST_F(RandomFunctions, IntegerEdgesWithChosenDraws) {
    struct Case {
        int draw;
        int n;
        int expected;
    };
    // The expected values follow from rounding draw/32767*n to the nearest integer. 5461 with n 3
    // gives 0.49998, so 0; 5462 gives 0.50007, so 1; 16384 with n -3 gives -1.50005, so -2.
    const Case cases[] = {
        {0, 3, 0},          {32767, 3, 3},      {5461, 3, 0},  // 0.49998: halves and below go down
        {5462, 3, 1},       {16383, 3, 1},      {27305, 3, 2}, {27306, 3, 3},
        {32767, -3, -3},    {16384, -3, -2},    {0, -3, 0},    {32767, 0, 0},
        {16384, 1, 1},      {16383, 1, 0},
        {32767, INT_MAX, INT_MAX},              // float(INT_MAX) rounds above it
        {32767, INT_MIN, INT_MIN},              // no overflow negating it
        {0, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.draw) + ", n " + std::to_string(c.n));
        const int draws[] = {c.draw};
        // The fake hands out the listed draws in place of the shared source while it is in scope,
        // and counts how many are taken; each case must use exactly one.
        Kivo::ScopedRandomDraws fake(draws);
        EXPECT_EQ(Kivo::RandomInteger(c.n), c.expected);
        EXPECT_EQ(fake.GetDrawCount(), 1u);
    }
}

TEST_F(RandomFunctions, RangesWithChosenDraws) {
    const int low[] = {0};
    const int high[] = {32767};
    {
        Kivo::ScopedRandomDraws fake(high);
        EXPECT_EQ(Kivo::RandomIntegerInRange(5, 5), 5);
    }
    {
        Kivo::ScopedRandomDraws fake(high);
        EXPECT_EQ(Kivo::RandomIntegerInRange(INT_MIN, INT_MAX), INT_MAX);
    }
    {
        Kivo::ScopedRandomDraws fake(low);
        EXPECT_EQ(Kivo::RandomIntegerInRange(INT_MIN, INT_MAX), INT_MIN);
    }
    {
        Kivo::ScopedRandomDraws fake(high);
        // With reversed bounds the top draw yields the first argument's partner, -10, as these
        // expectations show.
        EXPECT_EQ(Kivo::RandomIntegerInRange(10, -10), -10);  // max below min
    }
    {
        Kivo::ScopedRandomDraws fake(high);
        EXPECT_EQ(Kivo::RandomFloatInRange(2.0f, 2.0f), 2.0f);
    }
    {
        Kivo::ScopedRandomDraws fake(low);
        EXPECT_EQ(Kivo::RandomFloatInRange(-1.5f, 4.0f), -1.5f);
    }
    {
        Kivo::ScopedRandomDraws fake(high);
        EXPECT_EQ(Kivo::RandomFloatInRange(-1.5f, 4.0f), 4.0f);
    }
    {
        Kivo::ScopedRandomDraws fake(high);
        EXPECT_EQ(Kivo::RandomFloatInRange(1.0f, 0.0f), 0.0f);  // min above max
    }

    {
        // The width of the whole float range overflows; the ends do not.
        const float big = std::numeric_limits<float>::max();
        // The three draws are taken in order by the three calls below: low end, high end, then
        // just past the middle.
        const int draws[] = {0, 32767, 16384};
        Kivo::ScopedRandomDraws fake(draws);
        EXPECT_EQ(Kivo::RandomFloatInRange(-big, big), -big);
        EXPECT_EQ(Kivo::RandomFloatInRange(-big, big), big);
        const float middle = Kivo::RandomFloatInRange(-big, big);
        EXPECT_TRUE(std::isfinite(middle));
        // A draw just past half must land near zero and stay finite, which rules out multiplying
        // by the overflowing width.
        EXPECT_LT(std::abs(middle), big / 1000.0f);
    }

    // One f for every component.
    const int mid[] = {8192};
    // Both points and colours take one draw for all components, each being start + (end - start) *
    // f with this same f.
    const float f = FractionOf(8192);
    {
        Kivo::ScopedRandomDraws fake(mid);
        const Math::Point2D p = Kivo::RandomPointBetween({0, 10}, {100, -10});
        EXPECT_EQ(p.x, 0.0f + 100.0f * f);
        EXPECT_EQ(p.y, 10.0f + -20.0f * f);
        EXPECT_EQ(fake.GetDrawCount(), 1u);
    }
    {
        Kivo::ScopedRandomDraws fake(mid);
        const Math::Color c = Kivo::RandomColorBetween({0, 1, 0, 1}, {1, 0, 0.5f, 1});
        EXPECT_EQ(c.r, f);
        EXPECT_EQ(c.g, 1.0f - f);
        EXPECT_EQ(c.b, 0.5f * f);
        EXPECT_EQ(c.a, 1.0f);
        EXPECT_EQ(fake.GetDrawCount(), 1u);
    }
}

// A seeded run of 1000 draws checks that a backwards float range and a negative n both stay
// between their ends, not just at the chosen draws.
TEST_F(RandomFunctions, FloatRangeBackwardsStaysBetweenItsEnds) {
    Math::SeedRandom(99);
    for (int i = 0; i < 1000; ++i) {
        const float v = Kivo::RandomFloatInRange(1.0f, 0.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const int n = Kivo::RandomInteger(-3);
        ASSERT_GE(n, -3);
        ASSERT_LE(n, 0);
    }
}

// Under rounding to nearest, 0 takes only fractions below 1/6 and 3 only those above 5/6, so the
// ends get half the share of 1 and 2. With 60000 draws that is 10000, 20000, 20000 and 10000, each
// within 600.
TEST_F(RandomFunctions, EndsAreHalfAsLikelyAsInnerValues) {
    Math::SeedRandom(20261214);
    const int draws = 60000;
    int counts[4] = {};
    for (int i = 0; i < draws; ++i) {
        const int v = Kivo::RandomInteger(3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        ++counts[v];
    }
    // 1/6, 1/3, 1/3, 1/6 within 1 % of the draws (about six standard
    // deviations of these counts).
    const int tolerance = draws / 100;
    EXPECT_NEAR(counts[0], draws / 6, tolerance);
    EXPECT_NEAR(counts[1], draws / 3, tolerance);
    EXPECT_NEAR(counts[2], draws / 3, tolerance);
    EXPECT_NEAR(counts[3], draws / 6, tolerance);
}

TEST_F(RandomFunctions, EveryCallDrawsOnceFromTheSharedSource) {
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"RandomInteger", [] { Kivo::RandomInteger(7); }},
        {"RandomIntegerInRange", [] { Kivo::RandomIntegerInRange(-4, 9); }},
        {"RandomFloatInRange", [] { Kivo::RandomFloatInRange(0.0f, 1.0f); }},
        {"RandomPointBetween", [] { Kivo::RandomPointBetween({0, 0}, {1, 1}); }},
        {"RandomColorBetween", [] { Kivo::RandomColorBetween({0, 0, 0, 0}, {1, 1, 1, 1}); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Reseeding and taking one Math::Random gives the state that exactly one draw leaves
        // behind.
        Math::SeedRandom(7);
        Math::Random();
        const std::uint32_t afterOne = Math::GetRandomState();
        Math::SeedRandom(7);
        {
            // With no draws given, the counter only counts, and the calls draw from the seeded
            // source, so the state after the call can be compared with afterOne.
            Kivo::ScopedRandomDraws counter;
            call();
            EXPECT_EQ(counter.GetDrawCount(), 1u);
        }
        EXPECT_EQ(Math::GetRandomState(), afterOne);
    }

    // The value is the shared source's, and the C library's generator is
    // left alone.
    std::srand(5);
    const int cFirst = std::rand();
    std::srand(5);
    Math::SeedRandom(1234);
    const int draw = Math::Random();
    Math::SeedRandom(1234);
    // From the same seed, the float in 0..1 must equal the fraction of the draw Math::Random
    // returned.
    EXPECT_EQ(Kivo::RandomFloatInRange(0.0f, 1.0f), FractionOf(draw));
    for (int i = 0; i < 100; ++i) Kivo::RandomInteger(100);
    // After 100 calls, the next rand still matches the first value after srand(5), so none of
    // those calls used the C library's generator.
    EXPECT_EQ(std::rand(), cFirst);
}

}  // namespace
