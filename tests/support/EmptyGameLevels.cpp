/*
 * Builds an empty level of the class that belongs to a given index. A table holds one factory per
 * level class in index order; the new object goes into a counted pointer and is named from
 * kGameLevelNames at the same index.
 */
#include "EmptyGameLevels.h"

#include "Game_IntroClass.h"
#include "Game_Level1Class.h"
#include "Game_Level2Class.h"
#include "Game_Level3Class.h"
#include "Game_Level4Class.h"
#include "Game_Level5Class.h"
#include "Game_Level6Class.h"
#include "Game_Level7Class.h"
#include "Game_Level8Class.h"
#include "Game_Level9Class.h"
#include "Game_LevelNames.h"
#include "Game_StoryLevel.h"

namespace {

template <typename L>
Kivo::Level* Make() {
    return ENGINE_NEW L();
}

using LevelMaker = Kivo::Level* (*)();
// The order must match the level indices and kGameLevelNames. A shorter list would leave null
// entries, which would crash when called.
constexpr LevelMaker kLevelMakers[kGameLevelCount] = {
    &Make<IntroClass>,  &Make<Level1Class>, &Make<Level2Class>, &Make<Level3Class>,
    &Make<Level4Class>, &Make<Level5Class>, &Make<Level6Class>, &Make<Level7Class>,
    &Make<Level8Class>, &Make<Level9Class>, &Make<StoryLevel>};

}  // namespace

Core::SmartPointer<Kivo::Level> CreateEmptyGameLevel(std::uint32_t index) {
    // Indices of kGameLevelCount and above return null before the table is read.
    if (index >= kGameLevelCount) return nullptr;
    Core::SmartPointer<Kivo::Level> level(kLevelMakers[index]());
    level->SetName(kGameLevelNames[index]);
    return level;
}
