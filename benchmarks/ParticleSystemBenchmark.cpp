// The particle systems' per-frame update: 20 systems of 500 particles each
// (recycling on, a disk emitter, gravity, spin, colour and scale ranges)
// warmed up for a second, then 2,000 frames of updating all twenty. Reports
// the mean and p99 time of a frame's 20 updates and the allocations per
// frame (malloc, calloc and realloc, plus memory-pool chunks added), which
// should be 0: the pool and the drawing records are sized at construction.
// No Game and no window (the systems have no texture without a renderer,
// which the simulation does not need).
//
// BM_ParticleQuads20x500: the engine side of the same load, the quads each
// system writes into its mesh at Draw (a corner per vertex, turned to face
// the camera and by the particle's own rotation), submitted to a render
// queue without a renderer (nothing is drawn): the main thread's share of a
// frame of particles.
//
// BM_SmokeLevel4: level 4's three smoke columns (the content's counts,
// rates, lifetimes, scales, colours and places) at their steady state,
// updated and drawn every frame with the generated particle picture into a
// 1280 x 768 window through a 45-degree camera at the play layer's distance
// (one unit one pixel), two of the columns in view: the whole frame with the
// rasteriser finished (glFinish), the live particles and the systems drawn
// at a reduced resolution a frame (the queue's choice: an eighth for these
// plumes); BM_SmokeLevel4Quarter draws them at a quarter at least,
// BM_SmokeLevel4Half at half at least, and BM_SmokeLevel4Direct all
// directly (as before the queue could reduce the resolution). They need the
// generated resources (build/<dir>/Resources, or COGSLEY_RESOURCES) and a
// display: run it under xvfb-run -a -s "-screen 0 1280x1024x24".

#include "FrameTimes.h"
#include "HeapCounter.h"
#include "PixelWindow.h"

#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Engine_ParticleSystem.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ParticleSystem.h"
#include "Math_Random.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kSystems = 20;
constexpr std::uint32_t kParticles = 500;
constexpr int kFrames = 2000;

