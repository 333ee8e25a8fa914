#pragma once
// The game's level factory until the levels are built: the eleven levels
// under their real names and indices, each an empty level of its own class
// (IntroClass, Level1Class to Level9Class, StoryLevel).

#include "Core_SmartPointer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"

class StandInLevelFactory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override;
    // Null for an index outside 0..10.
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override;
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override;
};

// A new, empty level of the class of level `index` (null outside 0..10),
// named after it.
Core::SmartPointer<Kivo::Level> CreateEmptyGameLevel(std::uint32_t index);
