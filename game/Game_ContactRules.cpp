/*
 * Answers, per level, how two named objects meet, from a static table of one-way pair rules and an
 * optional static-geometry rule per level, matched by exact name. AskContactRule starts from
 * ContactRuleAnswer's defaults and changes only what the matched rule sets. A name with no rule
 * gets touch true, oneWay false and no restitution or friction override.
 */
#include "Game_ContactRules.h"

#include <iterator>
#include <span>

namespace {

// An output a rule gives, or keeps the caller's value.
struct RuleValue {
    // With set false the rule leaves the caller's value alone, and value is never read.
    bool set = false;
    float value = 0.0f;
};

constexpr RuleValue kKeep{};
// Value(0.0f) is an override to zero, not a keep: set is true, so Apply writes 0 and raises the
// flag.
constexpr RuleValue Value(float value) { return {true, value}; }

// A one-way pair: `mover` is stopped by `fixed` as by an immovable wall, and
// `fixed` gets no contact from `mover`, so the mover never pushes it.
struct PairRule {
    std::string_view mover;
    std::string_view fixed;
    // These apply only when the mover is asked about; asked the other way round, the fixed side
    // gets touch false before they are read.
    RuleValue restitution;
    RuleValue friction;
};

// What an object named `name` gets against the static geometry of its layer.
struct StaticRule {
    std::string_view name;
    RuleValue restitution;
    RuleValue friction;
};

struct LevelRules {
    std::span<const PairRule> pairs;
    // A level whose staticRule is null answers static-geometry queries with the defaults.
    const StaticRule* staticRule;  // null for none
};

// Names are whole object names, compared exactly (case counts, no prefixes).
// No level holds a pair twice or a pair and its reverse.

const PairRule kLevel1[] = {
    {"masterRain", "startButton", kKeep, kKeep},
    {"masterRain", "tile01", kKeep, kKeep},
    {"masterRain", "tile02", kKeep, kKeep},
    {"player", "tile01", kKeep, Value(0.0f)},
    {"player", "tile02", Value(0.0f), Value(0.0f)},
};

const PairRule kLevel2[] = {
    {"player", "tile01", kKeep, kKeep},
    {"player", "tile02", kKeep, kKeep},
    {"player", "tile03", kKeep, kKeep},
};

const PairRule kLevel3[] = {
    {"player", "tile", Value(0.01f), Value(0.0f)},
    {"player", "tile01", Value(0.01f), Value(0.0f)},
    {"player", "tile02", Value(0.01f), Value(0.0f)},
    {"player", "tile07", Value(0.01f), Value(0.0f)},
};

const PairRule kLevel4[] = {
    {"box01", "button01", Value(0.1f), kKeep},
    {"box01", "tile12", Value(0.1f), kKeep},
    {"box01", "tile02", kKeep, kKeep},
    {"player", "button01", kKeep, kKeep},
    {"player", "tile01", Value(0.0f), Value(0.0f)},
    {"player", "tile02", Value(0.0f), Value(0.0f)},
    {"player", "tile03", Value(0.0f), Value(0.0f)},
    {"player", "tile06", Value(0.0f), Value(0.0f)},
    {"player", "tile07", Value(0.0f), Value(0.0f)},
    {"player", "tile08", Value(0.0f), Value(0.0f)},
    {"player", "tile12", Value(0.0f), Value(0.0f)},
};

const PairRule kLevel5[] = {
    {"box01", "energysource01", Value(0.0f), kKeep},
    {"box01", "tile02", kKeep, kKeep},
    {"box01", "tile04", kKeep, kKeep},
    {"player", "box01", Value(0.0f), kKeep},
    {"player", "energysource01", Value(0.0f), kKeep},
    {"player", "tile01", Value(0.0f), Value(0.0f)},
    {"player", "tile02", Value(0.0f), Value(0.0f)},
    {"player", "tile03", Value(0.0f), Value(0.0f)},
    {"player", "tile04", Value(0.0f), Value(0.0f)},
    {"player", "tile05", Value(0.0f), Value(0.0f)},
};

const PairRule kLevel6[] = {
    {"player", "tile01", Value(0.0f), Value(0.0f)}, {"player", "tile02", Value(0.0f), Value(0.0f)},
    {"player", "tile03", Value(0.0f), Value(0.0f)}, {"player", "tile06", Value(0.0f), Value(0.0f)},
    {"player", "tile07", Value(0.0f), Value(0.0f)}, {"player", "tile08", Value(0.0f), Value(0.0f)},
    {"player", "tile11", Value(0.0f), Value(0.0f)}, {"player", "tile12", Value(0.0f), Value(0.0f)},
    {"player", "tile13", Value(0.0f), Value(0.0f)}, {"player", "tile17", Value(0.0f), Value(0.0f)},
};

// Movers are not only players: here tile08 is the mover, so energypath04 asked about tile08 gets
// touch false.
const PairRule kLevel7[] = {
    {"bulletA", "energysource01", kKeep, kKeep},
    {"bulletA", "energysource02", kKeep, kKeep},
    {"bulletA", "tile02", kKeep, kKeep},
    {"bulletA", "tile06", kKeep, kKeep},
    {"bulletA", "tile07", kKeep, kKeep},
    {"bulletA", "tile08", kKeep, kKeep},
    {"bulletA", "tile12", kKeep, kKeep},
    {"energypath02", "energypath01", kKeep, kKeep},
    {"tile08", "energypath04", kKeep, kKeep},
    {"tile08", "energypath24", kKeep, kKeep},
    {"tile12", "energypath21", kKeep, kKeep},
    {"player", "tile02", Value(0.01f), Value(0.0f)},
    {"player", "tile06", Value(0.01f), Value(0.0f)},
    {"player", "tile07", Value(0.01f), Value(0.0f)},
    {"player", "tile08", Value(0.01f), Value(0.0f)},
    {"player", "tile12", Value(0.01f), Value(0.0f)},
};

const PairRule kLevel8[] = {
    {"player", "tile01", Value(0.01f), Value(0.0f)}, {"player", "tile02", Value(0.01f), Value(0.0f)},
    {"player", "tile03", Value(0.01f), Value(0.0f)}, {"player", "tile06", Value(0.01f), Value(0.0f)},
    {"player", "tile07", Value(0.01f), Value(0.0f)}, {"player", "tile08", Value(0.01f), Value(0.0f)},
    {"player", "tile11", Value(0.01f), Value(0.0f)}, {"player", "tile12", Value(0.01f), Value(0.0f)},
};

const PairRule kLevel9[] = {
    {"player", "tile01", Value(0.01f), Value(0.0f)},
};

const StaticRule kLevel1Static{"player", Value(0.0f), Value(0.0f)};
const StaticRule kStoryRoomStatic{"player", kKeep, Value(0.0f)};

// Index k - 1 holds the rules of level index k: 1 to 9 are "level1" to
// "level9", 10 is "storyroom", which has no pairs.
const LevelRules kLevels[] = {
    {kLevel1, &kLevel1Static}, {kLevel2, nullptr}, {kLevel3, nullptr}, {kLevel4, nullptr},
    {kLevel5, nullptr},        {kLevel6, nullptr}, {kLevel7, nullptr}, {kLevel8, nullptr},
    {kLevel9, nullptr},        {{}, &kStoryRoomStatic},
};

// Copies each set output into the answer and raises its flag; an unset one leaves the default
// (restitution 0.3, friction 0.5) with its flag false.
void Apply(const RuleValue& restitution, const RuleValue& friction, ContactRuleAnswer& answer) {
    if (restitution.set) {
        answer.setsRestitution = true;
        answer.restitution = restitution.value;
    }
    if (friction.set) {
        answer.setsFriction = true;
        answer.friction = friction.value;
    }
}

}  // namespace

