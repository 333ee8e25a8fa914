// The sprite scene a game draws: N sprites cut from one sprite sheet of 64 x 64
// cells, each rotating, animating and moving, in the game's 1280 x 768 window,
// through the whole engine as a game uses it (rendering application, scene
// graph, render queue, OpenGL renderer), with the frame-rate limiter and
// vertical sync off. Prints the frames per second over 300 frames after 10
// warm-up frames.
//
//   bench_SpriteSheet [sprites] [frames] [--ppm FILE]
//
// Sprites default to 2000 and frames to 300. --ppm writes the picture of the
// last warm-up frame (the scene is deterministic: fixed time steps, a fixed
// random seed), so two builds can be compared pixel for pixel.
//
// Besides the frame rate it prints, per frame: the CPU time of the process,
// the engine's own allocations (the pool and every C++ or C allocation whose
// caller lies in this executable) and the rest of the process's C heap
// allocations, which are the OpenGL driver's; and the main thread's time in
// building the frame (scene, render queue, the driver's vertex work), which
// the software rasteriser's threads wait for.
//
// Run it under Xvfb on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_SpriteSheet 2000

#include "Core_Clock.h"
#include "Core_MemoryPool.h"
#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Engine_RenderingApplication.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "SpriteSheetScene.h"

using HeapCounter::g_counting;
using HeapCounter::g_driverAllocations;
using HeapCounter::g_engineAllocations;

// Pool allocations (every engine object) are counted through the linker's
// wrap of Core::PoolAllocate.
extern "C" void* __real__ZN4Core12PoolAllocateEm(std::size_t size);
extern "C" void* __wrap__ZN4Core12PoolAllocateEm(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_engineAllocations.fetch_add(1, std::memory_order_relaxed);
    return __real__ZN4Core12PoolAllocateEm(size);
}

namespace {

using Core::SmartPointer;

using namespace SpriteSheetScene;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Mover {
    SmartPointer<Engine::TransformationGroup> group;
    Motion motion;
};

class SpriteSheetApp : public Engine::RenderingApplication {
public:
    SpriteSheetApp(int sprites, int frames, std::string ppm)
        : RenderingApplication({kWidth, kHeight, 60, 0, false, false}),
          sprites_(sprites),
          frames_(frames),
          ppm_(std::move(ppm)),
          folder_(std::filesystem::temp_directory_path() / ("cogsley_sprite_sheet_" + std::to_string(getpid()))) {
        LockFrameRate(false);
        SetVSync(false);
        BuildScene();
    }

    const char* GetClassName() const override { return "SpriteSheetApp"; }
    std::uint32_t GetSize() const override { return sizeof(SpriteSheetApp); }

    void Update() override {
        const double updateStart = Core::GetTime();
        if (frame_ == kWarmUp) {
            updateMs_ = 0.0;
            startTime_ = Core::GetTime();
            startCpu_ = CpuSeconds();
            g_engineAllocations = 0;
            g_driverAllocations = 0;
            g_counting = true;
        }
        for (Mover& mover : movers_) {
            Motion& m = mover.motion;
            m.Step();
            mover.group->SetLocalMatrix(Math::Matrix4::Translation(m.x, m.y, 0.0f) * Math::Matrix4::RotationZ(m.angle));
        }
        scene_->MakeCurrentAndUpdate(kStep);
        scene_->ClearBackBuffer({0.1f, 0.1f, 0.15f, 1.0f});
        scene_->currentViewport = 0;
        scene_->Render(camera_, viewport_);
        if (frame_ == kWarmUp - 1 && !ppm_.empty()) WritePicture();
        updateMs_ += Core::GetTime() - updateStart;
    }

    void EndFrame() override {
        RenderingApplication::EndFrame();
        ++frame_;
        if (frame_ == kWarmUp + frames_) {
            glFinish();
            g_counting = false;
            endTime_ = Core::GetTime();
            endCpu_ = CpuSeconds();
            Exit();
        }
    }

