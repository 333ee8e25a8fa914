// A busy scene graph frame: 2,000 animated sprites and 20 particle systems of
// 200 particles each, updated and rendered through the OpenGL renderer into
// one viewport, in frames per second. Run it under Xvfb (or on a desktop): it
// opens a hidden window. glFinish ends each frame, so the software
// rasteriser's time is counted too.
//
// BM_SceneUpdate times the update walk alone (animations, world matrices and
// boxes, the owners moving their particles).

#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Engine_ParticleSystem.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The window, viewport and renderer share this size; the random sprite and emitter positions (±600
// by ±360) stay inside the camera's view of ±640 by ±384 units.
constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kSprites = 2000;
constexpr int kSystems = 20;
constexpr int kParticles = 200;
// Each update advances by a fixed sixtieth of a second whatever the measured time, so an animation
// frame of 0.05 s lasts three updates.
constexpr float kStep = 1.0f / 60.0f;

using Core::SmartPointer;

// An atlas of 8 x 8 cells of 32 pixels, each cell its own colour, and a
// small round particle, written to a scratch folder and loaded through the
// texture cache.
class Textures {
public:
    // The process id in the folder name keeps concurrent runs from writing over each other's
    // images.
    Textures() : folder_(std::filesystem::temp_directory_path() / ("cogsley_scene_bench_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        std::vector<std::uint8_t> atlas(256 * 256 * 4);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                std::uint8_t* p = &atlas[(static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 4];
                // Red and green change only every 32 texels, so each 32-pixel cell is flat in
                // those channels; for example, x = 100 gives 96.
                p[0] = static_cast<std::uint8_t>(x / 32 * 32);
                p[1] = static_cast<std::uint8_t>(y / 32 * 32);
                p[2] = static_cast<std::uint8_t>((x + y) % 32 < 16 ? 255 : 64);
                p[3] = 255;
            }
        std::vector<std::uint8_t> dot(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The distance from the dot's centre is divided by its 16-texel radius, so alpha
                // falls linearly from 255 at the centre to 0 at the rim; for example, 8 texels out
                // gives 127.
                const float r = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
                std::uint8_t* p = &dot[(static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(r < 1.0f ? 255.0f * (1.0f - r) : 0.0f);
            }
        // Both files must exist before BusyScene loads them by path through the texture cache.
        stbi_write_png(Path("atlas.png").c_str(), 256, 256, 4, atlas.data(), 256 * 4);
        stbi_write_png(Path("dot.png").c_str(), 32, 32, 4, dot.data(), 32 * 4);
    }
    // The folder is removed with everything in it. RunScene declares the Textures before the
    // scene, so the scene is destroyed first.
    ~Textures() { std::filesystem::remove_all(folder_); }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

struct Emitter {
    SmartPointer<Engine::ParticleSystem> system;
    // The list holds two floats for each particle, read at indices 2p and 2p + 1, so it grows to 2
    // * kParticles entries.
    std::vector<float> velocities;  // x, y per particle
};

// The scene: a camera that sees one world unit as one pixel, the sprites
// scattered over the view under their own transformation groups, and the
// particle systems with their owners' velocities.
class BusyScene {
public:
    BusyScene(Renderer::IRenderer* renderer, const Textures& textures)
        : scene(ENGINE_NEW Engine::SceneGraph(renderer)),
          camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f)),
          viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight)) {
        // With half of the camera's 45 degrees, the distance is 768 / (2 tan 22.5°), about 927.
        // From there the view at z = 0 is 768 units high, one unit per pixel.
        const float distance = static_cast<float>(kHeight) / (2.0f * std::tan(22.5f * 3.14159265f / 180.0f));
        SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
        cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, distance));
        cameraGroup->AddChild(camera);
        scene->AddChild(cameraGroup);
        scene->viewportCount = 1;

        // A fixed seed gives every run the same sprite, emitter and particle layout.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> x(-600.0f, 600.0f), y(-360.0f, 360.0f), unit(0.0f, 1.0f);
        auto atlas = Renderer::GetTexture(textures.Path("atlas.png"), true);
        std::vector<SmartPointer<Engine::SpriteAnimation>> animations;
        for (int row = 0; row < 8; ++row) {
            std::vector<Engine::SpriteAnimation::Frame> frames;
            // Each atlas row becomes one looping animation of its eight cells, each shown for 0.05
            // s.
            for (int column = 0; column < 8; ++column) frames.push_back({column, row, 0.05f});
            animations.emplace_back(ENGINE_NEW Engine::SpriteAnimation(atlas, 32, 32, frames));
        }
        for (int i = 0; i < kSprites; ++i) {
            SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
            group->SetLocalMatrix(Math::Matrix4::Translation(x(random), y(random), 0.0f));
            // Sprite i plays row i % 8 and starts on frame i % 8. Sprites sharing an animation
            // therefore share a phase, while neighbouring sprites differ in both.
            SmartPointer<Engine::Sprite> sprite(ENGINE_NEW Engine::Sprite({animations[static_cast<std::size_t>(i % 8)]}));
            sprite->SetCurrentFrameIndex(i % 8, true);
            // Every third sprite is mirrored.
            sprite->SetFlipHorizontal(i % 3 == 0);
            sprite->Play(true);
            group->AddChild(sprite);
            scene->AddChild(group);
        }

        auto dot = Renderer::GetTexture(textures.Path("dot.png"), true);
        for (int i = 0; i < kSystems; ++i) {
            SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
            group->SetLocalMatrix(Math::Matrix4::Translation(x(random), y(random), 0.0f));
            Emitter emitter;
            emitter.system = SmartPointer<Engine::ParticleSystem>(ENGINE_NEW Engine::ParticleSystem(dot, kParticles));
            // Particles are reset once they pass 200 units from the group's origin, so they stay
            // within a span of 400 units.
            emitter.system->SetBoundingSize(400.0f);
            Engine::ParticleSystem::Particle* particles = emitter.system->GetParticles();
            // Each particle gets a random heading and a speed between 20 and 80 units per second.
            for (int p = 0; p < kParticles; ++p) {
                const float angle = unit(random) * 6.2831853f;
                const float speed = 20.0f + 60.0f * unit(random);
                emitter.velocities.push_back(std::cos(angle) * speed);
                emitter.velocities.push_back(std::sin(angle) * speed);
                // The sixth field takes the heading converted to degrees (57.29578 per radian).
                particles[p] = {0, 0, 0, 0.5f, 0.5f, angle * 57.29578f, unit(random), unit(random), 1.0f, 0.8f};
            }
            group->AddChild(emitter.system);
            scene->AddChild(group);
            emitters.push_back(std::move(emitter));
        }
    }

    // What a particle owner does each frame: move, spin and wrap around.
    void MoveParticles(float dt) {
        for (Emitter& emitter : emitters) {
            Engine::ParticleSystem::Particle* particles = emitter.system->GetParticles();
            for (int p = 0; p < kParticles; ++p) {
                Engine::ParticleSystem::Particle& particle = particles[p];
                // At 80 units per second and kStep, a particle moves about 1.33 units an update.
                // The fastest reach the 200-unit limit in about 150 updates, the slowest in about
                // 600.
                particle.x += emitter.velocities[2 * static_cast<std::size_t>(p)] * dt;
                particle.y += emitter.velocities[2 * static_cast<std::size_t>(p) + 1] * dt;
                particle.rotation += 90.0f * dt;
                // Squared distances are compared, so no square root is taken. A particle past the
                // limit returns to the group's origin.
                if (particle.x * particle.x + particle.y * particle.y > 200.0f * 200.0f) particle.x = particle.y = 0.0f;
            }
        }
    }

    // Particles are moved first, so the scene update that follows works from this step's
    // positions.
    void Update() {
        MoveParticles(kStep);
        scene->MakeCurrentAndUpdate(kStep);
    }

    void Render() {
        // The viewport index is set before Render on each frame. glFinish then waits for the
        // rasteriser, so its work falls inside the frame.
        scene->ClearBackBuffer({0.1f, 0.1f, 0.1f, 1.0f});
        scene->currentViewport = 0;
        scene->Render(camera, viewport);
        glFinish();
    }

    SmartPointer<Engine::SceneGraph> scene;
    SmartPointer<Engine::Camera> camera;
    SmartPointer<Engine::Viewport> viewport;
    std::vector<Emitter> emitters;
};

