// The level build: MyLevelFactory::CreateLevel inside a real level switch
// (the 160 collision actors, the preload and decoding of the level's
// pictures, the level, layers, cameras, jukebox and every row of its tables,
// each layer's collision file). The previous build of the level is released
// first, so its pictures load again. Manual time: only CreateLevel counts.
//
// BM_LevelBuild/<L> builds level L from the game's tables; BM_FixtureLevelBuild
// builds level 2 of the test fixture tables (tests/game/data/content). It
// opens the game's window: run it under xvfb-run. The resources are the
// build's (build/<dir>/Resources beside the benchmarks folder; COGSLEY_RESOURCES
// names another folder).

#include "Game_ContentTable.h"
#include "Game_MyGame.h"
#include "Game_MyLevelFactory.h"
#include "KivoBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace GameContent {
const ContentTableSet& ContentFixtureTables();
}

namespace {

std::filesystem::path ResourcesFolder() {
    if (const char* folder = std::getenv("COGSLEY_RESOURCES")) return folder;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "Resources";
}

// Times each CreateLevel.
class TimedFactory : public MyLevelFactory {
public:
    using MyLevelFactory::MyLevelFactory;
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        const auto start = std::chrono::steady_clock::now();
        Core::SmartPointer<Kivo::Level> level = MyLevelFactory::CreateLevel(index);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return level;
    }
    double seconds = 0.0;
};

void BuildLevel(benchmark::State& state, const GameContent::ContentTableSet& tables, std::uint32_t index) {
    KivoBenchmark::Surroundings surroundings("cogsley_bench_level_build");
    std::error_code error;
    std::filesystem::create_directory_symlink(ResourcesFolder(), std::filesystem::path(surroundings.Folder()) / "Resources",
                                              error);
    Core::SmartPointer<TimedFactory> factory(ENGINE_NEW TimedFactory(tables));
    Core::SmartPointer<MyGame> game(ENGINE_NEW MyGame(factory.Get(), {1280, 768, 60, 0, false, false}, index));
    game->Update();  // the first build
    for (auto _ : state) {
        game->GoToLevel(index);
        game->Step(1.0f / 60.0f);
        state.SetIterationTime(factory->seconds);
    }
    std::uint32_t rows = 0;
    for (std::uint32_t y = 0; y < MyLevelFactory::kLayersCount; ++y)
        if (const auto* layer = tables.FindLayer(index, y)) rows += layer->rowCount;
    state.counters["rows"] = rows;
    game->Shutdown();
}

void BM_LevelBuild(benchmark::State& state) {
    BuildLevel(state, GameContent::GameContentTables(), static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_LevelBuild)->DenseRange(0, 10)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_FixtureLevelBuild(benchmark::State& state) { BuildLevel(state, GameContent::ContentFixtureTables(), 2); }
BENCHMARK(BM_FixtureLevelBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace
