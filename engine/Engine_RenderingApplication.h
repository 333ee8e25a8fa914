#pragma once
// Engine::RenderingApplication: the application that owns the window, the
// mouse, the keyboard, the renderer, the font cache and the base directory,
// and limits the frame rate. The game framework's game derives from it.
//
// Construction, in order: the display adapter is taken; the window is made
// with the settings' client size (hidden, centred); with full screen asked
// for it is made undecorated at (0, 0) and top-most; it is made
// non-resizable and shown, and its close request ends the main loop; the
// local mouse (given the window) and keyboard are created; then the renderer,
// from display settings of the settings' size, refresh rate, multisample
// count, full-screen and vertical-sync flags and the desktop's colour depth.
//
// Full screen never ends the process: the renderer takes the display's
// nearest mode, and when the display cannot switch the window becomes a
// normal window again. ENGINE_FORCE_WINDOWED=1 in the environment keeps the
// window out of full screen whatever the settings ask.
//
// Each frame: BeginFrame starts the frame stopwatch; EndFrame presents, then,
// with the limiter on, calls Idle until the frame has lasted the target frame
// time (1000 / desired rate ms), then measures the frame rate and resets the
// stopwatch. The measured frame thus runs from BeginFrame to the end of the
// wait.
//
// Destruction: the font cache is emptied; the renderer, the keyboard and the
// mouse are released in that order; then the window goes, then the adapter.

#include "Core_SmartPointer.h"
#include "Core_Stopwatch.h"
#include "Engine_Application.h"
#include "Engine_RenderingWindow.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Renderer_Adapter.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

// The fonts by path (Engine_FontCache.h).
class FontCache;

struct ApplicationSettings {
    std::int32_t width = 1280;   // client pixels
    std::int32_t height = 768;
    std::int32_t refreshRate = 60;       // Hz, for full screen
    std::int32_t multisampleCount = 0;   // 0: none
    bool fullScreen = false;
    bool vSync = false;
};

// How the application makes its parts. Tests replace them; an empty function
// means the real one (Input::CreateMouse, Input::CreateKeyboard,
// Renderer::CreateRenderer).
struct RenderingParts {
    std::function<Core::SmartPointer<Input::Mouse>()> createMouse;
    std::function<Core::SmartPointer<Input::Keyboard>()> createKeyboard;
    std::function<Core::SmartPointer<Renderer::IRenderer>(const Renderer::DisplaySettings&)> createRenderer;
};

// True when the environment asks to keep the game windowed
// (ENGINE_FORCE_WINDOWED set, non-empty and not "0").
bool IsWindowedForced();

class RenderingApplication : public Application {
    CORE_DECLARE_CLASS_NAME(RenderingApplication)
public:
    explicit RenderingApplication(const ApplicationSettings& settings, const RenderingParts& parts = RenderingParts());
    ~RenderingApplication() override;

    RenderingApplication(const RenderingApplication&) = delete;
    RenderingApplication& operator=(const RenderingApplication&) = delete;

    void BeginFrame() override;
    void EndFrame() override;
    // One step of the limiter's wait: sleeps 1 ms while more than 2 ms of the
    // frame remain, and otherwise gives up the rest of the time slice, so the
    // frame ends within a slice of its target without spinning the whole
    // time.
    virtual void Idle();

    // The single rendering application, or null.
    static RenderingApplication* GetInstance();

    RenderingWindow& GetWindow() { return window_; }
    const Core::SmartPointer<Renderer::IRenderer>& GetRenderer() const { return renderer_; }
    const Core::SmartPointer<Input::Keyboard>& GetKeyboard() const { return keyboard_; }
    const Core::SmartPointer<Input::Mouse>& GetMouse() const { return mouse_; }
    // The application's font cache, for the whole life of the application.
    FontCache* GetFontCache() const { return fontCache_; }

    // Rates that are not positive or not finite are ignored (a rate of 0
    // would make the limiter wait for ever).
    void SetDesiredFrameRate(double framesPerSecond);
    double GetDesiredFrameRate() const { return desiredFrameRate_; }
    // Milliseconds a locked frame lasts at least.
    double GetTargetFrameTime() const { return targetFrameTime_; }
    void LockFrameRate(bool locked) { frameRateLocked_ = locked; }
    bool IsFrameRateLocked() const { return frameRateLocked_; }
    // 1000 / the last frame's milliseconds (the previous value when a frame
    // took no measurable time).
    double GetCurrentFrameRate() const { return currentFrameRate_; }

    // Switches full screen only when `wanted` differs from the renderer's
    // state.
    void ToggleFullScreen(bool wanted);
    bool IsFullScreen() const;
    // Switches full screen whatever the state.
    void AutoToggleFullScreen();
    void SetVSync(bool enabled);
    bool IsVSync() const;

    // Prefixed to stream-relative resource paths; empty unless set.
    const std::string& GetBaseDirectory() const { return baseDirectory_; }
    void SetBaseDirectory(std::string directory) { baseDirectory_ = std::move(directory); }

private:
    static void OnWindowClose(PAL::Window* window, bool* veto);

    Renderer::AdapterHandle adapter_;
    Core::Stopwatch frameStopwatch_;
    RenderingWindow window_;
    // Made by the constructor; emptied first thing in the destructor and
    // freed once the renderer, keyboard and mouse are gone.
    FontCache* fontCache_ = nullptr;
    Core::SmartPointer<Input::Mouse> mouse_;
    Core::SmartPointer<Input::Keyboard> keyboard_;
    Core::SmartPointer<Renderer::IRenderer> renderer_;
    double targetFrameTime_ = 1.0;
    double desiredFrameRate_ = 1000.0;
    double currentFrameRate_ = 0.0;
    bool frameRateLocked_ = false;
    std::string baseDirectory_;
};

// The current font cache (the rendering application's), or null.
FontCache* GetCurrentFontCache();

}  // namespace Engine