ContactRuleAnswer AskContactRule(std::uint32_t levelIndex, std::string_view a, std::optional<std::string_view> b) {
    ContactRuleAnswer answer;
    // kLevels has ten entries, so only indices 1 to 10 are looked up; 0 and 11 upward return touch
    // true with nothing set.
    if (levelIndex < 1 || levelIndex > std::size(kLevels)) return answer;  // the intro and anything unknown
    const LevelRules& rules = kLevels[levelIndex - 1];

    // With no other object only the level's static rule can apply, and only to the object it
    // names; pair rules are not consulted. In level 1, player gets restitution 0 and friction 0
    // set; any other name gets the defaults.
    if (!b) {
        if (rules.staticRule && a == rules.staticRule->name)
            Apply(rules.staticRule->restitution, rules.staticRule->friction, answer);
        return answer;
    }
    // The reverse check runs first: a is the fixed side and b its mover, so the answer is touch
    // false with nothing else set. In level 1, a startButton and b masterRain gives touch false.
    for (const PairRule& pair : rules.pairs) {
        if (pair.fixed == a && pair.mover == *b) {
            answer.touch = false;  // the fixed object is never moved by its mover
            return answer;
        }
    }
    // Then the forward check, where a is the mover: the rule's values are applied and the contact
    // is marked one-way. The first match wins, which is enough since no level repeats a pair. In
    // level 4, a box01 and b button01 sets restitution 0.1, keeps friction and sets oneWay.
    for (const PairRule& pair : rules.pairs) {
        if (pair.mover == a && pair.fixed == *b) {
            Apply(pair.restitution, pair.friction, answer);
            answer.oneWay = true;
            return answer;
        }
    }
    // A pair found in neither direction keeps the defaults: touch true, oneWay false.
    return answer;
}
