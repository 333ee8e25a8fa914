// Engine::RenderingApplication: the frame-rate limiter on a fake clock, the
// full-screen forwarding and the order of destruction with recording parts,
// and a real run on the OpenGL renderer under Xvfb.

#include "Engine_RenderingApplication.h"

#include "OGLTestSupport.h"
#include "RecordingRenderer.h"

#include "Core_Clock.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

// Each logging destructor, hook and override appends its name here, so tests can compare order and
// counts.
std::vector<std::string> g_log;
// Milliseconds. The fixture installs FakeClock, so the application sees time move only when a test
// or Idle changes this value.
double g_now = 0.0;
double FakeClock() { return g_now; }

class LoggingRenderer : public RendererTest::RecordingRenderer {
public:
    explicit LoggingRenderer(const Renderer::DisplaySettings& settings) : RecordingRenderer(settings) {}
    ~LoggingRenderer() override { g_log.push_back("renderer"); }
    // Logs before presenting, so "present" appears ahead of any idling the limiter does
    // afterwards.
    void Present() override {
        g_log.push_back("present");
        RecordingRenderer::Present();
    }
};

class LoggingMouse : public Input::MouseImp {
public:
    LoggingMouse() : MouseImp(Input::InputMode::Remote) {}
    ~LoggingMouse() override { g_log.push_back("mouse"); }
};

class LoggingKeyboard : public Input::KeyboardImp {
public:
    LoggingKeyboard() : KeyboardImp(Input::InputMode::Remote) {}
    ~LoggingKeyboard() override { g_log.push_back("keyboard"); }
};

// Builds parts that log their destruction. The renderer factory also sets the new renderer as the
// single one, which the application test checks with GetRenderer.
Engine::RenderingParts RecordingParts() {
    Engine::RenderingParts parts;
    parts.createMouse = [] { return SmartPointer<Input::Mouse>(ENGINE_NEW LoggingMouse()); };
    parts.createKeyboard = [] { return SmartPointer<Input::Keyboard>(ENGINE_NEW LoggingKeyboard()); };
    parts.createRenderer = [](const Renderer::DisplaySettings& settings) {
        SmartPointer<Renderer::IRenderer> renderer(ENGINE_NEW LoggingRenderer(settings));
        Renderer::SetRenderer(renderer.Get());
        return renderer;
    };
    return parts;
}

// Each limiter step takes a millisecond of the fake clock.
class TestApplication : public Engine::RenderingApplication {
public:
    explicit TestApplication(const Engine::ApplicationSettings& settings,
                             const Engine::RenderingParts& parts = RecordingParts())
        : RenderingApplication(settings, parts) {
        // Logging from the window's destroy callback lets the teardown order include the window.
        GetWindow().SetDestroyCallback([](PAL::Window*) { g_log.push_back("window"); });
    }
    // Each limiter wait step moves the fake clock forward 1 ms, so a wait ends after a countable
    // number of steps.
    void Idle() override {
        g_log.push_back("idle");
        g_now += 1.0;
    }
    // Assumes the parts produced a LoggingRenderer, which RecordingParts does.
    LoggingRenderer& Recording() { return static_cast<LoggingRenderer&>(*GetRenderer()); }
};

// The game's settings.
Engine::ApplicationSettings GameSettings() { return {1280, 768, 85, 0, true, true}; }

// Sets or unsets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Saves any earlier value so the destructor can restore it. A null value unsets the variable.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class RenderingApplicationTest : public ::testing::Test {
protected:
    // previousClock_ is read before the fake clock is installed. windowed_ forces a window for
    // every test unless a test overrides it in an inner scope.
    RenderingApplicationTest() : previousClock_(Core::GetClockFunction()), windowed_("ENGINE_FORCE_WINDOWED", "1") {
        Core::SetClockFunction(&FakeClock);
        g_now = 1000.0;
        g_log.clear();
    }
    // Puts the saved clock back. windowed_ is destroyed after this body runs, which restores the
    // environment.
    ~RenderingApplicationTest() override { Core::SetClockFunction(previousClock_); }

    int Count(const char* entry) const { return static_cast<int>(std::count(g_log.begin(), g_log.end(), entry)); }

    Core::ClockFunction previousClock_;
    ScopedEnvironment windowed_;
};

