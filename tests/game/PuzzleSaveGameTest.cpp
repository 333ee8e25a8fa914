// Saving and loading a level holding one object of each puzzle class that
// owns a machine: the machines come back in the state they were saved in.
// With PUZZLE_GAME_SAVE_SEEDS set to a folder, the test also writes its save
// there (the seed of the game's save fuzzer, fuzz/corpus/game_save).

#include "Game_BulletAClass.h"
#include "Game_ExitClass.h"
#include "Game_LadderClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Game_SentryClass.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace PuzzleTest;

// What a machine's save keeps that the test compares.
struct MachineState {
    int current = -1;
    float timeInState = -1.0f;
    bool firstUpdate = true;
    std::vector<float> elapsed;  // the current state's transition timers

    bool operator==(const MachineState&) const = default;
};

template <typename T>
MachineState StateOf(const MachineRef<T>& machine) {
    MachineState state;
    if (!machine) return state;
    state.current = machine->GetCurrent();
    state.timeInState = machine->GetTimeInState();
    state.firstUpdate = machine->IsFirstUpdate();
    for (const auto& transition : machine->GetState(machine->GetCurrent())->GetTransitions())
        state.elapsed.push_back(transition.elapsed);
    return state;
}

std::vector<MachineState> Machines(GameTest::GameTestHarness& h) {
    std::vector<MachineState> states;
    const auto add = [&states](const MachineState& state) { states.push_back(state); };
    BulletAClass* bullet = h.Find<BulletAClass>("bulletA");
    ExitClass* exit = h.Find<ExitClass>("exit");
    LadderClass* ladder = h.Find<LadderClass>("ladder01");
    RainClass* rain = h.Find<RainClass>("masterRain");
    SentryClass* sentry = h.Find<SentryClass>("sentry01");
    EXPECT_TRUE(bullet && exit && ladder && rain && sentry);
    if (!(bullet && exit && ladder && rain && sentry)) return states;
    add(StateOf(bullet->bulletASM));
    add(StateOf(exit->doorSM));
    add(StateOf(ladder->climbStateSM));
    add(StateOf(rain->rainSM));
    add(StateOf(sentry->sentrySM));
    return states;
}

TEST(PuzzleSaveTest, TheMachinesOfAPuzzleLevelComeBackFromASave) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 7, [&h](Kivo::Layer& layer) {
        for (const char* sound : {"canonSound", "canExitSound", "openSound", "closeSound"}) AddSound(h, layer, sound);
        Add<LadderClass>(layer, "ladder01", 0.0f, 0.0f, {102, 2, {kPlayerZ}, 0},
                         Animations({{"LADDER2", "LADDER2", 1, 1, 1}}));
        Add<ExitClass>(layer, "exit", 600.0f, 0.0f, {kExitActor, 4, {}},
                       Animations({{"EXIT", "EXIT", 2, 1, 2}, {"EXITOPEN", "EXITOPEN", 7, 1, 7},
                                   {"EXITCLOSE", "EXITCLOSE", 7, 1, 7}}));
        BulletAClass* bullet = Add<BulletAClass>(layer, "bulletA", -600.0f, 300.0f, {kBulletActor, 3, {}},
                                                 Animations({{"BULLETA", "BULLETA", 1, 1, 1}}));
        GiveBody(*bullet, 0.0f);
        bullet->SetVelocity(Math::Vector2D(5.0f, 0.0f));
        Add<RainClass>(layer, "masterRain", 600.0f, 600.0f, {kRainActor, 0, {0}},
                       Animations({{"RAIN", "RAIN", 2, 1, 2}}));
        Add<SentryClass>(layer, "sentry01", -300.0f, 0.0f, {kSentryActor, 0, {}},
                         Animations({{"SENTRY", "SENTRY", 2, 1, 2}}));
        Add<PlayerClass>(layer, "player", 0.0f, 10.0f, {kPlayerActor, kPlayerZ, {2}});
    });
    // Into the middle of things: the sentry is firing, the ladder's machine
    // runs, and the door has just opened (its near flag is not saved: it is
    // saved within its first 0.6 s, when the flag is not asked).
    h.Step(90);
    ExitClass* exit = h.Find<ExitClass>("exit");
    ASSERT_NE(exit, nullptr);
    JumpTo(*exit, 60.0f, 0.0f);
    h.Step(10);
    ASSERT_EQ(exit->doorSM->GetCurrent(), 1);

    h.Game().SaveGame("puzzle");
    h.Step();
    const std::vector<MachineState> saved = Machines(h);
    ASSERT_EQ(saved.size(), 5u);
    const std::filesystem::path file = h.Folder() / "Saves" / "puzzle";
    ASSERT_TRUE(std::filesystem::exists(file));
    if (const char* seeds = std::getenv("PUZZLE_GAME_SAVE_SEEDS")) {
        std::filesystem::create_directories(seeds);
        std::filesystem::copy_file(file, std::filesystem::path(seeds) / "puzzle-machines.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Later states, then the load (served by the next step, which then
    // updates once, as the step after the save did).
    h.Step(45);
    ASSERT_NE(Machines(h), saved);
    h.Game().LoadGame("puzzle");
    h.Step();
    const std::vector<MachineState> loaded = Machines(h);
    ASSERT_EQ(loaded.size(), saved.size());
    const char* names[] = {"BulletASM", "AnimationSM", "CLIMBSTATESM", "rainSM", "sentrySM"};
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(loaded[i].current, saved[i].current);
        EXPECT_NEAR(loaded[i].timeInState, saved[i].timeInState, 1e-5f);
        EXPECT_EQ(loaded[i].firstUpdate, saved[i].firstUpdate);
        ASSERT_EQ(loaded[i].elapsed.size(), saved[i].elapsed.size());
        for (std::size_t t = 0; t < saved[i].elapsed.size(); ++t)
            EXPECT_NEAR(loaded[i].elapsed[t], saved[i].elapsed[t], 1e-5f);
    }
    // The machines run on the loaded objects, not on the ones they replaced.
    SentryClass* sentry = h.Find<SentryClass>("sentry01");
    ASSERT_NE(sentry, nullptr);
    EXPECT_EQ(sentry->sentrySM->GetOwner(), sentry);
}

}  // namespace
