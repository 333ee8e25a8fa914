// The window demo's application: the game's window and renderer (the game's
// settings: 1280 x 768, full screen at 85 Hz with vertical sync, unless the
// environment forces a window), 120 frames cleared and presented at a locked
// 60 frames per second, then Exit. Prints the frame rate it measured.

#include "Core_Clock.h"
#include "Engine_RenderingApplication.h"
#include "PAL_Process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFrames = 120;
constexpr int kWidth = 1280;
constexpr int kHeight = 768;

class WindowDemo : public Engine::RenderingApplication {
public:
    WindowDemo() : RenderingApplication({kWidth, kHeight, 85, 0, true, true}) {
        SetDesiredFrameRate(60.0);
        LockFrameRate(true);
        GetWindow().SetTitle("Cogsley");
        GetWindow().SetIcon(
            (std::string(PAL::GetExecutableDirectory()) + "\\Resources\\GameIcon\\GameIcon.ico").c_str());
    }

    const char* GetClassName() const override { return "WindowDemo"; }
    std::uint32_t GetSize() const override { return sizeof(WindowDemo); }

    void Update() override {
        if (frames_ == 0) start_ = Core::GetTime();
        // A slow colour cycle, so a watcher sees frames go by.
        const float t = static_cast<float>(frames_) / kFrames;
        GetRenderer()->ClearColor({0.1f, 0.2f + 0.3f * t, 0.4f, 1.0f});
        ++frames_;
    }

    void EndFrame() override {
        RenderingApplication::EndFrame();
        if (frames_ == kFrames) {
            end_ = Core::GetTime();
            Exit();
        }
    }

    void Shutdown() override {
        int width = 0, height = 0;
        GetWindow().GetClientSize(&width, &height);
        const double average = frames_ > 1 && end_ > start_ ? 1000.0 * frames_ / (end_ - start_) : 0.0;
        std::printf("windowdemo: %d frames, client %dx%d%s, %.1f frames per second (last frame %.1f)\n", frames_,
                    width, height, IsFullScreen() ? " full screen" : "", average, GetCurrentFrameRate());
        std::fflush(stdout);
        const bool sizeRight = IsFullScreen() || (width == kWidth && height == kHeight);
        if (frames_ != kFrames || !sizeRight) std::_Exit(1);
    }

private:
    int frames_ = 0;
    double start_ = 0.0;
    double end_ = 0.0;
};

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW WindowDemo());
}
