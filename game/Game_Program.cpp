// The program `cogsley`: the engine's entry makes the game here. Not part of
// the game module, so that executables linking the module may define their
// own CreateApplication.

#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Game_ResourceCheck.h"
#include "Kivo_TestMode.h"
#include "PAL_Process.h"

#include <string>

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    // A test run never waits for a click, not even on the message below.
    Kivo::TestMode::RouteMessagesFromEnvironment();
    // The resources beside the executable, before anything is built: without
    // them the game would start with placeholder pictures and no floors.
    const std::string missing = DescribeMissingGameResources(
        std::string(PAL::GetExecutableDirectory()) + "/Resources", GameContent::GameContentTables());
    if (!missing.empty()) {
        Engine::ReportCreationFailure(missing.c_str());
        return nullptr;
    }
    // ENGINE_TEST_MODE naming a settings file runs the game deterministically;
    // bad settings end the program before a window opens.
    if (!Kivo::TestMode::ConfigureFromEnvironment()) return nullptr;
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
