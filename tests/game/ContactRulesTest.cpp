#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Game_ContactRules.h"

namespace {

using Value = std::optional<float>;
constexpr Value kKeep = std::nullopt;

// The one-way pairs of every level, kept here apart from the code: the mover
// is stopped by the fixed object, the reverse makes no contact.
struct Pair {
    std::uint32_t level;
    const char* mover;
    const char* fixed;
    Value restitution;
    Value friction;
};

const Pair kPairs[] = {
    {1, "masterRain", "startButton", kKeep, kKeep},
    {1, "masterRain", "tile01", kKeep, kKeep},
    {1, "masterRain", "tile02", kKeep, kKeep},
    {1, "player", "tile01", kKeep, 0.0f},
    {1, "player", "tile02", 0.0f, 0.0f},
    {2, "player", "tile01", kKeep, kKeep},
    {2, "player", "tile02", kKeep, kKeep},
    {2, "player", "tile03", kKeep, kKeep},
    {3, "player", "tile", 0.01f, 0.0f},
    {3, "player", "tile01", 0.01f, 0.0f},
    {3, "player", "tile02", 0.01f, 0.0f},
    {3, "player", "tile07", 0.01f, 0.0f},
    {4, "box01", "button01", 0.1f, kKeep},
    {4, "box01", "tile12", 0.1f, kKeep},
    {4, "box01", "tile02", kKeep, kKeep},
    {4, "player", "button01", kKeep, kKeep},
    {4, "player", "tile01", 0.0f, 0.0f},
    {4, "player", "tile02", 0.0f, 0.0f},
    {4, "player", "tile03", 0.0f, 0.0f},
    {4, "player", "tile06", 0.0f, 0.0f},
    {4, "player", "tile07", 0.0f, 0.0f},
    {4, "player", "tile08", 0.0f, 0.0f},
    {4, "player", "tile12", 0.0f, 0.0f},
    {5, "box01", "energysource01", 0.0f, kKeep},
    {5, "box01", "tile02", kKeep, kKeep},
    {5, "box01", "tile04", kKeep, kKeep},
    {5, "player", "box01", 0.0f, kKeep},
    {5, "player", "energysource01", 0.0f, kKeep},
    {5, "player", "tile01", 0.0f, 0.0f},
    {5, "player", "tile02", 0.0f, 0.0f},
    {5, "player", "tile03", 0.0f, 0.0f},
    {5, "player", "tile04", 0.0f, 0.0f},
    {5, "player", "tile05", 0.0f, 0.0f},
    {6, "player", "tile01", 0.0f, 0.0f},
    {6, "player", "tile02", 0.0f, 0.0f},
    {6, "player", "tile03", 0.0f, 0.0f},
    {6, "player", "tile06", 0.0f, 0.0f},
    {6, "player", "tile07", 0.0f, 0.0f},
    {6, "player", "tile08", 0.0f, 0.0f},
    {6, "player", "tile11", 0.0f, 0.0f},
    {6, "player", "tile12", 0.0f, 0.0f},
    {6, "player", "tile13", 0.0f, 0.0f},
    {6, "player", "tile17", 0.0f, 0.0f},
    {7, "bulletA", "energysource01", kKeep, kKeep},
    {7, "bulletA", "energysource02", kKeep, kKeep},
    {7, "bulletA", "tile02", kKeep, kKeep},
    {7, "bulletA", "tile06", kKeep, kKeep},
    {7, "bulletA", "tile07", kKeep, kKeep},
    {7, "bulletA", "tile08", kKeep, kKeep},
    {7, "bulletA", "tile12", kKeep, kKeep},
    {7, "energypath02", "energypath01", kKeep, kKeep},
    {7, "tile08", "energypath04", kKeep, kKeep},
    {7, "tile08", "energypath24", kKeep, kKeep},
    {7, "tile12", "energypath21", kKeep, kKeep},
    {7, "player", "tile02", 0.01f, 0.0f},
    {7, "player", "tile06", 0.01f, 0.0f},
    {7, "player", "tile07", 0.01f, 0.0f},
    {7, "player", "tile08", 0.01f, 0.0f},
    {7, "player", "tile12", 0.01f, 0.0f},
    {8, "player", "tile01", 0.01f, 0.0f},
    {8, "player", "tile02", 0.01f, 0.0f},
    {8, "player", "tile03", 0.01f, 0.0f},
    {8, "player", "tile06", 0.01f, 0.0f},
    {8, "player", "tile07", 0.01f, 0.0f},
    {8, "player", "tile08", 0.01f, 0.0f},
    {8, "player", "tile11", 0.01f, 0.0f},
    {8, "player", "tile12", 0.01f, 0.0f},
    {9, "player", "tile01", 0.01f, 0.0f},
};

// What "player" gets against static geometry, per level index.
struct StaticEntry {
    std::uint32_t level;
    Value restitution;
    Value friction;
};

const StaticEntry kStatic[] = {
    {1, 0.0f, 0.0f},
    {10, kKeep, 0.0f},
};

struct Expected {
    bool touch = true;
    bool oneWay = false;
    Value restitution;
    Value friction;
};

void ExpectAnswer(const ContactRuleAnswer& answer, const Expected& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(answer.touch, expected.touch);
    EXPECT_EQ(answer.oneWay, expected.oneWay);
    if (!expected.touch) return;  // the caller ignores the outputs of a refusal
    EXPECT_EQ(answer.setsRestitution, expected.restitution.has_value());
    EXPECT_FLOAT_EQ(answer.restitution, expected.restitution.value_or(0.3f));
    EXPECT_EQ(answer.setsFriction, expected.friction.has_value());
    EXPECT_FLOAT_EQ(answer.friction, expected.friction.value_or(0.5f));
}

std::string Describe(std::uint32_t level, std::string_view a, std::optional<std::string_view> b) {
    return "level " + std::to_string(level) + " (\"" + std::string(a) + "\", " +
           (b ? "\"" + std::string(*b) + "\"" : std::string("none")) + ")";
}

// Every pair of every level: one-way with the pair's values; its reverse
// makes no contact and never sets the flag.
TEST(ContactRules, EveryPairIsOneWayAndItsReverseMakesNoContact) {
    for (const Pair& pair : kPairs) {
        ExpectAnswer(AskContactRule(pair.level, pair.mover, std::string_view(pair.fixed)),
                     {true, true, pair.restitution, pair.friction}, Describe(pair.level, pair.mover, pair.fixed));
        ExpectAnswer(AskContactRule(pair.level, pair.fixed, std::string_view(pair.mover)), {false, false, {}, {}},
                     Describe(pair.level, pair.fixed, pair.mover));
    }
}

// Every ordered pair of every name the tables use (and a few near misses),
// in every level index and a few beyond: only the listed pairs and their
// reverses differ from an ordinary two-way contact with 0.3 and 0.5, so no
// rule leaks into another level.
TEST(ContactRules, NothingButTheListedPairsInAnyLevel) {
    std::set<std::string> names = {"tilegears", "Player", "PLAYER", "Tile01", "tile1", "tile011", "player ",
                                   "",          "tile0",  "energyPath01", "box02"};
    for (const Pair& pair : kPairs) {
        names.insert(pair.mover);
        names.insert(pair.fixed);
    }
    const std::uint32_t levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255,
                                    std::numeric_limits<std::uint32_t>::max()};
    for (std::uint32_t level : levels) {
        for (const std::string& a : names) {
            for (const std::string& b : names) {
                Expected expected;
                for (const Pair& pair : kPairs) {
                    if (pair.level != level) continue;
                    if (a == pair.mover && b == pair.fixed) expected = {true, true, pair.restitution, pair.friction};
                    if (a == pair.fixed && b == pair.mover) expected = {false, false, {}, {}};
                }
                ExpectAnswer(AskContactRule(level, a, std::string_view(b)), expected, Describe(level, a, b));
            }
            // Static geometry: only "player" in the levels with a static entry.
            Expected expected;
            for (const StaticEntry& entry : kStatic) {
                if (entry.level == level && a == "player") expected = {true, false, entry.restitution, entry.friction};
            }
            ExpectAnswer(AskContactRule(level, a, std::nullopt), expected, Describe(level, a, std::nullopt));
        }
    }
}

