// The framework's frame over a level of objects spread over three layers:
//
// BM_LevelPasses: the level's update (queues, the objects' updates in id
//   order), the two per-object passes and the transform pass, without a game
//   (no window needed).
// BM_LevelBuild: making, filling and clearing such a level (the objects
//   queued, made live by one update, then cleared).
// BM_GameStep: one Kivo::Game::Step with the real engines, scene graph and
//   one viewport; it opens the game's window, so run it under xvfb-run.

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

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Core::SmartPointer;

// An object with a little work of its own each frame.
class Mover : public Kivo::GameObject {
public:
    void OnUpdate(float dt) override { SetPosition(GetPositionX() + dt, GetPositionY()); }
};

SmartPointer<Kivo::Level> MakeLevel(int objects) {
    SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
    for (int l = 0; l < 3; ++l) level->AddLayer(SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer(static_cast<float>(l))));
    for (int i = 0; i < objects; ++i) {
        SmartPointer<Mover> mover(ENGINE_NEW Mover());
        mover->SetName(("mover" + std::to_string(i)).c_str());
        level->GetLayer(static_cast<std::uint32_t>(i % 3))->AddGameObject(mover.Get());
    }
    return level;
}

void BM_LevelPasses(benchmark::State& state) {
    SmartPointer<Kivo::Level> level = MakeLevel(static_cast<int>(state.range(0)));
    level->UpdateLayers(0.016f);
    for (auto _ : state) {
        level->UpdateLayers(0.016f);
        level->AfterUpdatePass(0.016f);
        level->BeforePhysicsPass(0.016f);
        level->UpdateTransforms();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LevelPasses)->Arg(500)->Arg(5000);

void BM_LevelBuild(benchmark::State& state) {
    for (auto _ : state) {
        SmartPointer<Kivo::Level> level = MakeLevel(static_cast<int>(state.range(0)));
        level->UpdateLayers(0.016f);
        level->Clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LevelBuild)->Arg(500)->Arg(5000);

class BenchFactory : public Kivo::LevelFactory {
public:
    explicit BenchFactory(int objects) : objects_(objects) {}
    std::uint32_t GetLevelsCount() override { return 1; }
    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t) override {
        SmartPointer<Kivo::Level> level = MakeLevel(objects_);
        SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
        camera->SetPosition(0.0f, 0.0f);
        level->GetLayer(0u)->AddGameObject(camera.Get());
        SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 640, 480));
        viewport->SetCamera(camera.Get());
        level->AddViewport(viewport);
        return level;
    }
    bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }

private:
    int objects_;
};

class BenchGame : public Kivo::Game {
public:
    explicit BenchGame(int objects)
        : Game(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW BenchFactory(objects)), {640, 480, 60, 0, false, false}, 0) {}
};

void BM_GameStep(benchmark::State& state) {
    // The saves folder and the sound configuration stay out of the way.
    const std::string folder = (std::filesystem::temp_directory_path() / "cogsley_bench_kivo").string();
    std::filesystem::create_directories(folder);
    PAL::SetExecutableDirectoryForTesting(folder.c_str());
    const std::string conf = folder + "/null.conf";
    if (!std::getenv("ALSOFT_CONF")) {
        std::FILE* file = std::fopen(conf.c_str(), "w");
        if (file) {
            std::fputs("[general]\ndrivers=null\n", file);
            std::fclose(file);
        }
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    setenv("ENGINE_FORCE_WINDOWED", "1", 0);
    {
        BenchGame game(static_cast<int>(state.range(0)));
        game.Update();
        game.Step(0.016f);
        for (auto _ : state) game.Step(0.016f);
        game.Shutdown();
    }
    PAL::SetExecutableDirectoryForTesting(nullptr);
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GameStep)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
