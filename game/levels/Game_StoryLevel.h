#pragma once
// StoryLevel: the level class of the story room between levels. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class StoryLevel : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(StoryLevel)
public:
    StoryLevel();
};
