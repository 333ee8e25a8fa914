// The framework's per-frame sound work (a Kivo::Game opens its window: run
// under xvfb-run; it pins OpenAL Soft's null backend itself).
//
// BM_SoundFrame: a level of one layer with a camera, 50 looping sound
//   objects (modes 0, 1 and 2 in turn, so the positioned ones are moved
//   every frame) and a jukebox playing a track with a fade time; 100
//   warm-up game steps, then 1,000 frames of the level's update (the
//   objects' updates and the jukebox's, the frame's step 12), reporting the
//   mean and p99 time and the allocations per frame made on the main thread
//   (malloc, calloc and realloc, plus growth of the memory pool's chunks).
//   The audio engine's streaming thread and the mixer are left out of the
//   count.

#include "FrameTimes.h"
#include "KivoBenchmarkSupport.h"

#include "Audio_SoundEngine.h"
#include "Core_SmartPointer.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Sound.h"
#include "TestFiles.h"
#include "TestSounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWarmUpFrames = 100;
constexpr int kFrames = 1000;
constexpr int kSounds = 50;
constexpr float kDt = 1.0f / 60.0f;

// A mono 16-bit tone under <directory>/Resources/<folder>; its engine path.
Core::String WriteTone(const std::string& folder, const std::string& name, double seconds, std::uint32_t rate) {
    const std::string directory = PAL::GetExecutableDirectory();
    std::filesystem::create_directories(std::filesystem::path(directory) / "Resources" / folder);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    TestSupport::WriteBytes(directory + "/Resources/" + folder + "/" + name,
                            TestSupport::SimpleWave(TestSupport::SquareWave16(frames, 1, 0.25f), 1, rate));
    return Core::String((directory + "\\Resources\\" + folder + "\\" + name).c_str());
}

class SoundFactory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return 1; }
    bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }

    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t) override {
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName("sounds");
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(-10.0f));
        level->AddLayer(layer);
        SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
        layer->AddGameObject(camera.Get());
        std::vector<Core::String> effects;
        for (int i = 0; i < 4; ++i) effects.push_back(WriteTone("Sounds", "effect" + std::to_string(i) + ".wav", 0.5, 8000));
        for (int i = 0; i < kSounds; ++i) {
            SmartPointer<Kivo::Sound> sound(
                ENGINE_NEW Kivo::Sound(effects[static_cast<std::size_t>(i % 4)], i % 3, 10.0f, true, 0.0f, false));
            sound->SetPosition(static_cast<float>(i) * 10.0f, 0.0f);
            sound->SetVolume(0.5f);
            layer->AddGameObject(sound.Get());
            sound->Play();
        }
        // Tracks of 30 s at 4 kHz stay below the stream limit and do not end
        // within the frames measured.
        std::vector<Core::String> tracks;
        for (int i = 0; i < 2; ++i)
            tracks.push_back(WriteTone("JukeBoxes/Bench", "track" + std::to_string(i) + ".wav", 30.0, 4000));
        SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(tracks));
        jukeBox->SetFadeTime(1.0f);
        jukeBox->SetRepeat(true);
        jukeBox->PlayMusic(-1);
        level->SetJukeBox(jukeBox);
        return level;
    }
};

class SoundGame : public Kivo::Game {
public:
    SoundGame()
        : Game(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW SoundFactory()), {640, 480, 60, 0, false, false}, 0) {}
};

void BM_SoundFrame(benchmark::State& state) {
    KivoBenchmark::Surroundings surroundings("cogsley_bench_kivo_sound", true);
    SoundGame game;
    game.Update();
    if (!game.GetSoundEngine()->IsInitialised()) {
        state.SkipWithError("no sound device");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) game.Step(kDt);
    Kivo::Level* level = game.GetCurrentLevel();

    // Only this thread's allocations: the streaming thread and the mixer are
    // the audio engine's, not the framework's update.
    HeapCounter::CountOnlyThisThread();
    FrameTimes times(kFrames);
    KivoBenchmark::Allocations allocations;
    for (auto _ : state) {
        KivoBenchmark::Allocations::Begin();
        times.Time([&] { level->UpdateLayers(kDt); });
        KivoBenchmark::Allocations::End();
    }
    times.Report(state, "frame");
    allocations.Report(state, times.Count());
    state.counters["voices"] = static_cast<double>(game.GetSoundEngine()->GetSourceCount());
    game.Shutdown();
}
BENCHMARK(BM_SoundFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
