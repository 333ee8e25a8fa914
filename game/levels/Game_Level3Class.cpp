/*
 * Level 3's only per-frame work is the fall test below y -850.
 */
#include "Game_Level3Class.h"

#include "Game_LevelSteps.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level3Class, "Level3Class")

Level3Class::Level3Class() = default;

void Level3Class::Update(float) { LevelSteps::RestartWhenPlayerBelow(kFallLimitY); }