TEST_F(RenderingApplicationTest, ALockedFrameIsPresentedThenWaitsOutTheTargetTime) {
    TestApplication app(GameSettings());
    app.SetDesiredFrameRate(60.0);
    app.LockFrameRate(true);
    EXPECT_DOUBLE_EQ(app.GetTargetFrameTime(), 1000.0 / 60.0);

    // The frame takes 5 ms. Waiting in 1 ms steps until at least 16.67 ms have passed ends at 17
    // ms.
    app.BeginFrame();
    g_now += 5.0;
    g_log.clear();
    app.EndFrame();
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.front(), "present");
    EXPECT_EQ(Count("present"), 1);
    EXPECT_EQ(Count("idle"), 12);  // 5 ms -> 17 ms, the first whole step past 16.67
    // A 17 ms frame gives 1000 / 17 ≈ 58.8, which is under the target of 60.
    EXPECT_DOUBLE_EQ(app.GetCurrentFrameRate(), 1000.0 / 17.0);
    EXPECT_LE(app.GetCurrentFrameRate(), 60.0);

    // A frame that already took longer does not wait.
    app.BeginFrame();
    // 25 ms is already past 16.67 ms, so there is no wait, and the rate is 1000 / 25 = 40.
    g_now += 25.0;
    g_log.clear();
    app.EndFrame();
    EXPECT_EQ(Count("idle"), 0);
    EXPECT_DOUBLE_EQ(app.GetCurrentFrameRate(), 40.0);
}

TEST_F(RenderingApplicationTest, AnUnlockedFrameNeverWaitsAndAnInstantFrameKeepsTheLastRate) {
    TestApplication app(GameSettings());
    EXPECT_FALSE(app.IsFrameRateLocked());
    // The defaults are: unlocked, a desired rate of 1000, and no measured rate yet.
    EXPECT_EQ(app.GetDesiredFrameRate(), 1000.0);
    EXPECT_EQ(app.GetCurrentFrameRate(), 0.0);
    app.SetDesiredFrameRate(60.0);

    app.BeginFrame();
    g_now += 5.0;
    app.EndFrame();
    EXPECT_EQ(Count("idle"), 0);
    // 1000 / 5 ms = 200. There is no idling while the rate is unlocked, even though a target is
    // set.
    EXPECT_DOUBLE_EQ(app.GetCurrentFrameRate(), 200.0);

    app.BeginFrame();
    app.EndFrame();  // no time passed: no rate can be measured
    EXPECT_DOUBLE_EQ(app.GetCurrentFrameRate(), 200.0);
    // The instant frame was still presented.
    EXPECT_EQ(app.Recording().presents, 2);
}

