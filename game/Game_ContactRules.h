#pragma once
// The per-level contact rules: which touching objects make a physical contact,
// and with what restitution, friction and one-way flag.

#include <cstdint>
#include <optional>
#include <string_view>

struct ContactRuleAnswer {
    bool touch = true;
    bool oneWay = false;
    bool setsRestitution = false;
    float restitution = 0.3f;
    bool setsFriction = false;
    float friction = 0.5f;
};

// levelIndex: the current level index; a: the first object's name; b: the
// other object's name, or nullopt for static geometry.
ContactRuleAnswer AskContactRule(std::uint32_t levelIndex, std::string_view a, std::optional<std::string_view> b);
