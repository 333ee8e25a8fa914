// The engine main with test applications. The core start-up and the math
// scratch boxes are wrapped at link time (see tests/pal/CMakeLists.txt) so that
// their calls land in the same log as the application's.

#include "Core_Startup.h"
#include "Engine_Application.h"
#include "Math_BoundingBox.h"
#include "PAL_MessageBox.h"
#include "PAL_MessagePump.h"
#include "PAL_Process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// One ordered log shared by the wrapped start-up functions and the test application, so each test
// can compare the full sequence of calls.
std::vector<std::string> g_log;
}  // namespace

extern "C" {
// With the linker's --wrap, calls to these symbols go to the __wrap_ functions, and the __real_
// names reach the originals; the mangled names must match the real symbols exactly.
void __real__ZN4Math20InitializeBoxScratchEv();
void __real__ZN4Math18ShutdownBoxScratchEv();
void __real__ZN4Core7StartupERNS_13StartupRecordE(Core::StartupRecord&);
void __real__ZN4Core8ShutdownERNS_13StartupRecordE(Core::StartupRecord&);

// Each wrapper logs before it calls the original, so the log follows the order in which the
// functions are entered.
void __wrap__ZN4Math20InitializeBoxScratchEv() {
    g_log.push_back("scratch up");
    __real__ZN4Math20InitializeBoxScratchEv();
}
void __wrap__ZN4Math18ShutdownBoxScratchEv() {
    g_log.push_back("scratch freed");
    __real__ZN4Math18ShutdownBoxScratchEv();
}
void __wrap__ZN4Core7StartupERNS_13StartupRecordE(Core::StartupRecord& record) {
    g_log.push_back("core up");
    __real__ZN4Core7StartupERNS_13StartupRecordE(record);
}
void __wrap__ZN4Core8ShutdownERNS_13StartupRecordE(Core::StartupRecord& record) {
    g_log.push_back("core down");
    __real__ZN4Core8ShutdownERNS_13StartupRecordE(record);
}
}

namespace {

int g_exitAtUpdate = 0;  // frame whose Update calls Exit; 0 for none
int g_exitStatus = -1;   // the status that Exit sets; -1 for plain Exit
std::string g_commandLine;
// Stays -1 when no frame runs.
int g_countAtFirstFrame = -1;
int g_boxes = 0;

class LoopApp : public Engine::Application {
public:
    // Merging two boxes uses the scratch boxes, and the startup count shows whether the core is
    // still up when the application is destroyed.
    ~LoopApp() override {
        // Destroyed while the core and the scratch boxes are still up.
        Math::BoundingBox a, b;
        Math::MergeBoundingBoxes(a, b, 1.0f);
        g_log.push_back(Core::GetStartupCount() == 1 ? "destroyed" : "destroyed after core shut-down");
    }
    const char* GetClassName() const override { return "LoopApp"; }
    std::uint32_t GetSize() const override { return sizeof(LoopApp); }

    void BeginFrame() override {
        ++frame_;
        // The reference count on the first frame shows who holds the application while frames run.
        if (frame_ == 1) g_countAtFirstFrame = GetRefCount();
        Log("begin");
        EXPECT_EQ(GetInstance(), this);
    }
    void Update() override {
        Log("update");
        // Exit is called from Update, and the frame still runs EndFrame before the loop stops.
        if (frame_ == g_exitAtUpdate) {
            if (g_exitStatus >= 0)
                Exit(g_exitStatus);
            else
                Exit();
        }
    }
    void EndFrame() override { Log("end"); }
    void Shutdown() override { g_log.push_back("shutdown"); }

private:
    void Log(const char* step) { g_log.push_back(std::string(step) + " " + std::to_string(frame_)); }
    int frame_ = 0;
};

// Run hands the factory an empty string when it was given nullptr, as the second test expects.
Core::SmartPointer<Engine::Application> MakeLoopApp(const char* commandLine) {
    g_log.push_back("factory");
    g_commandLine = commandLine;
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW LoopApp());
}

// A null application makes Run return 1 after one Error box, without running any frame or
// Shutdown.
Core::SmartPointer<Engine::Application> MakeNothing(const char*) {
    g_log.push_back("factory");
    return nullptr;
}

// After this report the engine shows no box of its own, so only one box appears.
Core::SmartPointer<Engine::Application> MakeNothingAndSayWhy(const char*) {
    g_log.push_back("factory");
    Engine::ReportCreationFailure("The resources are missing.");
    return nullptr;
}

int CountingHandler(const char* caption, const char*, int, int) {
    ++g_boxes;
    g_log.push_back(std::string("box ") + caption);
    return PAL::MessageBoxOK;
}

