// State machines over an owner class: the update paths, hold and minimum
// times, ChangeState, Reset, nesting, Save and Load with corrupt records
// refused, and the table builder with its shape description. Behaviour is
// checked through the log of the owner's callbacks and conditions.

#include "Kivo_StateMachine.h"
#include "Kivo_StateMachineBuilder.h"

#include "Core_MemoryFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kivo::StateMachine;
using Machine = Kivo::StateMachine<struct Owner>;
using MachinePointer = Core::SmartPointer<Machine>;

// Records each callback and condition test as "<verb> <state>" in `log`, so a test compares whole
// call sequences. `flag` supplies the results of conditions C0..C3.
struct Owner {
    std::vector<std::string> log;
    bool flag[4] = {};
    Machine* machine = nullptr;       // where callbacks send their requests
    const char* requestOnEnter = nullptr;  // entering this state asks for...
    const char* requestTarget = nullptr;   // ...this one

    void Note(const char* what, const char* state) { log.push_back(std::string(what) + " " + state); }
    // When `machine` is set and this state is `requestOnEnter`, the entry callback itself calls
    // ChangeState. This drives the two "Request during" sequences.
    void Entered(const char* state) {
        Note("enter", state);
        if (machine && requestOnEnter && std::strcmp(requestOnEnter, state) == 0) machine->ChangeState(requestTarget);
    }
    // Every evaluation is logged, so the log shows which transitions were tested and in what
    // order.
    bool Test(int index) {
        log.push_back("test C" + std::to_string(index));
        return flag[index];
    }

// Defines EnterS, UpdateS and ExitS for state S, each noting the state's name in the log.
#define OWNER_CALLBACKS(S)                          \
    void Enter##S(float) { Entered(#S); }           \
    void Update##S(float) { Note("update", #S); }   \
    void Exit##S(float) { Note("exit", #S); }
    OWNER_CALLBACKS(A)
    OWNER_CALLBACKS(B)
    OWNER_CALLBACKS(C)
    OWNER_CALLBACKS(D)
    OWNER_CALLBACKS(N)
    OWNER_CALLBACKS(M)
    OWNER_CALLBACKS(X)
    OWNER_CALLBACKS(Y)
    OWNER_CALLBACKS(Z)
#undef OWNER_CALLBACKS
    bool C0(float) { return Test(0); }
    bool C1(float) { return Test(1); }
    bool C2(float) { return Test(2); }
    bool C3(float) { return Test(3); }
};