void BM_ParticleSystems20x500(benchmark::State& state) {
    Math::SeedRandom(1);
    std::vector<SmartPointer<Kivo::ParticleSystem>> systems;
    for (int i = 0; i < kSystems; ++i) {
        SmartPointer<Kivo::ParticleSystem> system(
            ENGINE_NEW Kivo::ParticleSystem("", kParticles, 1000.0f, {0.0f, -40.0f}));
        system->SetEmitter(ENGINE_NEW Kivo::DiskEmitter({0.0f, 0.0f}, 30.0f));
        system->SetEmissionRate(400.0f, 600.0f);
        system->SetParticleLifeTime(0.5f, 1.5f);
        system->SetParticleSpeed(20.0f, 80.0f);
        system->SetParticleDirection(i % 2);
        system->SetParticleRotationSpeed(-5.0f, 5.0f);
        system->SetParticleStartingScale({1.0f, 1.0f}, {2.0f, 2.0f});
        system->SetParticleEndingScale({0.1f, 0.1f}, {0.3f, 0.3f});
        system->SetParticleEndingColor({1.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f});
        system->SetUseLocalCoordinates(i % 3 != 0);
        system->SetPosition(static_cast<float>(i) * 50.0f, 0.0f);
        system->WarmUp(1.0f);
        systems.push_back(system);
    }

    FrameTimes times(kFrames);
    HeapCounter::g_allocations = 0;
    const std::size_t chunksBefore = HeapCounter::PoolChunks();
    int frame = 0;
    for (auto _ : state) {
        const float x = static_cast<float>(frame++ % 200);
        HeapCounter::g_counting = true;
        times.Time([&] {
            for (int i = 0; i < kSystems; ++i) {
                systems[static_cast<std::size_t>(i)]->SetPosition(static_cast<float>(i) * 50.0f + x, 0.0f);
                systems[static_cast<std::size_t>(i)]->Update(1.0f / 60.0f);
            }
        });
        HeapCounter::g_counting = false;
    }
    const double frames = times.Count();
    times.Report(state, "frame");
    std::uint32_t alive = 0;
    for (const auto& system : systems) alive += system->GetAliveCount();
    state.counters["allocs_per_frame"] = static_cast<double>(HeapCounter::g_allocations.load()) / frames;
    state.counters["pool_chunks_added"] = static_cast<double>(HeapCounter::PoolChunks() - chunksBefore);
    state.counters["alive_particles"] = alive;
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleSystems20x500)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_ParticleQuads20x500(benchmark::State& state) {
    Engine::RenderQueue queue;
    std::vector<SmartPointer<Engine::ParticleSystem>> systems;
    for (int i = 0; i < kSystems; ++i) {
        SmartPointer<Engine::ParticleSystem> system(
            ENGINE_NEW Engine::ParticleSystem(nullptr, static_cast<int>(kParticles)));
        system->SetScreenSpace(true);  // no camera: nothing to cull against
        Engine::ParticleSystem::Particle* particles = system->GetParticles();
        for (std::uint32_t p = 0; p < kParticles; ++p)
            particles[p] = {static_cast<float>(p % 40) * 10.0f, static_cast<float>(p / 40) * 10.0f, 0.0f, 1.5f,
                            1.5f, static_cast<float>(p) * 7.0f, 1.0f, 0.5f, 0.0f, 0.8f};
        systems.push_back(system);
    }
    FrameTimes times(kFrames);
    for (auto _ : state) {
        times.Time([&] {
            for (const auto& system : systems) system->Draw();
            queue.Flush();
        });
    }
    times.Report(state, "frame");
    state.SetItemsProcessed(state.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_ParticleQuads20x500)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Level 4's smoke rows: place, emitter angles, lifetimes and ending scales
// (the rest is shared).
struct SmokeRow {
    float x, y;
    float fromAngle, toAngle;
    float lifeMin, lifeMax;
    float endingScaleA, endingScaleB;
};
constexpr SmokeRow kSmoke[3] = {{596.0f, -339.0f, 50.0f, 150.0f, 5.0f, 8.0f, 1.0f, 1.0f},
                                {-460.0f, -472.0f, 49.0f, 150.0f, 8.0f, 10.0f, 3.0f, 1.0f},
                                {1762.0f, -832.0f, 49.0f, 150.0f, 8.0f, 10.0f, 3.0f, 1.0f}};

std::filesystem::path ParticleTexture() {
    std::filesystem::path folder;
    if (const char* resources = std::getenv("COGSLEY_RESOURCES")) {
        folder = resources;
    } else {
        std::error_code error;
        folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "Resources";
    }
    return folder / "ParticleSystems" / "Particle_Texture.png";
}

// How the smoke may be reduced: as the queue decides, never below a quarter
// or half the resolution, or never.
enum class Smoke { kAsDecided, kQuarter, kHalf, kDirect };

void SmokeLevel4(benchmark::State& state, Smoke mode) {
    constexpr int kWidth = 1280, kHeight = 768;
    PixelWindow window(kWidth, kHeight);
    if (!window.Ready(state)) return;
    const std::filesystem::path texture = ParticleTexture();
    if (!std::filesystem::exists(texture)) {
        state.SkipWithError("no generated Particle_Texture.png (build game_resources, or set COGSLEY_RESOURCES)");
        return;
    }
    Math::SeedRandom(1);
    Core::SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(window.renderer.Get()));
    Engine::RenderQueue& queue = *Engine::RenderQueue::GetCurrent();
    if (mode == Smoke::kDirect) queue.SetReducedParticleShare(std::numeric_limits<float>::infinity());
    if (mode == Smoke::kHalf) queue.SetQuarterParticleOverdraw(std::numeric_limits<float>::infinity());
    if (mode == Smoke::kQuarter) queue.SetEighthParticleOverdraw(std::numeric_limits<float>::infinity());
    std::vector<SmartPointer<Kivo::ParticleSystem>> systems;
    for (const SmokeRow& row : kSmoke) {
        SmartPointer<Kivo::ParticleSystem> system(
            ENGINE_NEW Kivo::ParticleSystem(texture.string().c_str(), 3000, 3000.0f, {0.0f, 9.8f}));
        system->SetEmitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, row.fromAngle, row.toAngle));
        system->SetPosition(row.x, row.y);
        system->SetEmissionRate(100.0f, 100.0f);
        system->SetParticleStartingColor({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
        system->SetParticleEndingColor({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
        system->SetParticleLifeTime(row.lifeMin, row.lifeMax);
        system->SetParticleSpeed(16.0f, 16.0f);
        system->SetParticleDirection(0);
        system->SetParticleStartingScale({1.0f, 1.0f}, {3.0f, 3.0f});
        system->SetParticleEndingScale({row.endingScaleA, row.endingScaleA}, {row.endingScaleB, row.endingScaleB});
        system->SetUseLocalCoordinates(false);
        // Past the longest lifetime: as many are born as die.
        system->WarmUp(12.0f);
        scene->AddChild(system->GetSceneNode());
        systems.push_back(system);
    }
    // Centred between the first two columns, one unit one pixel.
    SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 1.0f, 10000.0f));
    SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
    const float distance = static_cast<float>(kHeight) / (2.0f * std::tan(22.5f * 3.14159265f / 180.0f));
    cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(150.0f, -250.0f, distance));
    cameraGroup->AddChild(camera);
    scene->AddChild(cameraGroup);
    scene->viewportCount = 1;
    SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight));

    Engine::RenderQueue::GetCurrent()->ResetBatchStatistics();
    FrameTimes times(kFrames);
    for (auto _ : state) {
        times.Time([&] {
            for (const auto& system : systems) system->Update(1.0f / 60.0f);
            scene->MakeCurrentAndUpdate(1.0f / 60.0f);
            scene->ClearBackBuffer({0.3f, 0.2f, 0.2f, 1.0f});
            scene->currentViewport = 0;
            scene->Render(camera, viewport);
            glFinish();
        });
    }
    times.Report(state, "frame");
    std::uint32_t alive = 0;
    for (const auto& system : systems) alive += system->GetAliveCount();
    state.counters["alive_particles"] = alive;
    state.counters["reduced_per_frame"] =
        Engine::RenderQueue::GetCurrent()->GetBatchStatistics().reducedParticles / static_cast<double>(times.Count());
}
void BM_SmokeLevel4(benchmark::State& state) { SmokeLevel4(state, Smoke::kAsDecided); }
BENCHMARK(BM_SmokeLevel4)->Iterations(300)->Unit(benchmark::kMillisecond);
void BM_SmokeLevel4Quarter(benchmark::State& state) { SmokeLevel4(state, Smoke::kQuarter); }
BENCHMARK(BM_SmokeLevel4Quarter)->Iterations(300)->Unit(benchmark::kMillisecond);
void BM_SmokeLevel4Half(benchmark::State& state) { SmokeLevel4(state, Smoke::kHalf); }
BENCHMARK(BM_SmokeLevel4Half)->Iterations(300)->Unit(benchmark::kMillisecond);
void BM_SmokeLevel4Direct(benchmark::State& state) { SmokeLevel4(state, Smoke::kDirect); }
BENCHMARK(BM_SmokeLevel4Direct)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
