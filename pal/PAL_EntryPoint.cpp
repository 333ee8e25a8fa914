// The program entry. Not part of any library: executables that want it add it
// with engine_add_entry_point and define CreateApplication.

#include "Engine_Application.h"
#include "PAL_Process.h"

#include <string>

namespace Engine {

int Main(const char* commandLine) { return Run(&CreateApplication, commandLine); }

}  // namespace Engine

int main(int argc, char** argv) {
    // A standard stream the process was started without must not be handed
    // to the next file opened (the X connection, a log).
    PAL::HoldClosedStandardStreams();
    // The arguments are handed on as one command line, which nothing reads.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // The process ends with the status the application set
    // (Engine::Application::SetExitStatus), 0 by default.
    return Engine::Main(commandLine.c_str());
}
