#pragma once
// The game's eleven levels as empty levels, for the tests' and the fuzz
// harnesses' own level factories: each of its own class (IntroClass,
// Level1Class to Level9Class, StoryLevel) under its real name and index,
// without layers or objects. Compile EmptyGameLevels.cpp into the executable.

#include "Core_SmartPointer.h"
#include "Kivo_Level.h"

#include <cstdint>

// A new, empty level of the class of level `index` (null outside 0..10),
// named after it.
Core::SmartPointer<Kivo::Level> CreateEmptyGameLevel(std::uint32_t index);
