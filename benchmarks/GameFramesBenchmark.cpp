// bench_GameFrames: what a frame of the real game costs, level by level. A
// program, not a Google Benchmark; run it under
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/release/bench_GameFrames
// (it sits at the build root, beside Resources/).
//
// Phase 1: the game outside the test mode, limiter on, 5 s of the intro: the
// shortest and the median frame step (Kivo::Game::GetFrameTime).
// Phase 2: the game under the test mode (steps of 1/60 s, limiter and vsync
// off, every frame drawn at 1280 x 768), driven by the level bots' full plan:
// the intro (left to run on its own for its measured frames), level 1 from
// the title through its play, every level through the story room, level 9's
// walk, the ending and the title again. In each of the eleven levels it
// measures the 600 frames after the fade-in (the story room's are gathered
// over its visits; a level the plan leaves sooner has fewer) and records per
// frame the main thread's CPU time and the whole frame's wall time (GL
// finished and the last present), the render queue's batches, and the
// pictures loaded after the level's first frame. The runner's own work
// (its checks and checkpoint screenshots) is left out of the times. It
// prints p50, p95, p99 and the maximum of both times, the build frame's wall
// time and the machine; the plan's screenshots and verdict go to
// artifacts/bench_GameFrames/.

#include "Bot.h"
#include "Engine_Application.h"
#include "Engine_RenderQueue.h"
#include "Game_Cogsley.h"
#include "Game_MyGame.h"
#include "Kivo_Level.h"
#include "Kivo_TestMode.h"
#include "PlanSteps.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMeasured = 600;
constexpr std::uint32_t kLevels = 11;
// The intro and the title have fades of their own: measured from 60 frames in.
constexpr std::uint64_t kOwnFade = 60;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The CPU time of every thread of the process (the main thread and the
// rasteriser's): the work a frame takes, which a busy machine stretches far
// less than the frame's wall time.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Involuntary context switches of the calling thread so far: the times the
// scheduler took it off a core while it could still run.
long Preemptions() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

struct LevelRow {
    std::string name;
    double buildSeconds = -1;  // the first visit's build frame
    std::vector<double> cpu, wall, processCpu;
    // Fragments a frame (COGSLEY_COUNT_FRAGMENTS set).
    std::vector<double> fragments;
    // The CPU times of the frames during which the thread was not preempted.
    std::vector<double> steadyCpu;
    double batches = 0, sprites = 0;
    std::uint64_t lateLoads = 0;
};

// Measures the frames around the level bots' runner, which plays the game.
class FrameMeter : public Kivo::TestMode::Driver {
public:
    explicit FrameMeter(Bot::Runner& runner) : runner_(runner) {}

    // With COGSLEY_COUNT_FRAGMENTS set, an occlusion query around each frame
    // counts the fragments the rasteriser shades (into any buffer): the
    // pixel work, whatever the machine's load. The query costs a little
    // time itself.
    struct Queries {
        PFNGLGENQUERIESPROC gen = nullptr;
        PFNGLBEGINQUERYPROC begin = nullptr;
        PFNGLENDQUERYPROC end = nullptr;
        PFNGLGETQUERYOBJECTUIVPROC get = nullptr;
        GLuint query = 0;
        bool active = false;
    };

    void AfterStep(Kivo::Game& base) override {
        MyGame& game = static_cast<MyGame&>(base);
        glFinish();
        const double frameCpu = ThreadCpu() - lastCpu_, frameWall = Wall() - lastWall_;
        const double frameProcessCpu = ProcessCpu() - lastProcessCpu_;
        double frameFragments = -1.0;
        if (queries_.active) {
            queries_.end(GL_SAMPLES_PASSED);
            GLuint count = 0;
            queries_.get(queries_.query, GL_QUERY_RESULT, &count);
            frameFragments = count;
            queries_.active = false;
        }
        const bool preempted = Preemptions() != lastPreemptions_;
        if (glRenderer_.empty()) {
            const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            glRenderer_ = text ? text : "unknown";
        }
        Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent();
        const Renderer::TextureCache* cache = Renderer::TextureCache::GetCurrent();
        const std::uint64_t loads = cache ? cache->GetLoadCount() : 0;

        const Kivo::Level* level = game.GetCurrentLevel();
        const std::uint32_t index = game.GetCurrentLevelIndex();
        LevelRow* row = index < kLevels ? &rows_[index] : nullptr;
        if (level != level_ || index != index_) {  // this frame built it
            level_ = level;
            index_ = index;
            levelFrame_ = 0;
            fadedIn_ = false;
            loadsAtLevelStart_ = loads;
            if (row && row->buildSeconds < 0) {
                row->buildSeconds = frameWall;
                row->name = level ? level->GetName().ToStdString() : "";
            }
        }
        ++levelFrame_;
        if (!fadedIn_ && levelFrame_ > 1)
            fadedIn_ = index <= 1 ? levelFrame_ > kOwnFade : Bot::BlackLoadOpacity() <= 0.0f;
        if (row && fadedIn_ && row->cpu.size() < kMeasured) {
            row->cpu.push_back(frameCpu);
            row->wall.push_back(frameWall);
            row->processCpu.push_back(frameProcessCpu);
            if (frameFragments >= 0.0) row->fragments.push_back(frameFragments);
            if (!preempted) row->steadyCpu.push_back(frameCpu);
            if (queue) {
                row->batches += queue->GetBatchStatistics().batches;
                row->sprites += queue->GetBatchStatistics().sprites;
            }
        }
        if (row) row->lateLoads += loads - loadsAtLevelStart_;
        loadsAtLevelStart_ = loads;
        if (queue) queue->ResetBatchStatistics();

        // The intro plays on its own (the plan would skip it at once) until
        // its frames are measured.
        const bool introPlays = index == 0 && rows_[0].cpu.size() < kMeasured;
        if (!introPlays) runner_.AfterStep(base);
        if (runner_.IsFinished() && !printed_) {
            printed_ = true;
            Print();
        }
        lastCpu_ = ThreadCpu();
        lastWall_ = Wall();
        if (std::getenv("COGSLEY_COUNT_FRAGMENTS")) {
            if (!queries_.gen) {
                queries_.gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
                queries_.begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
                queries_.end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
                queries_.get = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
                if (queries_.gen && queries_.begin && queries_.end && queries_.get) queries_.gen(1, &queries_.query);
            }
            if (queries_.query != 0) {
                queries_.begin(GL_SAMPLES_PASSED, queries_.query);
                queries_.active = true;
            }
        }
        lastProcessCpu_ = ProcessCpu();
        lastPreemptions_ = Preemptions();
    }

private:
    void Print() const {
        std::printf("\nmachine: %u cores, %s; GL renderer: %s\n", std::thread::hardware_concurrency(),
                    CpuModel().c_str(), glRenderer_.c_str());
        std::printf("up to %zu frames after each level's fade-in, driven by the level bots' full plan; every frame "
                    "drawn at 1280 x 768, limiter off\n\n",
                    kMeasured);
        std::printf("| level | build frame ms | frames | CPU p50 | p95 | p99 | max | frame p50 | p95 | p99 | max | "
                    "batches | sprites | late loads |\n"
                    "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (std::uint32_t i = 0; i < kLevels; ++i) {
            const LevelRow& r = rows_[i];
            const double n = r.cpu.empty() ? 1.0 : static_cast<double>(r.cpu.size());
            auto ms = [](double s) { return s * 1000.0; };
            std::printf("| %u %s | %.0f | %zu | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.1f | %.1f | %.0f | "
                        "%llu |\n",
                        i, r.name.empty() ? "(not reached)" : r.name.c_str(), ms(std::max(0.0, r.buildSeconds)),
                        r.cpu.size(), ms(Percentile(r.cpu, 0.5)), ms(Percentile(r.cpu, 0.95)),
                        ms(Percentile(r.cpu, 0.99)), ms(Percentile(r.cpu, 1.0)), ms(Percentile(r.wall, 0.5)),
                        ms(Percentile(r.wall, 0.95)), ms(Percentile(r.wall, 0.99)), ms(Percentile(r.wall, 1.0)),
                        r.batches / n, r.sprites / n, static_cast<unsigned long long>(r.lateLoads));
        }
        // The main thread's CPU time counts only its time on a core; a frame
        // in which the scheduler took it off a core (the machine busy with
        // other work) pays again for caches others have filled.
        // The process's CPU time a frame (all threads: the rasteriser's work
        // too), the measure to compare on a shared machine.
        std::printf("\n| level | frames preempted | CPU p99 of the frames not preempted | process CPU p50 | "
                    "p95 | mean |\n|---|---:|---:|---:|---:|---:|\n");
        for (std::uint32_t i = 0; i < kLevels; ++i) {
            const LevelRow& r = rows_[i];
            double total = 0;
            for (const double t : r.processCpu) total += t;
            const double mean = r.processCpu.empty() ? 0.0 : total / static_cast<double>(r.processCpu.size());
            std::printf("| %u %s | %zu | %.2f | %.1f | %.1f | %.1f |\n", i,
                        r.name.empty() ? "(not reached)" : r.name.c_str(), r.cpu.size() - r.steadyCpu.size(),
                        1000.0 * Percentile(r.steadyCpu, 0.99), 1000.0 * Percentile(r.processCpu, 0.5),
                        1000.0 * Percentile(r.processCpu, 0.95), 1000.0 * mean);
        }
        if (queries_.query != 0) {
            std::printf("\n| level | fragments a frame, millions: p50 | p95 |\n|---|---:|---:|\n");
            for (std::uint32_t i = 0; i < kLevels; ++i) {
                const LevelRow& r = rows_[i];
                std::printf("| %u %s | %.3f | %.3f |\n", i, r.name.empty() ? "(not reached)" : r.name.c_str(),
                            Percentile(r.fragments, 0.5) * 1e-6, Percentile(r.fragments, 0.95) * 1e-6);
            }
        }
        std::fflush(stdout);
    }

    Bot::Runner& runner_;
    std::array<LevelRow, kLevels> rows_;
    const Kivo::Level* level_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint64_t levelFrame_ = 0, loadsAtLevelStart_ = 0;
    bool fadedIn_ = false, printed_ = false;
    double lastCpu_ = ThreadCpu(), lastWall_ = Wall(), lastProcessCpu_ = ProcessCpu();
    long lastPreemptions_ = Preemptions();
    std::string glRenderer_;
    Queries queries_;
};

// Phase 1: the intro outside the test mode, limiter on.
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

std::unique_ptr<Bot::Runner> g_runner;
std::unique_ptr<FrameMeter> g_meter;

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    const std::string arguments = commandLine ? commandLine : "";
    if (arguments == "--limited-intro") return Core::SmartPointer<Engine::Application>(ENGINE_NEW LimitedIntro());

    // "--plan NAME" measures only the levels another bot plan plays (a
    // level's own plan starts in that level), without phase 1.
    std::string planName = "full";
    if (arguments.rfind("--plan ", 0) == 0) {
        planName = arguments.substr(7);
    } else {
        // Phase 1 in a process of its own (the test mode cannot be left).
        const std::string self = "'/proc/" + std::to_string(getpid()) + "/exe' --limited-intro";
        std::fflush(stdout);
        if (std::system(("ENGINE_FORCE_WINDOWED=1 ALSOFT_DRIVERS=null " + self).c_str()) != 0)
            std::fprintf(stderr, "bench_GameFrames: the limited intro run failed\n");
    }

    const Bot::PlanInfo* plan = Bot::FindPlan(planName);
    if (!plan) {
        std::fprintf(stderr, "bench_GameFrames: there is no bot plan \"%s\"\n", planName.c_str());
        return nullptr;
    }
    const std::filesystem::path folder = Bot::BuildRoot() / "artifacts" / "bench_GameFrames";
    g_runner = std::make_unique<Bot::Runner>(*plan, folder, folder / "summary.txt", 1);
    g_meter = std::make_unique<FrameMeter>(*g_runner);

    Kivo::TestMode::Settings settings;
    settings.seed = 1;
    settings.render = true;
    settings.renderEvery = 1;
    // The plan's budget, the intro's measured frames, and a backstop.
    settings.maxFrames = plan->budget + kMeasured + kOwnFade + 120;
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    if (!Kivo::TestMode::Configure(settings, error)) {
        std::fprintf(stderr, "bench_GameFrames: %s\n", error.c_str());
        return nullptr;
    }
    Kivo::TestMode::SetDriver(g_meter.get());
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