TEST_F(RenderingApplicationTest, OnlyPositiveFiniteFrameRatesAreTaken) {
    TestApplication app(GameSettings());
    app.SetDesiredFrameRate(60.0);
    // Each bad value must leave the last good rate, 60, and its 16.67 ms target in place. NaN and
    // -0.0 are in the list because comparisons with them behave unlike those with ordinary
    // numbers.
    for (double bad : {0.0, -0.0, -60.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        app.SetDesiredFrameRate(bad);
        EXPECT_EQ(app.GetDesiredFrameRate(), 60.0);
        EXPECT_DOUBLE_EQ(app.GetTargetFrameTime(), 1000.0 / 60.0);
    }
    app.SetDesiredFrameRate(250.0);
    // 1000 / 250 = 4 ms.
    EXPECT_DOUBLE_EQ(app.GetTargetFrameTime(), 4.0);

    // With a rate of 0 ignored, a locked frame still ends.
    app.SetDesiredFrameRate(0.0);
    app.LockFrameRate(true);
    app.BeginFrame();
    app.EndFrame();
    // The kept rate of 250 gives a 4 ms target, which four 1 ms idle steps reach, so the measured
    // rate is 1000 / 4 = 250.
    EXPECT_EQ(Count("idle"), 4);
    EXPECT_DOUBLE_EQ(app.GetCurrentFrameRate(), 250.0);
}

TEST_F(RenderingApplicationTest, FullScreenAndVerticalSyncAreForwardedOnlyWhenTheyChangeSomething) {
    TestApplication app(GameSettings());
    LoggingRenderer& renderer = app.Recording();
    // The fixture's environment variable forces a window, so the game's full-screen request was
    // not applied.
    EXPECT_FALSE(app.IsFullScreen());  // forced windowed
    // Asking for the state that is already in effect does not reach the renderer.
    app.ToggleFullScreen(false);
    EXPECT_EQ(renderer.CountCalls("ToggleFullScreen"), 0);
    app.ToggleFullScreen(true);
    EXPECT_EQ(renderer.CountCalls("ToggleFullScreen"), 1);
    EXPECT_TRUE(app.IsFullScreen());
    app.ToggleFullScreen(true);
    EXPECT_EQ(renderer.CountCalls("ToggleFullScreen"), 1);
    // Auto toggling always flips the state and always forwards the call.
    app.AutoToggleFullScreen();
    EXPECT_EQ(renderer.CountCalls("ToggleFullScreen"), 2);
    EXPECT_FALSE(app.IsFullScreen());
    app.AutoToggleFullScreen();
    EXPECT_EQ(renderer.CountCalls("ToggleFullScreen"), 3);
    EXPECT_TRUE(app.IsFullScreen());

    EXPECT_TRUE(app.IsVSync());
    app.SetVSync(false);
    EXPECT_FALSE(app.IsVSync());
    // The recording renderer logs call arguments as text.
    EXPECT_EQ(renderer.CallsNamed("EnableVSync").at(0).args, "false");
}

TEST_F(RenderingApplicationTest, BuildsItsPartsFromTheSettingsAndTearsThemDownInOrder) {
    {
        // Like GameSettings, but with 4 in the field that is read back as multisampleCount.
        TestApplication app({1280, 768, 85, 4, true, true});
        EXPECT_EQ(Engine::RenderingApplication::GetInstance(), &app);
        EXPECT_EQ(Engine::Application::GetInstance(), &app);
        EXPECT_EQ(Renderer::GetRenderer().Get(), app.GetRenderer().Get());
        EXPECT_TRUE(app.GetKeyboard());
        EXPECT_TRUE(app.GetMouse());
        ASSERT_NE(app.GetFontCache(), nullptr);
        EXPECT_EQ(Engine::GetCurrentFontCache(), app.GetFontCache());
        EXPECT_EQ(app.GetBaseDirectory(), "");

        const Renderer::DisplaySettings s = app.GetRenderer()->GetDisplaySettings();
        EXPECT_EQ(s.width, 1280);
        EXPECT_EQ(s.height, 768);
        EXPECT_EQ(s.refreshRate, 85);
        EXPECT_EQ(s.multisampleCount, 4);
        // Depth and stencil sizes are not part of the application settings; the application
        // supplies 24 and 8 itself.
        EXPECT_EQ(s.depthBits, 24);
        EXPECT_EQ(s.stencilBits, 8);
        // The colour depth follows the desktop's current display mode.
        EXPECT_EQ(s.colorBits, Renderer::DisplayModes::GetCurrentDisplayMode().bitsPerPixel);
        EXPECT_FALSE(s.fullScreen);
        EXPECT_TRUE(s.verticalSync);
        EXPECT_EQ(s.window, &app.GetWindow());

        PAL::Window& window = app.GetWindow();
        int width = 0, height = 0;
        window.GetClientSize(&width, &height);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 768);
        EXPECT_TRUE(window.IsVisible());
        EXPECT_TRUE(window.IsDecorated());
        EXPECT_FALSE(window.IsResizable());
        EXPECT_FALSE(window.HasMaximizeBox());
        // Cleared so the log holds only what the teardown writes.
        g_log.clear();
    }
    // The renderer, which was given a pointer to the window, is destroyed first. Then come the
    // keyboard and the mouse, and the window goes last.
    EXPECT_EQ(g_log, (std::vector<std::string>{"renderer", "keyboard", "mouse", "window"}));
    // Teardown also clears the application instance, the font cache and the single renderer.
    EXPECT_EQ(Engine::RenderingApplication::GetInstance(), nullptr);
    EXPECT_EQ(Engine::GetCurrentFontCache(), nullptr);
    EXPECT_FALSE(Renderer::GetRenderer());
}

