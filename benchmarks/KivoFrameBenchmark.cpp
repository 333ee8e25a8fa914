// The framework's level building and whole game step with the real engines
// (a Kivo::Game opens its window: run under xvfb-run).
//
// BM_LevelBuild700: a test factory builds a level of 700 game objects (two
//   layers, names, poses, every tenth object carrying a mounted child); the
//   time is CreateLevel alone.
// BM_GameStep500: Kivo::Game::Step over a level of 500 objects in one layer,
//   100 of which carry a mounted child, have a lifetime and a modulation
//   colour and move and turn every frame; 100 warm-up frames, then 2,000
//   measured ones, reporting the mean and p99 step time and the allocations
//   per frame (malloc, calloc and realloc, told apart into the engine's and
//   the driver's, plus growth of the memory pool's chunks).

#include "HeapCounter.h"
#include "KivoBenchSupport.h"

#include "Collision_Engine.h"
#include "Core_SmartPointer.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Viewport.h"
#include "PAL_Process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWarmUpFrames = 100;
constexpr int kFrames = 2000;

// A carrier moves and turns a little every frame; its mounted child follows.
class Carrier : public Kivo::GameObject {
public:
    void OnUpdate(float dt) override {
        SetPosition(GetPositionX() + dt, GetPositionY());
        SetRotationAngle(GetRotationAngle() + 10.0f * dt);
    }
};

class BenchFactory : public Kivo::LevelFactory {
public:
    enum Kind { kBuild, kStep };
    explicit BenchFactory(Kind kind) : kind_(kind) {}
    std::uint32_t GetLevelsCount() override { return 1; }
    bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }

    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t) override {
        return kind_ == kBuild ? Build700() : Build500();
    }

private:
    static SmartPointer<Kivo::Level> Build700() {
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName("bench");
        for (float z : {0.0f, -10.0f}) level->AddLayer(SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer(z)));
        SmartPointer<Kivo::GameObject> carrier;
        for (int i = 0; i < 700; ++i) {
            SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
            object->SetName(("object" + std::to_string(i)).c_str());
            object->SetPosition(static_cast<float>(i % 40) * 20.0f, static_cast<float>(i / 40) * 20.0f);
            object->SetZOrder(static_cast<float>(i % 7));
            if (i % 10 == 0) carrier = object;
            else if (i % 10 == 1) carrier->Mount(object.Get());
            level->GetLayer(static_cast<std::uint32_t>(i % 2))->AddGameObject(object.Get());
        }
        return level;
    }

    static SmartPointer<Kivo::Level> Build500() {
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName("bench");
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        for (int i = 0; i < 100; ++i) {
            SmartPointer<Carrier> carrier(ENGINE_NEW Carrier());
            SmartPointer<Kivo::GameObject> child(ENGINE_NEW Kivo::GameObject());
            carrier->SetPosition(static_cast<float>(i) * 5.0f, 0.0f);
            carrier->SetLifeTime(1.0e6f);
            carrier->SetModulationColor(0.5f, 0.25f, 1.0f, 0.75f);
            child->SetPosition(static_cast<float>(i) * 5.0f + 10.0f, 0.0f);
            carrier->Mount(child.Get());
            layer->AddGameObject(carrier.Get());
            layer->AddGameObject(child.Get());
        }
        for (int i = 0; i < 300; ++i) {
            SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
            object->SetPosition(static_cast<float>(i), 100.0f);
            layer->AddGameObject(object.Get());
        }
        SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
        layer->AddGameObject(camera.Get());
        SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 640, 480));
        viewport->SetCamera(camera.Get());
        level->AddViewport(viewport);
        return level;
    }

    Kind kind_;
};

class BenchGame : public Kivo::Game {
public:
    explicit BenchGame(BenchFactory::Kind kind)
        : Game(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW BenchFactory(kind)), {640, 480, 60, 0, false, false}, 0) {}
};

void BM_LevelBuild700(benchmark::State& state) {
    KivoBench::Surroundings surroundings("cogsley_bench_kivo_frame");
    BenchGame game(BenchFactory::kBuild);
    game.Update();
    BenchFactory factory(BenchFactory::kBuild);
    for (auto _ : state) {
        SmartPointer<Kivo::Level> level = factory.CreateLevel(0);
        state.PauseTiming();
        level->Clear();
        level = nullptr;
        // The level's layers took collision layers of their own.
        game.GetCollisionEngine()->Clear();
        state.ResumeTiming();
    }
    game.Shutdown();
    state.SetItemsProcessed(state.iterations() * 700);
}
BENCHMARK(BM_LevelBuild700)->Unit(benchmark::kMillisecond);

void BM_GameStep500(benchmark::State& state) {
    KivoBench::Surroundings surroundings("cogsley_bench_kivo_frame");
    BenchGame game(BenchFactory::kStep);
    game.Update();
    for (int i = 0; i < kWarmUpFrames; ++i) game.Step(1.0f / 60.0f);

    std::vector<double> times;
    times.reserve(kFrames);
    HeapCounter::g_allocations = 0;
    HeapCounter::g_engineAllocations = 0;
    HeapCounter::g_driverAllocations = 0;
    const std::size_t chunksBefore = HeapCounter::PoolChunks();
    for (auto _ : state) {
        HeapCounter::g_counting = true;
        const auto start = std::chrono::steady_clock::now();
        game.Step(1.0f / 60.0f);
        const auto end = std::chrono::steady_clock::now();
        HeapCounter::g_counting = false;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    const double frames = KivoBench::ReportTimes(state, times, "step");
    state.counters["allocs_per_frame"] = static_cast<double>(HeapCounter::g_allocations.load()) / frames;
    state.counters["engine_allocs_per_frame"] = static_cast<double>(HeapCounter::g_engineAllocations.load()) / frames;
    state.counters["driver_allocs_per_frame"] = static_cast<double>(HeapCounter::g_driverAllocations.load()) / frames;
    state.counters["pool_chunks_added"] = static_cast<double>(HeapCounter::PoolChunks() - chunksBefore);
    game.Shutdown();
}
BENCHMARK(BM_GameStep500)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
