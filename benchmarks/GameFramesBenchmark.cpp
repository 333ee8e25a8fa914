// bench_GameFrames: what a frame of the real game costs, level by level. A
// program, not a Google Benchmark; run it under
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/release/bench_GameFrames
// (it sits at the build root, beside Resources/).
//
// Part 1: the game outside the test mode, limiter on, 5 s of the intro: the
// shortest and the median frame step (Kivo::Game::GetFrameTime).
// Part 2: the game under the test mode (steps of 1/60 s, limiter and vsync
// off, every frame drawn at 1280 x 768) goes through the eleven levels: the
// intro, level 1 (the title) after RETURN, levels 2-9 through the level
// select, the story room through the level flow. In each it plays the 600
// frames after the fade-in with a simple driver (walk right, walk left, a
// jump now and then; no level plans) and records per frame the main thread's
// CPU time and the whole frame's wall time (GL finished), the render queue's
// batches, and the pictures loaded after the level's first frame. It prints
// p50, p95, p99 and the maximum of both times, the build frame's wall time
// and the machine.

#include "Engine_Application.h"
#include "Engine_RenderQueue.h"
#include "Game_Cogsley.h"
#include "Game_MyGame.h"
#include "Input_Keyboard.h"
#include "Kivo_FindObject.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Kivo_TestMode.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMeasured = 600;
// Engine key codes.
constexpr int kReturn = 9, kA = 53, kD = 56, kW = 75, kF11 = 109, kNumpad1 = 84;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Key(int code, bool held) { Kivo::TestMode::SetDriverKey(Input::GetVirtualKey(code), held); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

float BlackLoadOpacity() {
    const Kivo::Sprite* black = Kivo::FindObject<Kivo::Sprite>(Core::String("blackLoad"));
    return black ? black->GetOpacity() : 0.0f;
}

struct LevelRow {
    std::uint32_t index = 0;
    std::string name;
    double buildSeconds = 0;
    std::vector<double> cpu, wall;
    double batches = 0, sprites = 0;
    std::uint64_t lateLoads = 0;
};

class FrameDriver : public Kivo::TestMode::Driver {
public:
    void AfterStep(Kivo::Game& base) override {
        MyGame& game = static_cast<MyGame&>(base);
        glFinish();
        const double cpu = ThreadCpu(), wall = Wall();
        const double frameCpu = cpu - lastCpu_, frameWall = wall - lastWall_;
        lastCpu_ = cpu;
        lastWall_ = wall;
        if (glRenderer_.empty()) {
            const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            glRenderer_ = text ? text : "unknown";
        }
        Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent();
        const Renderer::TextureCache* cache = Renderer::TextureCache::GetCurrent();
        const std::uint64_t loads = cache ? cache->GetLoadCount() : 0;
        ++frame_;

        const Kivo::Level* level = game.GetCurrentLevel();
        const std::uint32_t index = game.GetCurrentLevelIndex();
        if (level != level_) {  // this frame built it
            level_ = level;
            levelFrame_ = 0;
            if (index == target() && !measuring_) buildSeconds_ = frameWall;
            loadsAtLevelStart_ = loads;
            for (int code : {kA, kD, kW, kReturn, kF11}) Key(code, false);
        }
        ++levelFrame_;

        if (!measuring_) {
            Enter(game, index);
        } else {
            LevelRow& row = rows_.back();
            row.cpu.push_back(frameCpu);
            row.wall.push_back(frameWall);
            if (queue) {
                row.batches += queue->GetBatchStatistics().batches;
                row.sprites += queue->GetBatchStatistics().sprites;
            }
            Play(static_cast<int>(row.cpu.size()));
            if (static_cast<int>(row.cpu.size()) == kMeasured) {
                row.lateLoads = loads - loadsAtLevelStart_;
                row.batches /= kMeasured;
                row.sprites /= kMeasured;
                measuring_ = false;
                for (int code : {kA, kD, kW}) Key(code, false);
                if (++next_ == order_.size()) {
                    Print();
                    Kivo::TestMode::Finish(0);
                }
                enterFrame_ = 0;
            }
        }
        if (queue) queue->ResetBatchStatistics();
    }

private:
    std::uint32_t target() const { return next_ < order_.size() ? order_[next_] : 99; }

    // Gets into the next level and waits for its fade-in.
    void Enter(MyGame& game, std::uint32_t index) {
        const std::uint32_t want = target();
        ++enterFrame_;
        if (enterFrame_ > 3000) {
            std::fprintf(stderr, "bench_GameFrames: level %u not reached\n", want);
            Kivo::TestMode::Finish(1);
            return;
        }
        if (index == want && levelFrame_ > 1) {
            // The intro and the title have their own fades: 60 frames in.
            const bool ready = (want <= 1) ? levelFrame_ > 60 : BlackLoadOpacity() <= 0.0f;
            if (ready) {
                LevelRow row;
                row.index = want;
                row.name = game.GetCurrentLevel()->GetName().ToStdString();
                row.buildSeconds = buildSeconds_;
                rows_.push_back(row);
                measuring_ = true;
                for (int code : {kA, kD, kW, kReturn, kF11}) Key(code, false);
            }
            return;
        }
        const bool even = enterFrame_ % 20 < 10;
        if (want == 1) {
            Key(kReturn, index == 0 && enterFrame_ == 10);  // one press skips the intro
        } else if (want == 10) {
            if (index != 10 && enterFrame_ == 1) game.LevelSM->ChangeState("STORY_ROOM");
        } else if (index != want) {
            // The level select: F11, then the keypad.
            const bool cheat = game.LevelSM && std::string(game.LevelSM->GetState(game.LevelSM->GetCurrent())
                                                               ->GetName()
                                                               .ToStdString()) == "Cheat";
            Key(kF11, !cheat && even);
            Key(kNumpad1 + static_cast<int>(want) - 1, cheat && even);
        }
    }

    // The measured frames: right for 90 frames, left for 90, a jump every 45.
    void Play(int n) {
        const bool right = (n / 90) % 2 == 0;
        Key(kD, right);
        Key(kA, !right);
        Key(kW, n % 45 < 2);
    }

    void Print() const {
        std::printf("\nmachine: %u cores, %s; GL renderer: %s\n", std::thread::hardware_concurrency(),
                    CpuModel().c_str(), glRenderer_.c_str());
        std::printf("%d frames after each level's fade-in, every frame drawn at 1280 x 768, limiter off\n\n",
                    kMeasured);
        std::printf("| level | build frame ms | CPU p50 | p95 | p99 | max | frame p50 | p95 | p99 | max | batches | "
                    "sprites | late loads |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (const LevelRow& r : rows_) {
            auto ms = [](double s) { return s * 1000.0; };
            std::printf("| %u %s | %.0f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f | %.0f | %llu |\n",
                        r.index, r.name.c_str(), ms(r.buildSeconds), ms(Percentile(r.cpu, 0.5)),
                        ms(Percentile(r.cpu, 0.95)), ms(Percentile(r.cpu, 0.99)), ms(Percentile(r.cpu, 1.0)),
                        ms(Percentile(r.wall, 0.5)), ms(Percentile(r.wall, 0.95)), ms(Percentile(r.wall, 0.99)),
                        ms(Percentile(r.wall, 1.0)), r.batches, r.sprites,
                        static_cast<unsigned long long>(r.lateLoads));
        }
        std::fflush(stdout);
    }

    std::vector<std::uint32_t> order_ = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::size_t next_ = 0;
    std::vector<LevelRow> rows_;
    bool measuring_ = false;
    const Kivo::Level* level_ = nullptr;
    std::uint64_t frame_ = 0, levelFrame_ = 0, enterFrame_ = 0, loadsAtLevelStart_ = 0;
    double lastCpu_ = ThreadCpu(), lastWall_ = Wall(), buildSeconds_ = 0;
    std::string glRenderer_;
};

// Part 1: the intro outside the test mode, limiter on.
class LimitedIntro : public MyGame {
public:
    LimitedIntro() : MyGame(CreateCogsleyLevelFactory(), MyGame::Settings(), 0) {}
    void OnUpdate(float dt) override {
        MyGame::OnUpdate(dt);
        // (Milliseconds; from the fifth frame on, after the build and the
        // first presents.)
        if (++frames_ > 4) steps_.push_back(GetFrameTime());
        if (start_ == 0) start_ = Wall();
        if (Wall() - start_ >= 5.0) {
            std::vector<double> s = steps_;
            std::sort(s.begin(), s.end());
            const double median = s.empty() ? 0 : s[s.size() / 2];
            std::printf("intro, limiter on, 5 s: %zu frames; frame step shortest %.3f ms, median %.3f ms "
                        "(1/60 s = 16.667 ms; median off by %+.2f %%)\n",
                        s.size(), s.empty() ? 0 : s.front(), median, (median * 0.06 - 1) * 100);
            std::fflush(stdout);
            Engine::Application::Exit(0);
        }
    }

private:
    int frames_ = 0;
    double start_ = 0;
    std::vector<double> steps_;
};

std::unique_ptr<FrameDriver> g_driver;

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    const std::string arguments = commandLine ? commandLine : "";
    if (arguments == "--limited-intro") return Core::SmartPointer<Engine::Application>(ENGINE_NEW LimitedIntro());

    // Part 1 in a process of its own (the test mode cannot be left).
    const std::string self = "'/proc/" + std::to_string(getpid()) + "/exe' --limited-intro";
    std::fflush(stdout);
    if (std::system(("ENGINE_FORCE_WINDOWED=1 ALSOFT_DRIVERS=null " + self).c_str()) != 0)
        std::fprintf(stderr, "bench_GameFrames: the limited intro run failed\n");

    Kivo::TestMode::Settings settings;
    settings.render = true;
    settings.renderEvery = 1;
    settings.maxFrames = 40000;
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    if (!Kivo::TestMode::Configure(settings, error)) {
        std::fprintf(stderr, "bench_GameFrames: %s\n", error.c_str());
        return nullptr;
    }
    g_driver = std::make_unique<FrameDriver>();
    Kivo::TestMode::SetDriver(g_driver.get());
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