// The cases worth reading on their own.
TEST(ContactRules, NamedCases) {
    struct Case {
        std::uint32_t level;
        const char* a;
        std::optional<std::string_view> b;
        Expected expected;
    };
    const Case cases[] = {
        // The intro makes every contact, two-way, with the caller's values.
        {0, "player", "tile01", {}},
        {0, "tile01", "player", {}},
        {0, "player", std::nullopt, {}},
        // Level 1: the rain stops on the start button, which it never moves.
        {1, "masterRain", "startButton", {true, true, kKeep, kKeep}},
        {1, "startButton", "masterRain", {false, false, {}, {}}},
        {1, "player", "tile01", {true, true, kKeep, 0.0f}},
        {1, "player", "tile02", {true, true, 0.0f, 0.0f}},
        {1, "player", std::nullopt, {true, false, 0.0f, 0.0f}},
        {1, "masterRain", std::nullopt, {}},
        // Level 2 keeps the caller's values on its one-way pairs.
        {2, "player", "tile01", {true, true, kKeep, kKeep}},
        {2, "tile01", "player", {false, false, {}, {}}},
        {2, "player", std::nullopt, {}},
        // Whole names only, and case counts.
        {3, "player", "tile", {true, true, 0.01f, 0.0f}},
        {3, "player", "tile07", {true, true, 0.01f, 0.0f}},
        {3, "player", "tilegears", {}},
        {3, "Player", "tile07", {}},
        {3, "player", "Tile07", {}},
        {3, "player", "tile7", {}},
        // The box and the player: ordinary in level 4, one-way in level 5.
        {4, "box01", "player", {}},
        {4, "player", "box01", {}},
        {5, "player", "box01", {true, true, 0.0f, kKeep}},
        {5, "box01", "player", {false, false, {}, {}}},
        // Roles belong to the pair: tile08 is fixed for the player, the mover
        // for the energy paths.
        {7, "player", "tile08", {true, true, 0.01f, 0.0f}},
        {7, "tile08", "player", {false, false, {}, {}}},
        {7, "tile08", "energypath04", {true, true, kKeep, kKeep}},
        {7, "energypath04", "tile08", {false, false, {}, {}}},
        {7, "energypath01", "energypath02", {false, false, {}, {}}},
        {7, "energypath02", "energypath01", {true, true, kKeep, kKeep}},
        // The level-5 path names are not level 7's.
        {7, "energyPath02", "energyPath01", {}},
        // The story room: no pairs, the player's static contact without friction.
        {10, "player", "tile01", {}},
        {10, "player", std::nullopt, {true, false, kKeep, 0.0f}},
        {10, "box01", std::nullopt, {}},
        // Beyond the last level: the default.
        {11, "player", std::nullopt, {}},
        {11, "player", "tile01", {}},
    };
    for (const Case& c : cases) ExpectAnswer(AskContactRule(c.level, c.a, c.b), c.expected, Describe(c.level, c.a, c.b));
}

}  // namespace
