#pragma once
// The game's levels by index: "Intro" 0, "level1" to "level9" 1 to 9,
// "storyroom" 10.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t kGameLevelCount = 11;
inline constexpr std::uint32_t kStoryRoomLevelIndex = 10;
inline constexpr std::array<const char*, kGameLevelCount> kGameLevelNames = {
    "Intro",  "level1", "level2", "level3", "level4", "level5",
    "level6", "level7", "level8", "level9", "storyroom"};

// The index of a level name (exact, case-sensitive); false for any other.
inline bool FindGameLevelIndex(std::string_view name, std::uint32_t& index) {
    for (std::uint32_t i = 0; i < kGameLevelCount; ++i)
        if (name == kGameLevelNames[i]) {
            index = i;
            return true;
        }
    return false;
}
