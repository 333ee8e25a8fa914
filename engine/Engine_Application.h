#pragma once
// Engine::Application: the one object a run of the program is about. The
// game's factory creates it after Core start-up; the engine main then runs its
// frames until the quit message arrives and shuts it down.
//
// The program entry (main, in PAL_EntryPoint.cpp, added to executables with
// engine_add_entry_point) calls Engine::Main, which runs with the game's
// CreateApplication. Tests call Engine::Run with a factory of their own.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"

namespace Engine {

class Application : public Core::Object {
    CORE_DECLARE_CLASS_NAME(Application)
public:
    // Becomes the process's application.
    Application();
    // Abstract: only the game's own application class is ever created.
    ~Application() override = 0;

    virtual void BeginFrame();
    virtual void Update();
    virtual void EndFrame();
    // Runs once, after the last frame and before the last reference goes.
    virtual void Shutdown();

    // The application of this run (null before one is created and after it is
    // destroyed).
    static Application* GetInstance();

    // Posts the quit message; the frame under way still finishes, and the main
    // loop ends at its next message pump.
    static void Exit();
    // Posts the quit message and makes `status` the run's exit status.
    static void Exit(int status);
    // The status Run ends with after a normal run (0 unless set). Set at any
    // time during the run; Run starts it at 0.
    static void SetExitStatus(int status);
    static int GetExitStatus();
};

using ApplicationFactory = Core::SmartPointer<Application> (*)(const char* commandLine);

// The run of the program:
//   Core start-up; the math scratch boxes; the application from `factory`;
//   then, until the message pump sees the quit message (it is pumped before
//   the first frame too): BeginFrame, Update, EndFrame. Then Shutdown once,
//   the application released, the scratch boxes freed, Core shut down.
// Returns the exit status the application set (0 unless set); a run that
// SIGINT, SIGTERM or SIGHUP ended (see PAL::PumpMessages) goes through the
// same shut-down and returns 128 + the signal, saying so in one line on
// stderr; one that came while the factory was still making the application
// ends the process at once, with 128 + the signal and its line
// (PAL_StartUp.h). SIGPIPE is ignored from the start (PAL::IgnoreBrokenPipes): a
// message to a closed stderr is lost and the run goes on. So is SIGXFSZ
// (PAL::IgnoreFileSizeLimitSignal): a write past the file-size limit fails
// and its writer reports it.
// Returns 1
// without running when the factory gives no application (with an error box
// saying the application could not be created, unless the factory reported
// its own failure through ReportCreationFailure), or when the executable's directory contains a backslash (resource paths use
// backslashes as separators, so such a directory cannot be told apart).
int Run(ApplicationFactory factory, const char* commandLine);

// For a factory that cannot make its application: shows `text` in an error
// box and tells the Run under way that the failure has been reported, so that
// the user sees this one message rather than a second, vaguer one. The
// factory then returns null. Only meaningful inside a factory called by Run.
void ReportCreationFailure(const char* text);

// Run with the game's CreateApplication. The command line is not interpreted.
int Main(const char* commandLine);

}  // namespace Engine

// The game's factory: the application with a count of 1. Defined by the game.
Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine);
