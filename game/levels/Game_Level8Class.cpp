/*
 * Writes the tile wiring at the start and again in each restart frame, then runs the fall test
 * every frame.
 */
#include "Game_Level8Class.h"

#include "Game_LevelSteps.h"
#include "Game_MyGame.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level8Class, "Level8Class")

Level8Class::Level8Class() = default;

void Level8Class::OnStart() { WriteTileWiring(kWiring); }

void Level8Class::Update(float) {
    if (IsRestartFrame()) WriteTileWiring(kWiring);
    LevelSteps::RestartWhenPlayerBelow(kFallLimitY);
}