template <bool Render>
void RunScene(benchmark::State& state) {
    // The window is created before the renderer and outlives it: the renderer is released at the
    // end, before the unique_ptr destroys the window.
    auto window = std::make_unique<PAL::Window>(kWidth, kHeight);
    Renderer::DisplaySettings settings(kWidth, kHeight);
    settings.window = window.get();
    SmartPointer<Renderer::IRenderer> renderer = Renderer::CreateRenderer(settings);
    if (!renderer) {
        state.SkipWithError("no OpenGL renderer (run under Xvfb)");
        return;
    }
    {
        // The textures and the scene live in this inner block, so they are destroyed while the
        // renderer still exists.
        Textures textures;
        BusyScene scene(renderer.Get(), textures);
        // One untimed frame runs first, so the timed frames do not include first-use growth.
        scene.Update();
        if (Render) scene.Render();  // the queue's lists grow to their working size here
        for (auto _ : state) {
            scene.Update();
            if (Render) scene.Render();
        }
        // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["sprites"] = kSprites;
        state.counters["particles"] = kSystems * kParticles;
    }
    renderer = nullptr;
}

// The template flag chooses at compile time whether each iteration also renders.
void BM_SceneUpdateAndRender(benchmark::State& state) { RunScene<true>(state); }
void BM_SceneUpdate(benchmark::State& state) { RunScene<false>(state); }

// Wall-clock time is used here because glFinish and the driver's work are not all spent on the
// benchmark thread's CPU time.
BENCHMARK(BM_SceneUpdateAndRender)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
