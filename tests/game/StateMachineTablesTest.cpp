/*
 * Checks the game's state-machine row tables against a reference list kept in this test. The first
 * test resolves each listed machine with Kivo::ResolveStateMachineRows and compares its state
 * count, transition count and initial state. The second walks AllGameMachineTables and requires
 * the same owner and machine pairs in the same order. The other two check row rules the resolver
 * does not check, and that states other code switches to by name exist. Totals of 22 machines and
 * 132 states are checked from both sides, so adding or dropping a machine fails more than one
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Game_StateMachineTables.h"

namespace {

// The machines of the game, kept here apart from the rows: each owner's
// machines in the order the owner builds and saves them, with the number of
// states and transitions and the initial state.
struct ExpectedMachine {
    const char* owner;
    const char* machine;
    std::size_t states;
    std::size_t transitions;
    // Index of the initial state among the resolved states; initialName must name that same state,
    // so the index and the name are checked against each other.
    std::int32_t initial;
    const char* initialName;
};

// Order matters: OwnersHoldExactlyTheirMachines compares this list element by element with the
// tables. Each owner's machines must therefore stay together, in the order the tables list them.
// An owner with several machines, such as Level5Class, still appears only once in the tables.
const ExpectedMachine kExpectedMachines[] = {
    {"BulletAClass", "BulletASM", 2, 1, 1, "normal"},
    {"CameraClass", "CameraShakeSM", 1, 0, 0, "Camera_Shake"},
    {"ExitClass", "AnimationSM", 3, 3, 0, "NORMAL"},
    {"IntroClass", "IntroSM", 6, 5, 0, "SHOWSTENNICK"},
    {"LadderClass", "CLIMBSTATESM", 2, 2, 0, "NORMAL"},
    {"Level1Class", "menuSM", 25, 34, 19, "STAR"},
    {"Level2Class", "EventSM", 3, 2, 0, "idle"},
    {"Level4Class", "EventSM", 3, 4, 0, "idle"},
    {"Level5Class", "Level5SM", 4, 3, 0, "FIRSTSTATE"},
    {"Level5Class", "EventSM", 3, 4, 2, "idle"},
    {"Level6Class", "FISHIESSM", 2, 2, 0, "NO_FISH"},
    {"Level9Class", "backgroundSM", 7, 6, 6, "first"},
    {"Level9Class", "CreditsSM", 10, 9, 9, "idle"},
    {"Level9Class", "EventSM", 3, 2, 0, "Idle"},
    {"MyGame", "LevelSM", 18, 33, 13, "INTRO"},
    {"MyGame", "restartSM", 4, 4, 3, "standby"},
    {"MyGame", "optionMenuSM", 13, 20, 0, "IDLE"},
    {"PlayerClass", "PlatformSM", 6, 13, 5, "ONGROUND"},
    {"PlayerClass", "AnimationSM", 8, 23, 7, "CHECKRESTRICT"},
    {"PlayerClass", "ActivationWaveSM", 4, 4, 3, "idle"},
    {"RainClass", "rainSM", 3, 2, 2, "Falling"},
    {"SentryClass", "sentrySM", 2, 2, 0, "standby"},
};

// Counts the transitions attached to the resolved states rather than the raw rows. For example,
// BulletASM has 2 states and 1 transition in total.
std::size_t TransitionCount(const Kivo::ResolvedStateMachine& machine) {
    std::size_t count = 0;
    for (const auto& state : machine.states) count += state.transitions.size();
    return count;
}

TEST(StateMachineTables, EveryMachineResolvesWithItsStatesAndInitialState) {
    std::size_t machines = 0;
    std::size_t states = 0;
    for (const ExpectedMachine& expected : kExpectedMachines) {
        SCOPED_TRACE(std::string(expected.owner) + " " + expected.machine);
        // An unknown owner gives an empty table, as the last check in the next test shows. The
        // resolve below then fails and reports its error.
        const Kivo::StateMachineTable table = GameMachineTable(expected.owner);
        std::string error;
        const auto resolved = Kivo::ResolveStateMachineRows(table, expected.machine, error);
        ASSERT_TRUE(resolved) << error;
        EXPECT_EQ(resolved->states.size(), expected.states);
        EXPECT_EQ(TransitionCount(*resolved), expected.transitions);
        EXPECT_EQ(resolved->initial, expected.initial);
        // Bounds check before the initial index is used to read the row name on the next line.
        ASSERT_LT(static_cast<std::size_t>(resolved->initial), resolved->states.size());
        EXPECT_STREQ(resolved->states[static_cast<std::size_t>(resolved->initial)].row->name, expected.initialName);
        ++machines;
        states += resolved->states.size();
    }
    // These two totals are the sums of the table above (22 entries; 2 + 1 + 3 + … + 2 = 132
    // states). They must be updated together with it.
    EXPECT_EQ(machines, 22u);
    EXPECT_EQ(states, 132u);
}

// Each owner holds exactly its listed machines in its order, and nothing else
// is in the tables; owners are found by their exact class name only.
TEST(StateMachineTables, OwnersHoldExactlyTheirMachines) {
    std::vector<std::tuple<std::string, std::string>> expected;
    for (const ExpectedMachine& machine : kExpectedMachines) expected.emplace_back(machine.owner, machine.machine);

    std::vector<std::tuple<std::string, std::string>> found;
    std::set<std::string> owners;
    std::size_t states = 0;
    for (const GameMachineOwner& owner : AllGameMachineTables()) {
        EXPECT_TRUE(owners.insert(owner.ownerClass).second) << "owner listed twice: " << owner.ownerClass;
        // Looking an owner up by name must return the very table listed, compared by data pointer,
        // not an equal copy.
        EXPECT_EQ(GameMachineTable(owner.ownerClass).data(), owner.table.data()) << owner.ownerClass;
        std::set<std::string> names;
        for (const Kivo::MachineRows& machine : owner.table) {
            EXPECT_TRUE(names.insert(machine.name).second)
                << owner.ownerClass << " holds two machines named " << machine.name;
            found.emplace_back(owner.ownerClass, machine.name);
            states += machine.states.size();
        }
    }
    // Vector equality depends on order, so a reordered machine fails here even when the set of
    // pairs is the same.
    EXPECT_EQ(found, expected);
    EXPECT_EQ(owners.size(), 15u);
    EXPECT_EQ(states, 132u);

    // Lookup needs an exact match. A case difference or a trailing space misses, and the other
    // class names listed own no machines.
    for (const char* unknown : {"", "Game", "playerclass", "PlayerClass ", "Level3Class", "BoxClass", "StoryLevel"}) {
        EXPECT_TRUE(GameMachineTable(unknown).empty()) << '"' << unknown << '"';
    }
}

// The rows beyond what the resolver checks: state names are unique within a
// machine (a lookup by name finds the first), no row nests a machine, no
// transition row is written twice, every time is finite and not negative.
TEST(StateMachineTables, RowsAreWellFormed) {
    for (const GameMachineOwner& owner : AllGameMachineTables()) {
        for (const Kivo::MachineRows& machine : owner.table) {
            SCOPED_TRACE(std::string(owner.ownerClass) + " " + machine.name);
            std::set<std::string> stateNames;
            for (const Kivo::StateRow& state : machine.states) {
                EXPECT_TRUE(stateNames.insert(state.name).second) << "state named twice: " << state.name;
                // A state row with a machine would nest one machine inside another, which these
                // tables must not do.
                EXPECT_EQ(state.machine, nullptr) << state.name;
                EXPECT_TRUE(std::isfinite(state.minimumTime) && state.minimumTime >= 0.0f) << state.name;
                for (const char* callback : {state.enter, state.update, state.exit}) {
                    if (callback) {
                        EXPECT_GT(std::strlen(callback), 0u) << state.name;
                        EXPECT_EQ(std::strchr(callback, ':'), nullptr) << callback;
                    }
                }
            }
            // A transition is a duplicate only when from, to and condition all match. The same two
            // states joined under different conditions is allowed.
            std::set<std::tuple<std::string, std::string, std::string>> transitions;
            for (const Kivo::TransitionRow& transition : machine.transitions) {
                EXPECT_TRUE(transitions.emplace(transition.from, transition.to, transition.condition).second)
                    << transition.from << " -> " << transition.to << " if " << transition.condition;
                EXPECT_TRUE(std::isfinite(transition.holdTime) && transition.holdTime >= 0.0f);
            }
        }
    }
}

// States that other code switches to by name (ChangeState) exist under that
// exact name.
TEST(StateMachineTables, StatesChangedByNameExist) {
    struct Named {
        const char* owner;
        const char* machine;
        const char* state;
    };
    const Named named[] = {
        {"MyGame", "LevelSM", "Cheat"},          {"MyGame", "LevelSM", "LEVEL1"},
        {"MyGame", "optionMenuSM", "DEINIT"},    {"IntroClass", "IntroSM", "FADEINLOADING"},
        {"Level5Class", "EventSM", "trigger"},
    };
    for (const Named& entry : named) {
        std::string error;
        const auto resolved = Kivo::ResolveStateMachineRows(GameMachineTable(entry.owner), entry.machine, error);
        ASSERT_TRUE(resolved) << error;
        std::size_t matches = 0;
        // Exactly one match is required rather than at least one. With duplicate names, a lookup
        // by name would silently take the first.
        for (const auto& state : resolved->states) matches += std::strcmp(state.row->name, entry.state) == 0;
        EXPECT_EQ(matches, 1u) << entry.owner << " " << entry.machine << " " << entry.state;
    }
}

}  // namespace