// Maps "EnterS", "UpdateS" and "ExitS" to the member functions, so the builder can resolve the
// names in the rows.
#define CALLBACK_NAMES(S) \
    {"Enter" #S, &Owner::Enter##S}, {"Update" #S, &Owner::Update##S}, {"Exit" #S, &Owner::Exit##S}
const Kivo::StateCallbackName<Owner> kCallbacks[] = {
    CALLBACK_NAMES(A), CALLBACK_NAMES(B), CALLBACK_NAMES(C), CALLBACK_NAMES(D), CALLBACK_NAMES(N),
    CALLBACK_NAMES(M), CALLBACK_NAMES(X), CALLBACK_NAMES(Y), CALLBACK_NAMES(Z),
};
#undef CALLBACK_NAMES
const Kivo::StateConditionName<Owner> kConditions[] = {
    {"C0", &Owner::C0}, {"C1", &Owner::C1}, {"C2", &Owner::C2}, {"C3", &Owner::C3}};
// The callback and condition lookups that every Build here passes to the builder.
const Kivo::StateMachineNames<Owner> kNames{kCallbacks, kConditions};

// A plain state row: name, enter, update and exit callback names, minimum time, and no nested
// machine.
#define LEAF(S, min) {#S, "Enter" #S, "Update" #S, "Exit" #S, min, nullptr}

// Basic: A goes to B on C0 and to C on C1, B goes back to A on C2, and C has no transitions.
const Kivo::StateRow kBasicStates[] = {LEAF(A, 0.0f), LEAF(B, 0.0f), LEAF(C, 0.0f)};
const Kivo::TransitionRow kBasicTransitions[] = {
    {"A", "B", "C0", 0.0f}, {"A", "C", "C1", 0.0f}, {"B", "A", "C2", 0.0f}};

const Kivo::StateRow kHoldStates[] = {LEAF(A, 0.0f), LEAF(B, 0.0f)};
// Hold: two routes from A to B, on C0 held 1.0 and on C1 held 0.5.
const Kivo::TransitionRow kHoldTransitions[] = {{"A", "B", "C0", 1.0f}, {"A", "B", "C1", 0.5f}};
// Hold3 reuses Hold's states with a single 3.0 hold on C0.
const Kivo::TransitionRow kHold3Transitions[] = {{"A", "B", "C0", 3.0f}};

// A has a minimum time of 1.0, so its transition is not tested until A has lasted that long.
const Kivo::StateRow kMinimumStates[] = {LEAF(A, 1.0f), LEAF(B, 0.0f)};
const Kivo::TransitionRow kMinimumTransitions[] = {{"A", "B", "C0", 0.0f}};

// Two levels: A and the nested machine N (X, Y).
const Kivo::StateRow kNestedStates[] = {LEAF(A, 0.0f), {"N", "EnterN", nullptr, nullptr, 0.0f, "Inner"}};
const Kivo::TransitionRow kNestedTransitions[] = {{"A", "N", "C0", 0.0f}, {"N", "A", "C2", 0.0f}};
const Kivo::StateRow kInnerStates[] = {LEAF(X, 0.0f), LEAF(Y, 0.0f)};
const Kivo::TransitionRow kInnerTransitions[] = {{"X", "Y", "C1", 0.0f}};

// Three levels: Top (A, N, B) > N (X, M, Y) > M (Z, D).
const Kivo::StateRow kTopStates[] = {LEAF(A, 0.0f), {"N", "EnterN", nullptr, nullptr, 0.5f, "Mid"}, LEAF(B, 0.0f)};
const Kivo::TransitionRow kTopTransitions[] = {
    {"A", "N", "C0", 0.0f}, {"N", "B", "C3", 0.5f}, {"B", "A", "C2", 0.0f}, {"N", "A", "C2", 0.0f}};
const Kivo::StateRow kMidStates[] = {LEAF(X, 0.0f), {"M", "EnterM", nullptr, nullptr, 0.0f, "Low"}, LEAF(Y, 0.25f)};
const Kivo::TransitionRow kMidTransitions[] = {{"X", "M", "C1", 0.0f}, {"M", "Y", "C1", 0.5f}, {"Y", "X", "C1", 0.0f}};
// D has no enter callback, only update and exit.
const Kivo::StateRow kLowStates[] = {LEAF(Z, 0.0f), {"D", nullptr, "UpdateD", "ExitD", 0.0f, nullptr}};
const Kivo::TransitionRow kLowTransitions[] = {{"Z", "D", "C0", 0.25f}, {"D", "Z", "C3", 0.0f}};

#undef LEAF

// The builder finds machines by name in this table, each row giving the initial state by name.
const Kivo::MachineRows kTable[] = {
    {"Basic", "A", kBasicStates, kBasicTransitions},
    {"Hold", "A", kHoldStates, kHoldTransitions},
    {"Hold3", "A", kHoldStates, kHold3Transitions},
    {"Minimum", "A", kMinimumStates, kMinimumTransitions},
    {"Nested", "A", kNestedStates, kNestedTransitions},
    {"Inner", "X", kInnerStates, kInnerTransitions},
    {"Top", "A", kTopStates, kTopTransitions},
    {"Mid", "X", kMidStates, kMidTransitions},
    {"Low", "Z", kLowStates, kLowTransitions},
};

// A failed build is reported with its error. Wiring `owner->machine` lets entry callbacks send
// ChangeState requests to the built machine.
MachinePointer Build(const char* name, Owner* owner) {
    Kivo::StateMachineBuild<Owner> build = Kivo::BuildStateMachine<Owner>(kTable, name, kNames, owner);
    EXPECT_TRUE(build) << build.error;
    if (owner) owner->machine = build.machine.Get();
    return build.machine;
}

// One action on a machine: "update" (step 0.5), "update <dt>", "set <flag>
// <0|1>", "change <name>", "reset".
void Act(Machine& machine, Owner& owner, const std::string& action) {
    // The first word picks the action; numbers and names follow it.
    std::istringstream words(action);
    std::string verb;
    words >> verb;
    if (verb == "update") {
        // After "update" alone the stream is at its end, so the extraction leaves `dt` at 0.5.
        float dt = 0.5f;
        words >> dt;
        machine.UpdateWithOwner(dt);
    } else if (verb == "set") {
        int index = 0, value = 0;
        words >> index >> value;
        owner.flag[index] = value != 0;
    } else if (verb == "change") {
        std::string name;
        words >> name;
        // Every change in these scripts names an existing state and is expected to succeed.
        EXPECT_TRUE(machine.ChangeState(name)) << name;
    } else if (verb == "reset") {
        // Reset is called with 0 as its time argument.
        machine.ResetWithOwner(0.0f);
    } else {
        ADD_FAILURE() << "unknown action " << action;
    }
}

struct Step {
    const char* action;
    std::vector<std::string> log;  // what this action adds to the log
};

// `requestOnEnter` and `requestTarget` default to null, so most cases make no request from a
// callback.
struct SequenceCase {
    const char* name;
    const char* machine;
    std::vector<Step> steps;
    const char* requestOnEnter = nullptr;
    const char* requestTarget = nullptr;
};

using Log = std::vector<std::string>;

// The first update only enters and updates the initial state, testing nothing. Later updates test
// transitions in row order, and the first one true long enough fires exit, enter and update in the
// same update. A ChangeState made outside the callbacks is applied on the next update in place of
// any testing, and the last request wins. The Nested case shows that leaving a nested machine runs
// no exit callback and resets it.
const SequenceCase kSequences[] = {
    {"FirstUpdateEntersAndUpdatesWithoutTesting", "Basic",
     {{"set 0 1", {}},
      {"update", {"enter A", "update A"}},
      {"update", {"test C0", "exit A", "enter B", "update B"}}}},
    {"TransitionsTestedInInsertionOrder", "Basic",
     {{"set 0 1", {}},
      {"set 1 1", {}},
      {"update", {"enter A", "update A"}},
      {"update", {"test C0", "exit A", "enter B", "update B"}},
      {"set 2 1", {}},
      {"set 0 0", {}},
      {"update", {"test C2", "exit B", "enter A", "update A"}},
      {"set 2 0", {}},
      {"update", {"test C0", "test C1", "exit A", "enter C", "update C"}}}},
    {"HoldTimeAccumulatesAndFalseResetsIt", "Hold",
     {{"update", {"enter A", "update A"}},
      {"set 0 1", {}},
      {"update", {"test C0", "test C1", "update A"}},    // C0 held 0.5 of 1.0
      {"set 0 0", {}},
      {"update", {"test C0", "test C1", "update A"}},    // false: back to 0
      {"set 0 1", {}},
      {"update", {"test C0", "test C1", "update A"}},    // 0.5 again
      {"update", {"test C0", "exit A", "enter B", "update B"}}}},
    {"FirstTransitionReachingItsHoldFires", "Hold",
     {{"update", {"enter A", "update A"}},
      {"set 0 1", {}},
      {"set 1 1", {}},
      // C0 (1.0) is short of its hold, C1 (0.5) reaches it.
      {"update", {"test C0", "test C1", "exit A", "enter B", "update B"}}}},
    {"MinimumTimeDelaysTheTests", "Minimum",
     {{"set 0 1", {}},
      {"update", {"enter A", "update A"}},
      {"update", {"update A"}},  // 0.5 s in the state
      {"update", {"test C0", "exit A", "enter B", "update B"}}}},
    {"ChangeStateBeforeTheFirstUpdate", "Basic",
     {{"change C", {}}, {"update", {"enter C", "update C"}}}},
    {"ChangeStateAfterTheFirstUpdateTestsNothing", "Basic",
     {{"update", {"enter A", "update A"}},
      {"set 0 1", {}},
      {"change B", {}},
      {"change C", {}},  // only the last request counts
      {"update", {"exit A", "enter C", "update C"}},
      {"update", {"update C"}}}},
    {"ChangeStateToTheCurrentStateReentersIt", "Basic",
     {{"update", {"enter A", "update A"}},
      {"change A", {}},
      {"update", {"exit A", "enter A", "update A"}},
      {"update", {"test C0", "test C1", "update A"}}}},
    {"RequestDuringAPendingEntryIsDiscarded", "Basic",
     {{"update", {"enter A", "update A"}},
      {"change B", {}},
      {"update", {"exit A", "enter B", "update B"}},  // B's entry asks for C
      {"update", {"test C2", "update B"}}},
     "B", "C"},
    {"RequestDuringATransitionIsCarriedOut", "Basic",
     {{"update", {"enter A", "update A"}},
      {"set 0 1", {}},
      {"update", {"test C0", "exit A", "enter B", "update B"}},
      {"update", {"exit B", "enter C", "update C"}}},
     "B", "C"},
    {"ResetCallsNoCallbackAndStartsAgain", "Basic",
     {{"set 1 1", {}},
      {"update", {"enter A", "update A"}},
      {"update", {"test C0", "test C1", "exit A", "enter C", "update C"}},
      {"reset", {}},
      {"update", {"enter A", "update A"}}}},
    {"NestedMachineIsResetWhenLeftWithoutExit", "Nested",
     {{"set 0 1", {}},
      {"update", {"enter A", "update A"}},
      {"update", {"test C0", "exit A", "enter N", "enter X", "update X"}},
      {"set 0 0", {}},
      {"set 1 1", {}},
      {"update", {"test C2", "test C1", "exit X", "enter Y", "update Y"}},
      {"set 2 1", {}},
      // Leaving N resets it: neither N's nor Y's exit callback runs.
      {"update", {"test C2", "enter A", "update A"}},
      {"set 2 0", {}},
      {"set 0 1", {}},
      {"set 1 0", {}},
      // Entered again, N starts from its initial state.
      {"update", {"test C0", "exit A", "enter N", "enter X", "update X"}}}},
};

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

// The log is cleared before each action, so each step's expected list covers only that action.
TEST_P(Sequence, GivesTheExpectedCallbackLog) {
    const SequenceCase& c = GetParam();
    Owner owner;
    owner.requestOnEnter = c.requestOnEnter;
    owner.requestTarget = c.requestTarget;
    MachinePointer machine = Build(c.machine, &owner);
    ASSERT_TRUE(machine);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + c.steps[i].action);
        owner.log.clear();
        Act(*machine, owner, c.steps[i].action);
        EXPECT_EQ(owner.log, c.steps[i].log);
    }
}