    void Shutdown() override {
        const double ms = endTime_ - startTime_;
        const double fps = ms > 0.0 ? 1000.0 * frames_ / ms : 0.0;
        std::printf(
            "sprites %d: %.1f frames per second over %d frames (%.2f ms per frame, %.2f ms CPU per frame); "
            "allocations per frame: engine %.2f, driver %.2f; %.2f ms per frame building the frame, the rest "
            "presenting it\n",
            sprites_, fps, frames_, ms / frames_, 1000.0 * (endCpu_ - startCpu_) / frames_,
            static_cast<double>(g_engineAllocations.load()) / frames_,
            static_cast<double>(g_driverAllocations.load()) / frames_, updateMs_ / frames_);
        std::fflush(stdout);
        movers_.clear();
        scene_ = nullptr;
        camera_ = nullptr;
        viewport_ = nullptr;
        std::filesystem::remove_all(folder_);
    }

private:
    void BuildScene() {
        std::filesystem::create_directories(folder_);
        const std::string sheetPath = (folder_ / "sheet.png").string();
        const std::vector<std::uint8_t> sheet = MakeSheet();
        stbi_write_png(sheetPath.c_str(), kCell * kColumns, kCell * kRows, 4, sheet.data(), kCell * kColumns * 4);

        scene_ = ENGINE_NEW Engine::SceneGraph(GetRenderer().Get());
        camera_ = ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f);
        viewport_ = ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight);
        // One world unit is one pixel at z = 0.
        const float distance = static_cast<float>(kHeight) / (2.0f * std::tan(22.5f * 3.14159265f / 180.0f));
        SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
        cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, distance));
        cameraGroup->AddChild(camera_);
        scene_->AddChild(cameraGroup);
        scene_->viewportCount = 1;

        auto texture = Renderer::GetTexture(sheetPath, true);
        std::vector<SmartPointer<Engine::SpriteAnimation>> animations;
        for (int row = 0; row < kRows; ++row) {
            std::vector<Engine::SpriteAnimation::Frame> cells;
            for (int column = 0; column < kColumns; ++column) cells.push_back({column, row, kCellTime});
            animations.emplace_back(ENGINE_NEW Engine::SpriteAnimation(texture, kCell, kCell, cells));
        }
        const std::vector<Motion> motions = MakeMotions(sprites_);
        for (int i = 0; i < sprites_; ++i) {
            Mover mover{SmartPointer<Engine::TransformationGroup>(ENGINE_NEW Engine::TransformationGroup()),
                        motions[static_cast<std::size_t>(i)]};
            SmartPointer<Engine::Sprite> sprite(
                ENGINE_NEW Engine::Sprite({animations[static_cast<std::size_t>(i % kRows)]}));
            sprite->SetCurrentFrameIndex(i % kColumns, true);
            sprite->Play(true);
            mover.group->AddChild(sprite);
            scene_->AddChild(mover.group);
            movers_.push_back(std::move(mover));
        }
    }

    void WritePicture() {
        const std::vector<std::uint8_t> pixels = GetRenderer()->ReadPixels();
        FILE* out = std::fopen(ppm_.c_str(), "wb");
        if (!out) return;
        std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
        // Rows come bottom-up from OpenGL.
        for (int row = kHeight - 1; row >= 0; --row)
            std::fwrite(&pixels[static_cast<std::size_t>(row) * kWidth * 3], 1, kWidth * 3, out);
        std::fclose(out);
    }

    int sprites_;
    int frames_;
    std::string ppm_;
    std::filesystem::path folder_;
    SmartPointer<Engine::SceneGraph> scene_;
    SmartPointer<Engine::Camera> camera_;
    SmartPointer<Engine::Viewport> viewport_;
    std::vector<Mover> movers_;
    int frame_ = 0;
    double startTime_ = 0.0, endTime_ = 0.0, startCpu_ = 0.0, endCpu_ = 0.0;
    // Main-thread time in Update (scene, queue, the driver's vertex work):
    // the part of a frame the rasteriser threads cannot share.
    double updateMs_ = 0.0;
};

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    std::istringstream words(commandLine ? commandLine : "");
    std::vector<std::string> positional;
    std::string ppm, word;
    while (words >> word) {
        if (word == "--ppm" && words >> word)
            ppm = word;
        else
            positional.push_back(word);
    }
    const int sprites = positional.size() > 0 ? std::max(1, std::atoi(positional[0].c_str())) : 2000;
    const int frames = positional.size() > 1 ? std::max(1, std::atoi(positional[1].c_str())) : 300;
    return Core::SmartPointer<Engine::Application>(ENGINE_NEW SpriteSheetApp(sprites, frames, ppm));
}
