// The window demo's application: the game's window, 120 frames, then Exit.

#include "Core_Clock.h"
#include "Engine_Application.h"
#include "PAL_Process.h"
#include "PAL_Window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFrames = 120;
constexpr int kWidth = 1280;
constexpr int kHeight = 768;

class WindowDemo : public Engine::Application {
public:
    WindowDemo() : window_(std::make_unique<PAL::Window>(kWidth, kHeight)) {
        window_->SetTitle("Cogsley");
        window_->SetIcon((std::string(PAL::GetExecutableDirectory()) + "\\Resources\\GameIcon\\GameIcon.ico").c_str());
        window_->SetVisible(true);
    }

    const char* GetClassName() const override { return "WindowDemo"; }
    std::uint32_t GetSize() const override { return sizeof(WindowDemo); }

    void Update() override { ++frames_; }
    void EndFrame() override {
        Core::SleepMilliseconds(5);
        if (frames_ == kFrames) Exit();
    }
    void Shutdown() override {
        int width = 0, height = 0;
        window_->GetClientSize(&width, &height);
        std::printf("windowdemo: %d frames, client %dx%d\n", frames_, width, height);
        std::fflush(stdout);
        if (frames_ != kFrames || width != kWidth || height != kHeight) std::_Exit(1);
    }

private:
    std::unique_ptr<PAL::Window> window_;
    int frames_ = 0;
};

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char*) {
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW WindowDemo());
}