TEST_F(RenderingApplicationTest, EnvironmentValuesThatForceAWindow) {
    const struct {
        const char* value;
        bool forced;
    } table[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    // Unset, empty and "0" do not force a window; the other values in the table do.
    for (const auto& row : table) {
        // Each row's scope restores the fixture's forced value when it ends.
        ScopedEnvironment environment("ENGINE_FORCE_WINDOWED", row.value);
        EXPECT_EQ(Engine::IsWindowedForced(), row.forced) << (row.value ? row.value : "(unset)");
    }
}

TEST_F(RenderingApplicationTest, FullScreenThatTheDisplayCannotGiveEndsInANormalWindow) {
    // Lifts the fixture's forced window so that full screen is really attempted.
    ScopedEnvironment allowed("ENGINE_FORCE_WINDOWED", nullptr);
    Core::SetClockFunction(previousClock_);
    // A display without modes, under the real renderer.
    Renderer::AdapterHandle adapter(
        std::make_unique<RendererTest::FakeDisplay>(std::make_shared<RendererTest::FakeDisplayLog>()));
    // createRenderer is left unset, so the application makes its own renderer over the display
    // that `adapter` holds.
    Engine::RenderingParts parts;
    parts.createMouse = [] { return SmartPointer<Input::Mouse>(ENGINE_NEW LoggingMouse()); };
    parts.createKeyboard = [] { return SmartPointer<Input::Keyboard>(ENGINE_NEW LoggingKeyboard()); };
    TestApplication app(GameSettings(), parts);
    EXPECT_FALSE(app.IsFullScreen());
    EXPECT_TRUE(app.GetWindow().IsDecorated());
    EXPECT_FALSE(app.GetRenderer()->GetDisplaySettings().fullScreen);
    EXPECT_TRUE(app.IsVSync());  // kept, even where the driver cannot sync
}

// A real run: the game's settings with the window forced, the OpenGL
// renderer, and the window's close button ending the main loop.
class ClosingApplication : public Engine::RenderingApplication {
public:
    // These are static so their values outlive the application, which Engine::Run creates and
    // destroys.
    static int frames;
    static int clientWidth;
    static int clientHeight;
    static bool fullScreen;

    ClosingApplication() : RenderingApplication(GameSettings()) {
        SetDesiredFrameRate(60.0);
        LockFrameRate(true);
    }
    void Update() override {
        GetRenderer()->ClearColor({0.2f, 0.4f, 0.6f, 1.0f});
        // On the third frame, records the window size and the full-screen flag, then posts a close
        // event for this window, which ends the main loop.
        if (++frames == 3) {
            SDL_GetWindowSize(GetWindow().GetNativeHandle(), &clientWidth, &clientHeight);
            fullScreen = IsFullScreen();
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = GetWindow().GetWindowId();
            SDL_PushEvent(&event);
        }
    }
};
int ClosingApplication::frames = 0;
int ClosingApplication::clientWidth = 0;
int ClosingApplication::clientHeight = 0;
// Starts true, so the check fails unless the third frame ran and recorded a real value.
bool ClosingApplication::fullScreen = true;

TEST_F(RenderingApplicationTest, ARealRunShowsTheWindowAndEndsWhenItIsClosed) {
    Core::SetClockFunction(previousClock_);
    // Statics keep their values between tests, so they are reset before the run.
    ClosingApplication::frames = 0;
    ClosingApplication::fullScreen = true;
    // Run builds the application through the factory and returns once the main loop ends; 0 is the
    // expected result.
    const int result = Engine::Run(
        [](const char*) { return SmartPointer<Engine::Application>(ENGINE_NEW ClosingApplication()); }, "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ClosingApplication::frames, 3);
    EXPECT_EQ(ClosingApplication::clientWidth, 1280);
    EXPECT_EQ(ClosingApplication::clientHeight, 768);
    EXPECT_FALSE(ClosingApplication::fullScreen);
    EXPECT_FALSE(Renderer::GetRenderer());
}

}  // namespace