class ApplicationTest : public ::testing::Test {
protected:
    // The handler is installed before anything can show a box, and the shared globals are reset so
    // that each test starts the same way.
    void SetUp() override {
        previousHandler_ = PAL::SetMessageBoxHandler(&CountingHandler);
        PAL::InitializeEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        g_log.clear();
        g_exitAtUpdate = 0;
        g_exitStatus = -1;
        g_countAtFirstFrame = -1;
        g_boxes = 0;
    }
    // After every run, no application instance may remain and the core startup count must be back
    // to 0.
    void TearDown() override {
        PAL::SetMessageBoxHandler(previousHandler_);
        PAL::SetExecutableDirectoryForTesting(nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_EQ(Engine::Application::GetInstance(), nullptr);
        EXPECT_EQ(Core::GetStartupCount(), 0);
    }
    PAL::MessageBoxHandler previousHandler_ = nullptr;
};

TEST_F(ApplicationTest, QuitBeforeTheFirstFrameRunsNoFrameButShutsDownInFull) {
    PAL::PostQuit();
    // A quit queued before Run stops the loop before the first frame, but shutdown still runs in
    // full in the reverse order of start-up.
    EXPECT_EQ(Engine::Run(&MakeLoopApp, "-ignored"), 0);
    const std::vector<std::string> expected = {"core up",  "scratch up", "factory",      "shutdown",
                                               "destroyed", "scratch freed", "core down"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(g_commandLine, "-ignored");
}

TEST_F(ApplicationTest, ExitDuringUpdateFinishesThatFrame) {
    g_exitAtUpdate = 2;
    EXPECT_EQ(Engine::Run(&MakeLoopApp, nullptr), 0);
    const std::vector<std::string> expected = {
        "core up", "scratch up", "factory",  "begin 1",   "update 1",      "end 1",    "begin 2",
        "update 2", "end 2",     "shutdown", "destroyed", "scratch freed", "core down"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(g_commandLine, "");
    // The engine holds the only reference while the frames run.
    EXPECT_EQ(g_countAtFirstFrame, 1);
}

// The status the application sets is what the run returns; the next run
// starts again from 0.
TEST_F(ApplicationTest, ExitStatusIsWhatTheRunReturns) {
    struct Case {
        int status;
        int expected;
    };
    // -1 means a plain Exit(), which returns 0; a status of 0 passed to Exit also returns 0.
    for (const Case c : {Case{3, 3}, Case{-1, 0}, Case{7, 7}, Case{0, 0}}) {
        SCOPED_TRACE(c.status);
        g_exitAtUpdate = 1;
        g_exitStatus = c.status;
        EXPECT_EQ(Engine::Run(&MakeLoopApp, ""), c.expected);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Set without Exit, before the quit arrives by other means.
    g_exitAtUpdate = 0;
    g_exitStatus = -1;
    // A status set before Run is discarded, because Run starts again from 0.
    Engine::Application::SetExitStatus(5);
    PAL::PostQuit();
    EXPECT_EQ(Engine::Run(&MakeLoopApp, ""), 0);  // Run starts from 0
}

TEST_F(ApplicationTest, MessagesQueuedBeforeTheQuitAreHandledFirst) {
    SDL_Event user = {};
    user.type = SDL_USEREVENT;
    // This event is queued ahead of the quit that Exit posts in frame 1, and the loop must still
    // stop after frame 1.
    SDL_PushEvent(&user);
    g_exitAtUpdate = 1;
    EXPECT_EQ(Engine::Run(&MakeLoopApp, ""), 0);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "end 1"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "begin 2"), 0);
}

TEST_F(ApplicationTest, NoApplicationFailsWithoutAFrame) {
    EXPECT_EQ(Engine::Run(&MakeNothing, ""), 1);
    const std::vector<std::string> expected = {"core up", "scratch up", "factory", "box Error", "scratch freed",
                                               "core down"};
    EXPECT_EQ(g_log, expected);
    // A null factory also fails with 1.
    EXPECT_EQ(Engine::Run(nullptr, ""), 1);
}

// A factory that has said why it failed is the only message; the next run
// without such a report gets the engine's own box again.
TEST_F(ApplicationTest, FactoryThatReportsItsFailureIsTheOnlyMessage) {
    EXPECT_EQ(Engine::Run(&MakeNothingAndSayWhy, ""), 1);
    const std::vector<std::string> expected = {"core up", "scratch up", "factory", "box Error", "scratch freed",
                                               "core down"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(g_boxes, 1);
    g_log.clear();
    g_boxes = 0;
    EXPECT_EQ(Engine::Run(&MakeNothing, ""), 1);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_log, expected);
}

TEST_F(ApplicationTest, BackslashInTheExecutableDirectoryStopsTheStart) {
    // A backslash in the executable directory stops Run before the core starts, so the Error box
    // is the only thing logged.
    PAL::SetExecutableDirectoryForTesting("/home/me/odd\\name");
    EXPECT_EQ(Engine::Run(&MakeLoopApp, ""), 1);
    const std::vector<std::string> expected = {"box Error"};
    EXPECT_EQ(g_log, expected);
}

}  // namespace
