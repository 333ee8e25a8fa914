// The program `cogsley`: the engine's entry makes the game here. Not part of
// the game module, so that executables linking the module may define their
// own CreateApplication.

#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Kivo_TestMode.h"

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    // ENGINE_TEST_MODE naming a settings file runs the game deterministically;
    // bad settings end the program before a window opens.
    if (!Kivo::TestMode::ConfigureFromEnvironment()) return nullptr;
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
