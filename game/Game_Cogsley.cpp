/*
 * Builds the game: each call makes a new MyGame over a new MyLevelFactory. The no-argument form
 * passes MyGame::Settings() and starting level index 0.
 */
#include "Game_Cogsley.h"

#include "Game_MyLevelFactory.h"

Core::SmartPointer<Kivo::LevelFactory> CreateCogsleyLevelFactory() {
    return Core::SmartPointer<Kivo::LevelFactory>(ENGINE_NEW MyLevelFactory());
}

Core::SmartPointer<MyGame> CreateCogsleyGame() { return CreateCogsleyGame(MyGame::Settings(), 0); }

Core::SmartPointer<MyGame> CreateCogsleyGame(const Engine::ApplicationSettings& settings,
                                             std::uint32_t startingLevelIndex) {
    return Core::SmartPointer<MyGame>(ENGINE_NEW MyGame(CreateCogsleyLevelFactory(), settings, startingLevelIndex));
}
