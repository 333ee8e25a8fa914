// State machines in a frame: 200 owners each update one three-level machine
// (18 states at the top, like the game's level-flow machine, one of them a
// machine of 6 states, one of those a machine of 4), with callbacks and
// conditions that keep every level switching, hold times running and a
// ChangeState now and then. One benchmark iteration is one frame of all 200
// owners; 10,000 frames after 600 of warm-up. After warm-up a frame must
// allocate nothing: C-heap allocations are counted through a malloc front
// and the pool's chunk counts compared before and after.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HeapCounter.h"
#include "Kivo_StateMachine.h"
#include "Kivo_StateMachineBuilder.h"

using HeapCounter::g_allocations;
using HeapCounter::g_counting;
using HeapCounter::PoolChunks;

namespace {

struct Robot {
    int tick = 0;
    int phase = 0;
    float timer = 0.0f;
    float work = 0.0f;
    int entries = 0;

    void Enter(float) {
        timer = 0.0f;
        ++entries;
    }
    void Work(float dt) {
        timer += dt;
        work += dt * 0.5f;
    }
    void Leave(float) { work *= 0.5f; }
    bool Often(float) { return (tick + phase) % 5 == 0; }
    bool Sometimes(float) { return (tick + phase) % 17 == 0; }
    bool Rarely(float) { return (tick + phase) % 97 == 0; }
    bool Never(float) { return false; }
    bool Waited(float) { return timer > 0.5f; }
    bool Steady(float) { return work > 0.01f; }
};

const Kivo::StateCallbackName<Robot> kCallbacks[] = {
    {"Enter", &Robot::Enter}, {"Work", &Robot::Work}, {"Leave", &Robot::Leave}};
const Kivo::StateConditionName<Robot> kConditions[] = {
    {"Often", &Robot::Often},   {"Sometimes", &Robot::Sometimes}, {"Rarely", &Robot::Rarely},
    {"Never", &Robot::Never},   {"Waited", &Robot::Waited},       {"Steady", &Robot::Steady}};

// The rows, with their names kept for the whole run.
struct Rows {
    std::vector<std::string> names;
    std::vector<Kivo::StateRow> top, mid, low;
    std::vector<Kivo::TransitionRow> topT, midT, lowT;
    std::vector<Kivo::MachineRows> table;

    const char* Name(const std::string& name) {
        for (const std::string& kept : names)
            if (kept == name) return kept.c_str();
        return nullptr;
    }

    Rows() {
        names.reserve(64);
        auto keep = [this](const std::string& name) {
            if (!Name(name)) names.push_back(name);
            return Name(name);
        };
        for (int i = 0; i < 17; ++i) top.push_back({keep("S" + std::to_string(i)), "Enter", "Work", "Leave", 0.0f, nullptr});
        top.push_back({keep("MID"), "Enter", nullptr, nullptr, 0.1f, "Mid"});
        // A "cheat" state with nine transitions that never fire, as in the
        // level-flow machine; a chain through the rest with hold times.
        for (int i = 1; i <= 9; ++i) topT.push_back({"S0", Name("S" + std::to_string(i)), "Never", 0.0f});
        topT.push_back({"S0", "S1", "Often", 0.0f});
        for (int i = 1; i < 17; ++i) {
            const std::string from = "S" + std::to_string(i);
            const std::string to = i == 16 ? "MID" : "S" + std::to_string(i + 1);
            topT.push_back({Name(from), keep(to), "Never", 0.0f});
            const char* condition = i % 4 == 0 ? "Steady" : i % 3 == 0 ? "Waited" : "Often";
            topT.push_back({Name(from), Name(to), condition, i % 4 == 0 ? 0.05f : 0.0f});
        }
        topT.push_back({"MID", "S0", "Rarely", 0.0f});

        for (int i = 0; i < 5; ++i) mid.push_back({keep("M" + std::to_string(i)), "Enter", "Work", "Leave", 0.0f, nullptr});
        mid.push_back({keep("LOW"), "Enter", nullptr, nullptr, 0.0f, "Low"});
        for (int i = 0; i < 5; ++i) midT.push_back({Name("M" + std::to_string(i)), Name(i == 4 ? "LOW" : "M" + std::to_string(i + 1)), "Often", 0.0f});
        midT.push_back({"LOW", "M0", "Sometimes", 0.0f});

        for (int i = 0; i < 4; ++i) low.push_back({keep("L" + std::to_string(i)), "Enter", "Work", "Leave", 0.0f, nullptr});
        for (int i = 0; i < 4; ++i) lowT.push_back({Name("L" + std::to_string(i)), Name("L" + std::to_string((i + 1) % 4)), "Waited", 0.0f});

        table = {{"BigSM", "S0", top, topT}, {"Mid", "M0", mid, midT}, {"Low", "L0", low, lowT}};
    }
};

void BM_StateMachineFrame(benchmark::State& state) {
    const int owners = static_cast<int>(state.range(0));
    static Rows rows;
    const Kivo::StateMachineNames<Robot> names{kCallbacks, kConditions};
    std::vector<Robot> robots(static_cast<std::size_t>(owners));
    std::vector<Core::SmartPointer<Kivo::StateMachine<Robot>>> machines;
    for (int i = 0; i < owners; ++i) {
        robots[static_cast<std::size_t>(i)].phase = i;
        auto build = Kivo::BuildStateMachine<Robot>(rows.table, "BigSM", names, &robots[static_cast<std::size_t>(i)]);
        if (!build) {
            state.SkipWithError(build.error.c_str());
            return;
        }
        machines.push_back(build.machine);
    }
    const float dt = 1.0f / 60.0f;
    int frame = 0;
    auto step = [&] {
        ++frame;
        for (std::size_t i = 0; i < machines.size(); ++i) {
            robots[i].tick = frame;
            if ((frame + static_cast<int>(i)) % 300 == 0) machines[i]->ChangeState("S5");
            machines[i]->UpdateWithOwner(dt);
        }
    };
    for (int i = 0; i < 600; ++i) step();  // warm-up

    const std::size_t chunksBefore = PoolChunks();
    g_allocations = 0;
    long frames = 0;
    int entriesBefore = 0;
    for (const Robot& robot : robots) entriesBefore += robot.entries;
    for (auto _ : state) {
        g_counting = true;
        step();
        g_counting = false;
        ++frames;
    }
    int entries = -entriesBefore;
    for (const Robot& robot : robots) entries += robot.entries;
    state.counters["heap_allocs_per_frame"] = static_cast<double>(g_allocations.load()) / static_cast<double>(frames);
    state.counters["pool_chunks_added"] = static_cast<double>(PoolChunks() - chunksBefore);
    state.counters["entries_per_frame"] = static_cast<double>(entries) / static_cast<double>(frames);
    state.SetItemsProcessed(frames * owners);
}
BENCHMARK(BM_StateMachineFrame)->Arg(200)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
