#include "Engine_Application.h"

#include "Core_Startup.h"
#include "Math_BoundingBox.h"
#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "PAL_Process.h"
#include "PAL_StartUp.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Engine {

namespace {
Application* g_instance = nullptr;
int g_exitStatus = 0;  // what Run returns after a normal run
bool g_creationFailureReported = false;  // the factory has shown its own message
}  // namespace

CORE_IMPLEMENT_CLASS_NAME(Engine::Application, "Engine::Application")

Application::Application() { g_instance = this; }

Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}

void Application::BeginFrame() {}
void Application::Update() {}
void Application::EndFrame() {}
void Application::Shutdown() {}

Application* Application::GetInstance() { return g_instance; }

void Application::Exit() { PAL::PostQuit(); }

void Application::Exit(int status) {
    SetExitStatus(status);
    PAL::PostQuit();
}

void Application::SetExitStatus(int status) { g_exitStatus = status; }

int Application::GetExitStatus() { return g_exitStatus; }

void ReportCreationFailure(const char* text) {
    PAL::ShowMessageBox("Error", text ? text : "", PAL::MessageBoxIconError, 0);
    g_creationFailureReported = true;
}

int Run(ApplicationFactory factory, const char* commandLine) {
    // A closed stderr (the reader of a pipe gone) must not end the run at its
    // next message: the message is lost, the run goes on.
    PAL::IgnoreBrokenPipes();
    // Nor must a file-size limit end it mid-write: the write fails and its
    // writer says so (a frame log cut mid-line, a wave file left unfinished
    // otherwise).
    PAL::IgnoreFileSizeLimitSignal();
    const char* directory = PAL::GetExecutableDirectory();
    if (std::strchr(directory, '\\')) {
        const std::string text = std::string("The program cannot run from a folder whose path contains a "
                                             "backslash:\n") + directory;
        PAL::ShowMessageBox("Error", text.c_str(), PAL::MessageBoxIconError, 0);
        return 1;
    }

    g_exitStatus = 0;
    g_creationFailureReported = false;
    Core::StartupRecord startup;
    Core::Startup(startup);
    Math::InitializeBoxScratch();

    int result = 1;
    {
        // Until the first frame a quit signal ends the process at once: there
        // is nothing yet to shut down, and the start may be waiting anywhere.
        PAL::BeginStartUp();
        Core::SmartPointer<Application> application = factory ? factory(commandLine ? commandLine : "") : nullptr;
        PAL::EndStartUp();
        if (application) {
            while (PAL::PumpMessages()) {
                application->BeginFrame();
                application->Update();
                application->EndFrame();
            }
            application->Shutdown();
            result = g_exitStatus;
            // Ended by a signal: the shell's convention, 128 + the signal.
            if (const int signal = PAL::TakeQuitSignal()) {
                result = 128 + signal;
                std::fprintf(stderr, "Ended by %s: shut down, exit status %d.\n", PAL::QuitSignalName(signal), result);
            }
        } else if (!g_creationFailureReported) {
            PAL::ShowMessageBox("Error", "The application could not be created.", PAL::MessageBoxIconError, 0);
        }
        application = nullptr;
    }

    Math::ShutdownBoxScratch();
    Core::Shutdown(startup);
    return result;
}

}  // namespace Engine