// Each instance is named by its case name, so a failure names the sequence.
INSTANTIATE_TEST_SUITE_P(StateMachine, Sequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// With C0 held from the start, the fire time depends on the float sum of the steps, not on 3.0 /
// dt.
TEST(StateMachine, HoldTimeIsReachedInFloatArithmetic) {
    Owner owner;
    owner.flag[0] = true;
    MachinePointer machine = Build("Hold3", &owner);
    const float dt = 1.0f / 60.0f;
    // The update that fires is the one in which the steps summed from the
    // frame after entry reach 3.0 as floats.
    int expected = 1;
    // Counts the steps added until the float sum reaches 3.0; the loop's starting value makes
    // `expected` equal that count.
    for (float sum = 0.0f; (sum += dt) < 3.0f;) ++expected;
    // The first update only enters A; the hold counts from the updates after it.
    machine->UpdateWithOwner(dt);  // entry
    int fired = 0;
    // Index 1 is B. The 400 cap stops the loop if the transition never fires.
    for (int update = 1; update <= 400 && fired == 0; ++update) {
        owner.log.clear();
        machine->UpdateWithOwner(dt);
        if (machine->GetCurrent() == 1) fired = update;
    }
    EXPECT_EQ(fired, expected);
}

TEST(StateMachine, ElapsedTimesOfTestedUntestedAndFiredTransitions) {
    Owner owner;
    MachinePointer machine = Build("Hold", &owner);
    auto& transitions = machine->GetState(0)->GetTransitions();
    // The first update enters A with both flags false. In the second, only the true C0 gains its
    // 0.25.
    machine->UpdateWithOwner(0.25f);
    owner.flag[0] = true;
    machine->UpdateWithOwner(0.25f);
    EXPECT_EQ(transitions[0].elapsed, 0.25f);
    EXPECT_EQ(transitions[1].elapsed, 0.0f);
    owner.flag[1] = true;
    machine->UpdateWithOwner(0.25f);
    // Third update: C0 at 0.5 of its 1.0, and C1 at 0.25 of its 0.5.
    EXPECT_EQ(transitions[0].elapsed, 0.5f);  // advanced, still short
    EXPECT_EQ(transitions[1].elapsed, 0.25f);
    // Fourth update: C0 reaches 0.75, still short, while C1 reaches 0.5 and fires.
    machine->UpdateWithOwner(0.25f);  // the first reaches nothing, C1 its 0.5
    EXPECT_EQ(machine->GetCurrent(), 1);
    EXPECT_EQ(transitions[0].elapsed, 0.0f);  // the state reset when it fired
    EXPECT_EQ(transitions[1].elapsed, 0.0f);

    // Transitions after the firing one are not tested and keep their time.
    Owner other;
    MachinePointer basic = Build("Basic", &other);
    basic->UpdateWithOwner(0.5f);
    auto& basicTransitions = basic->GetState(0)->GetTransitions();
    // A hold of 100 keeps this transition from firing, so its elapsed time can only drop to 0
    // through the state's reset.
    basicTransitions[1].elapsed = 7.0f;  // as a longer hold would have left it
    basicTransitions[1].holdTime = 100.0f;
    other.flag[0] = other.flag[1] = true;
    other.log.clear();
    // CheckTransitions is called directly with the owner and step. C0 fires first, so C1 is never
    // tested, as the log shows.
    basic->GetState(0)->CheckTransitions(&other, 0.5f);
    EXPECT_EQ(other.log, Log{"test C0"});
    EXPECT_EQ(basicTransitions[1].elapsed, 0.0f);  // the state's Reset on firing
}

// Names are matched exactly: "a" does not find "A", and "AB" matches nothing.
TEST(StateMachine, UnknownNamesAndMissingOwnersChangeNothing) {
    Owner owner;
    MachinePointer machine = Build("Basic", &owner);
    EXPECT_FALSE(machine->ChangeState("Q"));
    EXPECT_FALSE(machine->ChangeState(""));
    EXPECT_FALSE(machine->ChangeState("a"));
    EXPECT_EQ(machine->GetCurrent(), 0);
    machine->UpdateWithOwner(0.5f);
    EXPECT_FALSE(machine->ChangeState("AB"));
    // -1 means no request is pending.
    EXPECT_EQ(machine->GetPending(), -1);

    MachinePointer ownerless = Build("Basic", nullptr);
    // Without an owner the update does nothing: no callback runs, and the machine stays in its
    // first update.
    ownerless->UpdateWithOwner(0.5f);
    EXPECT_TRUE(ownerless->IsFirstUpdate());
    ownerless->SetOwner(&owner);
    owner.log.clear();
    ownerless->UpdateWithOwner(0.5f);
    EXPECT_EQ(owner.log, (Log{"enter A", "update A"}));
    ownerless->SetOwner(nullptr);
    // With the owner removed again, the reset leaves IsFirstUpdate false, as the earlier update
    // left it.
    ownerless->ResetWithOwner(0.0f);
    EXPECT_FALSE(ownerless->IsFirstUpdate());
}

TEST(StateMachine, LeavingANestedMachineResetsItsIndexes) {
    Owner owner;
    MachinePointer machine = Build("Nested", &owner);
    auto* inner = dynamic_cast<Machine*>(machine->GetState(1));
    ASSERT_NE(inner, nullptr);
    // The request made before the first update makes N the state entered.
    ASSERT_TRUE(machine->ChangeState("N"));
    owner.flag[1] = true;
    machine->UpdateWithOwner(0.5f);
    // The first update enters N and X. The second, with C1 true, moves X to Y.
    machine->UpdateWithOwner(0.5f);
    EXPECT_EQ(inner->GetCurrent(), 1);
    EXPECT_FALSE(inner->IsFirstUpdate());
    ASSERT_TRUE(machine->ChangeState("A"));
    owner.log.clear();
    // Leaving N for A logs only A's entry and update. No exit of N or Y runs, and the inner
    // machine goes back to index 0 in its first update.
    machine->UpdateWithOwner(0.5f);
    EXPECT_EQ(owner.log, (Log{"enter A", "update A"}));
    EXPECT_EQ(inner->GetCurrent(), 0);
    EXPECT_TRUE(inner->IsFirstUpdate());
}

// Hands every callback of a clone to its new owner.
TEST(StateMachine, ACloneIsDeepAndTakesItsNewOwner) {
    Owner first, second;
    MachinePointer machine = Build("Top", &first);
    first.flag[0] = true;
    machine->UpdateWithOwner(0.5f);
    machine->UpdateWithOwner(0.5f);
    // CloneState returns the state base, so it is cast back to the machine type.
    MachinePointer copy(static_cast<Machine*>(machine->CloneState()));
    copy->SetOwner(&second);
    // The copy's requests go to the copy, so the two owners' logs stay apart.
    second.machine = copy.Get();
    first.log.clear();
    copy->UpdateWithOwner(0.5f);
    EXPECT_TRUE(first.log.empty());
    EXPECT_FALSE(second.log.empty());
    // The nested state is a new object in the copy, with the same name.
    EXPECT_NE(copy->GetState(1), machine->GetState(1));
    EXPECT_EQ(copy->GetState(1)->GetName(), "N");
    // The original's nested machines are untouched by the copy's progress.
    auto* original = static_cast<Machine*>(machine->GetState(1));
    auto* copied = static_cast<Machine*>(copy->GetState(1));
    EXPECT_EQ(original->GetOwner(), &first);
    EXPECT_EQ(copied->GetOwner(), &second);
}

// ---- Save and Load ----

std::vector<unsigned char> SaveBytes(Machine& machine) {
    Core::MemoryFile file;
    machine.Save(file);
    return file.GetBuffer().bytes;
}

// A run of Top with every kind of saved state: nested machines part way, a
// hold part way, time in state, a pending request.
const char* const kTopRun[] = {
    "set 0 1", "update", "update",                      // into N, X
    "set 1 1", "update 0.25",                           // X -> M, Z entered
    "update 0.25",                                      // Z -> D, M's hold part way
    "set 1 0", "set 3 1", "update 0.25",                // N's own hold part way, D -> Z
    "set 3 0", "set 1 1", "update 0.25", "update 0.25", // Z -> D, then M -> Y
    "set 1 0", "update 0.25", "set 3 1", "update 0.25"};
// Played on both machines after a load. It mixes holds, a ChangeState and flag flips, so any state
// the load missed would show in the logs.
const char* const kTopContinuation[] = {"set 0 1", "update 0.25", "update 0.25", "change B", "set 2 1",
                                        "update",  "update",      "set 0 0",     "update",   "set 3 1",
                                        "update",  "update",      "update"};

// Every prefix of kTopRun is saved, from none up to the full run, which also gets a pending
// request.
TEST(StateMachineSave, LoadIntoAFreshMachineContinuesIdentically) {
    for (std::size_t cut = 0; cut <= std::size(kTopRun); ++cut) {
        SCOPED_TRACE("saved after " + std::to_string(cut) + " actions");
        Owner first;
        MachinePointer machine = Build("Top", &first);
        for (std::size_t i = 0; i < cut; ++i) Act(*machine, first, kTopRun[i]);
        if (cut == std::size(kTopRun)) machine->ChangeState("B");  // a pending request too
        const std::vector<unsigned char> bytes = SaveBytes(*machine);

        Owner second;
        // Flags belong to the owner, not the machine, so the second owner copies them to face the
        // same conditions.
        std::copy(std::begin(first.flag), std::end(first.flag), second.flag);
        MachinePointer loaded = Build("Top", &second);
        Core::MemoryFile in(bytes);
        loaded->Load(in);
        ASSERT_FALSE(in.HasFailed());
        // The load must read exactly the saved bytes, and saving again must give them back
        // unchanged.
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_EQ(SaveBytes(*loaded), bytes);

        first.log.clear();
        for (const char* action : kTopContinuation) {
            Act(*machine, first, action);
            Act(*loaded, second, action);
        }
        EXPECT_EQ(second.log, first.log);
        EXPECT_FALSE(first.log.empty());
    }
}

// A named edit applied to a copy of the good record.
struct Corruption {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> apply;
};

// Writes 4 bytes in host byte order at `at`; PutFloat below does the same for a float.
void PutInt(std::vector<unsigned char>& bytes, std::size_t at, std::int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
void PutFloat(std::vector<unsigned char>& bytes, std::size_t at, float value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

TEST(StateMachineSave, CorruptRecordsAreRefusedAndChangeNothing) {
    // A saved Basic machine (state A has two transitions) after some frames:
    // A's record starts with its first transition target at 0, its name's
    // length at 24 and the name at 28; the machine's trailer is the last 17
    // bytes (time in state, current, pending, initial, flag).
    Owner owner;
    MachinePointer source = Build("Basic", &owner);
    source->UpdateWithOwner(0.5f);
    // One update, then a pending request for B, so the trailer holds a current, a pending and a
    // cleared first-update flag.
    source->ChangeState("B");
    const std::vector<unsigned char> good = SaveBytes(*source);
    const std::size_t end = good.size();
    // Checks the layout the offsets below assume: A's name starts at byte 28.
    ASSERT_EQ(good[28], 'A');

    // Each transition takes 12 bytes: target at +0, hold at +4, elapsed at +8, so the second
    // target is at 12. The trailer is time in state at end - 17, current at end - 13, pending at
    // end - 9, initial at end - 5 and the flag byte at end - 1, which is 4 + 4 + 4 + 4 + 1 = 17.
    std::vector<Corruption> corruptions = {
        {"name differs", [](auto& b) { b[28] = 'Q'; }},
        {"name longer", [](auto& b) { PutInt(b, 24, 2); }},
        {"name length huge", [](auto& b) { PutInt(b, 24, -1); }},
        {"target past the end", [](auto& b) { PutInt(b, 0, 3); }},
        {"target negative", [](auto& b) { PutInt(b, 12, -1); }},
        {"hold not a number", [](auto& b) { PutFloat(b, 4, std::numeric_limits<float>::quiet_NaN()); }},
        {"elapsed infinite", [](auto& b) { PutFloat(b, 8, std::numeric_limits<float>::infinity()); }},
        {"time in state not a number", [end](auto& b) { PutFloat(b, end - 17, std::nanf("")); }},
        {"current past the end", [end](auto& b) { PutInt(b, end - 13, 3); }},
        {"current negative", [end](auto& b) { PutInt(b, end - 13, -1); }},
        {"pending past the end", [end](auto& b) { PutInt(b, end - 9, 3); }},
        {"pending below -1", [end](auto& b) { PutInt(b, end - 9, -2); }},
        {"initial past the end", [end](auto& b) { PutInt(b, end - 5, 1000000); }},
        {"flag neither 0 nor 1", [end](auto& b) { b[end - 1] = 2; }},
    };
    // Adds one truncation for every length from 0 up to one byte short of the full record.
    for (std::size_t length = 0; length < end; ++length)
        corruptions.push_back({"cut short", [length](auto& b) { b.resize(length); }});

    // A fresh machine's save and first-update log are the baseline a refused load must match.
    Owner reference;
    MachinePointer fresh = Build("Basic", &reference);
    const std::vector<unsigned char> freshBytes = SaveBytes(*fresh);
    reference.log.clear();
    fresh->UpdateWithOwner(0.5f);
    const Log freshLog = reference.log;

    for (const Corruption& corruption : corruptions) {
        std::vector<unsigned char> bytes = good;
        corruption.apply(bytes);
        SCOPED_TRACE(std::string(corruption.name) + ", " + std::to_string(bytes.size()) + " bytes");
        Owner target;
        MachinePointer machine = Build("Basic", &target);
        Core::MemoryFile in(bytes);
        machine->Load(in);
        EXPECT_TRUE(in.HasFailed());
        // A refused load leaves the machine exactly as built, in its bytes and in what its first
        // update does.
        EXPECT_EQ(SaveBytes(*machine), freshBytes);
        target.log.clear();
        machine->UpdateWithOwner(0.5f);
        EXPECT_EQ(target.log, freshLog);
    }

    // The same refusals one level down: a nested machine's index past its
    // own (smaller) state list.
    Owner nestedOwner;
    MachinePointer nested = Build("Nested", &nestedOwner);
    std::vector<unsigned char> bytes = SaveBytes(*nested);
    // A (2 transitions: 24 bytes, name 5, min 4) = 33; then N's own
    // transition (12), its states X (1 transition, 12 + 5 + 4) and Y (5 + 4),
    // then N's trailer.
    const std::size_t innerTrailer = 33 + 12 + 21 + 9;
    // The inner machine has two states, X and Y, so 2 is past its end.
    PutInt(bytes, innerTrailer + 4, 2);  // inner current: a parent index, not an inner one
    Core::MemoryFile in(bytes);
    MachinePointer target = Build("Nested", &nestedOwner);
    target->Load(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(SaveBytes(*target), SaveBytes(*nested));
}

// ---- the builder ----

// Top (A, N, B) > N (X, M, Y) > M (Z, D), built by hand the way the rows say.
MachinePointer BuildTopByHand(Owner* owner) {
    using State = Kivo::State<Owner>;
    using StatePointer = Core::SmartPointer<Kivo::StateBase<Owner>>;
    // Builds a plain state with the given minimum time and callbacks; a null callback leaves that
    // slot unset.
    auto leaf = [](const char* name, float minimum, auto enter, auto update, auto exit) {
        Core::SmartPointer<State> state(ENGINE_NEW State(minimum));
        state->SetName(name);
        state->SetEnterCallback(enter);
        state->SetUpdateCallback(update);
        state->SetExitCallback(exit);
        return state;
    };
    auto z = leaf("Z", 0.0f, &Owner::EnterZ, &Owner::UpdateZ, &Owner::ExitZ);
    auto d = leaf("D", 0.0f, nullptr, &Owner::UpdateD, &Owner::ExitD);
    // Transitions name their target by its index in the same machine's state list: Z's is 1, D.
    z->AddTransition(1, &Owner::C0, 0.25f);
    d->AddTransition(0, &Owner::C3, 0.0f);
    // The arguments are the states, the initial index 0, the machine's own minimum time, and the
    // owner.
    MachinePointer low(ENGINE_NEW Machine({StatePointer(z), StatePointer(d)}, 0, 0.0f, owner));
    low->SetName("M");
    low->SetEnterCallback(&Owner::EnterM);

    auto x = leaf("X", 0.0f, &Owner::EnterX, &Owner::UpdateX, &Owner::ExitX);
    auto y = leaf("Y", 0.25f, &Owner::EnterY, &Owner::UpdateY, &Owner::ExitY);
    x->AddTransition(1, &Owner::C1, 0.0f);
    // M's transition is added once M exists as a state of N. It goes to index 2, Y, as in the Mid
    // rows.
    low->AddTransition(2, &Owner::C1, 0.5f);
    y->AddTransition(0, &Owner::C1, 0.0f);
    MachinePointer mid(ENGINE_NEW Machine({StatePointer(x), StatePointer(low), StatePointer(y)}, 0, 0.5f, owner));
    mid->SetName("N");
    mid->SetEnterCallback(&Owner::EnterN);

    auto a = leaf("A", 0.0f, &Owner::EnterA, &Owner::UpdateA, &Owner::ExitA);
    auto b = leaf("B", 0.0f, &Owner::EnterB, &Owner::UpdateB, &Owner::ExitB);
    a->AddTransition(1, &Owner::C0, 0.0f);
    // N's transitions are added in row order, B before A, since transitions are tested in the
    // order added.
    mid->AddTransition(2, &Owner::C3, 0.5f);
    b->AddTransition(0, &Owner::C2, 0.0f);
    mid->AddTransition(0, &Owner::C2, 0.0f);
    // Top has minimum time 0 and no callbacks of its own.
    MachinePointer top(ENGINE_NEW Machine({StatePointer(a), StatePointer(mid), StatePointer(b)}, 0, 0.0f, owner));
    top->SetName("Top");
    return top;
}

TEST(StateMachineBuilder, ThreeLevelsFromRowsActLikeTheSameMachineByHand) {
    Owner byRows, byHand;
    MachinePointer built = Build("Top", &byRows);
    MachinePointer hand = BuildTopByHand(&byHand);
    byHand.machine = hand.Get();
    for (const char* action : kTopRun) {
        Act(*built, byRows, action);
        Act(*hand, byHand, action);
    }
    for (const char* action : kTopContinuation) {
        Act(*built, byRows, action);
        Act(*hand, byHand, action);
    }
    // Matching logs over the whole run, and matching saved bytes, show the two machines behave and
    // store alike.
    EXPECT_EQ(byRows.log, byHand.log);
    // The run reaches the innermost level and leaves it again.
    EXPECT_NE(std::find(byRows.log.begin(), byRows.log.end(), "update Z"), byRows.log.end());
    EXPECT_NE(std::find(byRows.log.begin(), byRows.log.end(), "update D"), byRows.log.end());
    EXPECT_NE(std::find(byRows.log.begin(), byRows.log.end(), "exit D"), byRows.log.end());
    EXPECT_EQ(SaveBytes(*built), SaveBytes(*hand));
}

TEST(StateMachineBuilder, TheShapeListsTheRowsBack) {
    Owner owner;
    MachinePointer built = Build("Top", &owner);
    std::string error;
    // The rows' description must equal the built machine's, and both must match the text below.
    const std::string rows = Kivo::DescribeStateMachineRows(kTable, "Top", error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(Kivo::DescribeStateMachine(*built), rows);
    EXPECT_EQ(rows,
              "machine \"Top\" initial 0 states 3\n"
              "  state 0 \"A\" min 0 enter EnterA update UpdateA exit ExitA\n"
              "    -> 1 \"N\" if C0 hold 0\n"
              "  state 1 \"N\" min 0.5 enter EnterN update - exit - machine initial 0 states 3\n"
              "    -> 2 \"B\" if C3 hold 0.5\n"
              "    -> 0 \"A\" if C2 hold 0\n"
              "    state 0 \"X\" min 0 enter EnterX update UpdateX exit ExitX\n"
              "      -> 1 \"M\" if C1 hold 0\n"
              "    state 1 \"M\" min 0 enter EnterM update - exit - machine initial 0 states 2\n"
              "      -> 2 \"Y\" if C1 hold 0.5\n"
              "      state 0 \"Z\" min 0 enter EnterZ update UpdateZ exit ExitZ\n"
              "        -> 1 \"D\" if C0 hold 0.25\n"
              "      state 1 \"D\" min 0 enter - update UpdateD exit ExitD\n"
              "        -> 0 \"Z\" if C3 hold 0\n"
              "    state 2 \"Y\" min 0.25 enter EnterY update UpdateY exit ExitY\n"
              "      -> 0 \"X\" if C1 hold 0\n"
              "  state 2 \"B\" min 0 enter EnterB update UpdateB exit ExitB\n"
              "    -> 0 \"A\" if C2 hold 0\n");

    // A machine that differs from its rows shows in the shape.
    built->GetState(2)->GetTransitions()[0].holdTime = 1.0f;
    EXPECT_NE(Kivo::DescribeStateMachine(*built), rows);
}

// A bad table case: its states, transitions and initial state, and a substring the builder's error
// must contain.
struct BadTable {
    const char* name;
    std::vector<Kivo::StateRow> states;
    std::vector<Kivo::TransitionRow> transitions;
    const char* initial;
    const char* expected;  // part of the error
};

TEST(StateMachineBuilder, BadRowsAreRefusedWithTheRowNamed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Kivo::StateRow a{"A", "EnterA", nullptr, nullptr, 0.0f, nullptr};
    const Kivo::StateRow b{"B", nullptr, "UpdateB", nullptr, 0.0f, nullptr};
    const std::vector<BadTable> cases = {
        {"unknown enter callback", {a, {"B", "EnterQ", nullptr, nullptr, 0.0f, nullptr}}, {}, "A",
         "state machine \"Bad\", state row 1 (\"B\"): unknown enter callback \"EnterQ\""},
        {"unknown update callback", {a, {"B", nullptr, "UpdateQ", nullptr, 0.0f, nullptr}}, {}, "A",
         "state row 1 (\"B\"): unknown update callback \"UpdateQ\""},
        {"unknown exit callback", {{"A", nullptr, nullptr, "Exit", 0.0f, nullptr}, b}, {}, "A",
         "state row 0 (\"A\"): unknown exit callback \"Exit\""},
        {"unknown condition", {a, b}, {{"A", "B", "C0", 0.0f}, {"B", "A", "C9", 0.0f}}, "A",
         "state machine \"Bad\", transition row 1 (\"B\" -> \"A\"): unknown condition \"C9\""},
        {"target outside the machine", {a, b}, {{"A", "X", "C0", 0.0f}}, "A",
         "transition row 0 (\"A\" -> \"X\"): the target is no state of the machine"},
        {"source outside the machine", {a, b}, {{"A", "B", "C0", 0.0f}, {"Z", "B", "C0", 0.0f}}, "A",
         "transition row 1 (\"Z\" -> \"B\"): the source is no state of the machine"},
        {"target names two states", {a, b, a}, {{"B", "A", "C0", 0.0f}}, "B",
         "transition row 0 (\"B\" -> \"A\"): the target state names two states"},
        {"no condition", {a, b}, {{"A", "B", nullptr, 0.0f}}, "A", "transition row 0 (\"A\" -> \"B\"): a transition needs a condition"},
        {"hold not a number", {a, b}, {{"A", "B", "C0", nan}}, "A", "transition row 0 (\"A\" -> \"B\"): the hold time"},
        {"negative minimum time", {a, {"B", nullptr, nullptr, nullptr, -1.0f, nullptr}}, {}, "A",
         "state row 1 (\"B\"): the minimum time"},
        {"unknown nested machine", {a, {"N", nullptr, nullptr, nullptr, 0.0f, "Nowhere"}}, {}, "A",
         "state row 1 (\"N\"): unknown machine \"Nowhere\""},
        {"machine nested in itself", {a, {"N", nullptr, nullptr, nullptr, 0.0f, "Bad"}}, {}, "A",
         "state row 1 (\"N\"): machine \"Bad\" is nested in itself"},
        {"nested machine with an update", {a, {"N", nullptr, "UpdateB", nullptr, 0.0f, "Inner"}}, {}, "A",
         "state row 1 (\"N\"): a nested machine takes no update or exit callback"},
        {"no such initial state", {a, b}, {}, "Q", "state machine \"Bad\": the initial state \"Q\" is no state"},
        {"no states", {}, {}, "A", "state machine \"Bad\": no states"},
        {"a state without a name", {a, {nullptr, nullptr, nullptr, nullptr, 0.0f, nullptr}}, {}, "A",
         "state row 1 (\"\"): a state needs a name"},
    };
    for (const BadTable& c : cases) {
        SCOPED_TRACE(c.name);
        // "Inner" sits beside "Bad" so nested cases can find a real machine. The case naming "Bad"
        // makes the machine nest itself.
        const Kivo::MachineRows table[] = {{"Bad", c.initial, c.states, c.transitions},
                                           {"Inner", "X", kInnerStates, kInnerTransitions}};
        Owner owner;
        Kivo::StateMachineBuild<Owner> build = Kivo::BuildStateMachine<Owner>(table, "Bad", kNames, &owner);
        EXPECT_FALSE(build);
        EXPECT_NE(build.error.find(c.expected), std::string::npos) << build.error;
    }

    // A nested machine's bad row is named with its own machine.
    const Kivo::StateRow innerBad[] = {{"X", "EnterNothing", nullptr, nullptr, 0.0f, nullptr}};
    const Kivo::StateRow outer[] = {{"N", nullptr, nullptr, nullptr, 0.0f, "In"}};
    // The bad row is inside "In", so the error names "In", not "Out".
    const Kivo::MachineRows table[] = {{"Out", "N", outer, {}}, {"In", "X", innerBad, {}}};
    Owner owner;
    auto build = Kivo::BuildStateMachine<Owner>(table, "Out", kNames, &owner);
    EXPECT_FALSE(build);
    EXPECT_EQ(build.error, "state machine \"In\", state row 0 (\"X\"): unknown enter callback \"EnterNothing\"");
    // A top machine name missing from the table also fails.
    EXPECT_FALSE(Kivo::BuildStateMachine<Owner>(table, "Elsewhere", kNames, &owner));
}

}  // namespace
