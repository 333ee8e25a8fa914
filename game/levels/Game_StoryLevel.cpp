#include "Game_StoryLevel.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(StoryLevel, "StoryLevel")

StoryLevel::StoryLevel() = default;
