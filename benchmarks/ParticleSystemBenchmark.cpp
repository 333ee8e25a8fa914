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

#include "FrameTimes.h"
#include "HeapCounter.h"

#include "Core_SmartPointer.h"
#include "Engine_ParticleSystem.h"
#include "Engine_RenderQueue.h"
#include "Kivo_ParticleSystem.h"
#include "Math_Random.h"

#include <benchmark/benchmark.h>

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

}  // namespace
