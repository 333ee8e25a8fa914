#pragma once
// The one function that makes the game: what the program's CreateApplication
// calls, and what other programs (a playthrough runner) and tests call to run
// the same game.

#include "Core_SmartPointer.h"
#include "Engine_RenderingApplication.h"
#include "Game_MyGame.h"
#include "Kivo_LevelFactory.h"

#include <cstdint>

// The game's level factory.
Core::SmartPointer<Kivo::LevelFactory> CreateCogsleyLevelFactory();

// MyGame over the game's level factory with its settings, starting with the
// intro (level 0).
Core::SmartPointer<MyGame> CreateCogsleyGame();
// The same with other settings or another starting level.
Core::SmartPointer<MyGame> CreateCogsleyGame(const Engine::ApplicationSettings& settings,
                                             std::uint32_t startingLevelIndex);
