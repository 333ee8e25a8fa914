#pragma once
// Building state machines from rows, and describing the shape of a machine.
//
// A table is a list of machines, each given by rows of states and rows of
// transitions:
//
//   const Kivo::StateRow kDoorStates[] = {
//       // name      enter        update        exit   minimum time  nested machine
//       {"CLOSED", "EnterClosed", nullptr,     nullptr, 0.0f,         nullptr},
//       {"OPEN",   "EnterOpen",   "UpdateOpen", nullptr, 0.5f,        nullptr},
//       {"BLINK",  nullptr,       nullptr,     nullptr, 0.0f,         "BlinkSM"},
//   };
//   const Kivo::TransitionRow kDoorTransitions[] = {
//       // from     to       condition     hold time
//       {"CLOSED", "OPEN",  "IsPowered",   0.0f},
//       {"OPEN",   "CLOSED", "IsUnpowered", 1.0f},
//   };
//   const Kivo::MachineRows kDoorTable[] = {
//       {"DoorSM", "CLOSED", kDoorStates, kDoorTransitions},
//       {"BlinkSM", "ON", kBlinkStates, kBlinkTransitions},
//   };
//
// States keep the order of their rows (a state's index is its row's
// position); transitions are added to their "from" state in row order, which
// is their test order. A state row that names a machine of the table becomes
// a nested machine (named after the state row) built from that machine's rows;
// it takes the row's minimum time and enter callback, and may name no update
// or exit callback (a nested machine has no update callback, and leaving it
// resets it instead of calling an exit callback).
//
// Callback and condition names are resolved through a per-owner table of
// names to member functions (StateMachineNames). A build error names the
// machine and the row: an unknown callback or condition name, a "from" or
// "to" that is no state of the machine (or names two), a missing initial
// state, a machine nested in itself, a time that is negative or not finite.
//
// The shape description lists a machine as text: every state in order with
// its name, minimum time, callback names and nesting, every transition in
// order with its target, condition name and hold time. DescribeStateMachine
// describes a built machine and DescribeStateMachineRows the rows it should
// have been built from, in the same form, so that the two can be compared.
// The names it needs are kept beside the per-frame data of the states (their
// strings are the ones of the name tables, which must outlive the machines:
// static data).

#include "Kivo_StateMachine.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kivo {

struct StateRow {
    const char* name;
    const char* enter;    // callback names; null or "" for none
    const char* update;
    const char* exit;
    float minimumTime;
    const char* machine;  // null for a leaf state, else the nested machine's table name
};

struct TransitionRow {
    const char* from;       // state names of the same machine
    const char* to;
    const char* condition;  // condition name
    float holdTime;
};

struct MachineRows {
    const char* name;
    const char* initial;  // the initial state's name
    std::span<const StateRow> states;
    std::span<const TransitionRow> transitions;
};

using StateMachineTable = std::span<const MachineRows>;

template <typename T>
struct StateCallbackName {
    const char* name;
    void (T::*callback)(float);
};

template <typename T>
struct StateConditionName {
    const char* name;
    bool (T::*condition)(float);
};

// The per-owner table of names to member functions.
template <typename T>
struct StateMachineNames {
    std::span<const StateCallbackName<T>> callbacks;
    std::span<const StateConditionName<T>> conditions;
};

// The machine's rows checked and resolved to indexes (no owner involved).
struct ResolvedStateMachine {
    struct TransitionEntry {
        std::int32_t target;
        const TransitionRow* row;
        std::size_t rowIndex;
    };
    struct StateEntry {
        const StateRow* row;
        std::size_t rowIndex;
        std::vector<TransitionEntry> transitions;
        std::unique_ptr<ResolvedStateMachine> machine;  // null for a leaf state
    };
    const MachineRows* rows = nullptr;
    std::int32_t initial = 0;
    std::vector<StateEntry> states;
};

// Resolves the machine `machineName` of the table (nested machines included).
// Null, with `error` naming the machine and row, when the rows are not a
// valid machine.
std::unique_ptr<ResolvedStateMachine> ResolveStateMachineRows(StateMachineTable table, std::string_view machineName,
                                                              std::string& error);

// The text form of the shape, written in one place for both descriptions.
class StateMachineShapeWriter {
public:
    void Machine(std::string_view name, std::int32_t initial, std::size_t stateCount);
    void State(int depth, std::size_t index, std::string_view name, float minimumTime, const char* enter,
               const char* update, const char* exit, bool isMachine, std::int32_t nestedInitial,
               std::size_t nestedCount);
    void Transition(int depth, std::int32_t target, std::string_view targetName, const char* condition,
                    float holdTime);
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// The shape of the rows of `machineName`; on invalid rows the text is empty
// and `error` says why.
std::string DescribeStateMachineRows(StateMachineTable table, std::string_view machineName, std::string& error);

namespace StateMachineBuilderDetail {

inline bool IsNone(const char* name) { return name == nullptr || name[0] == '\0'; }

std::string StateRowError(const MachineRows& machine, std::size_t rowIndex, std::string_view message);
std::string TransitionRowError(const MachineRows& machine, std::size_t rowIndex, std::string_view message);

template <typename T>
bool FindCallback(const StateMachineNames<T>& names, const char* name, void (T::*&callback)(float),
                  const char*& keptName) {
    callback = nullptr;
    keptName = nullptr;
    if (IsNone(name)) return true;
    for (const StateCallbackName<T>& entry : names.callbacks) {
        if (entry.name && std::strcmp(entry.name, name) == 0 && entry.callback) {
            callback = entry.callback;
            keptName = entry.name;
            return true;
        }
    }
    return false;
}

template <typename T>
const StateConditionName<T>* FindCondition(const StateMachineNames<T>& names, const char* name) {
    if (IsNone(name)) return nullptr;
    for (const StateConditionName<T>& entry : names.conditions) {
        if (entry.name && std::strcmp(entry.name, name) == 0 && entry.condition) return &entry;
    }
    return nullptr;
}

template <typename T>
Core::SmartPointer<StateMachine<T>> Build(const ResolvedStateMachine& resolved, const StateMachineNames<T>& names,
                                          T* owner, float minimumTime, std::string& error) {
    using Callback = void (T::*)(float);
    const MachineRows& rows = *resolved.rows;
    std::vector<Core::SmartPointer<StateBase<T>>> states;
    states.reserve(resolved.states.size());
    for (const auto& entry : resolved.states) {
        const StateRow& row = *entry.row;
        typename StateBase<T>::CallbackNames kept;
        Callback enter = nullptr;
        Callback update = nullptr;
        Callback exit = nullptr;
        const char* what = nullptr;
        const char* unknown = nullptr;
        if (!FindCallback(names, row.enter, enter, kept.enter)) {
            what = "enter";
            unknown = row.enter;
        } else if (!FindCallback(names, row.update, update, kept.update)) {
            what = "update";
            unknown = row.update;
        } else if (!FindCallback(names, row.exit, exit, kept.exit)) {
            what = "exit";
            unknown = row.exit;
        }
        if (what) {
            error = StateRowError(rows, entry.rowIndex,
                                  std::string("unknown ") + what + " callback \"" + unknown + "\"");
            return nullptr;
        }
        Core::SmartPointer<StateBase<T>> state;
        if (entry.machine) {
            Core::SmartPointer<StateMachine<T>> nested = Build(*entry.machine, names, owner, row.minimumTime, error);
            if (!nested) return nullptr;
            state = nested;
        } else {
            auto* leaf = ENGINE_NEW State<T>(row.minimumTime);
            state = leaf;
            leaf->SetUpdateCallback(update);
        }
        state->SetName(row.name);
        state->SetEnterCallback(enter);
        state->SetExitCallback(exit);
        state->SetCallbackNames(kept);
        for (const auto& transition : entry.transitions) {
            const StateConditionName<T>* condition = FindCondition(names, transition.row->condition);
            if (!condition) {
                error = TransitionRowError(
                    rows, transition.rowIndex,
                    std::string("unknown condition \"") +
                        (transition.row->condition ? transition.row->condition : "") + "\"");
                return nullptr;
            }
            state->AddTransition(transition.target, condition->condition, transition.row->holdTime,
                                 condition->name);
        }
        states.push_back(std::move(state));
    }
    Core::SmartPointer<StateMachine<T>> machine(
        ENGINE_NEW StateMachine<T>(std::move(states), resolved.initial, minimumTime, owner));
    return machine;
}

template <typename T>
void Describe(StateMachineShapeWriter& writer, const StateMachine<T>& machine, int depth) {
    for (std::int32_t i = 0; i < machine.GetStateCount(); ++i) {
        const StateBase<T>* state = machine.GetState(i);
        const auto* nested = dynamic_cast<const StateMachine<T>*>(state);
        const auto& names = state->GetCallbackNames();
        writer.State(depth, static_cast<std::size_t>(i), state->GetName().View(), state->GetMinimumTime(),
                     names.enter, names.update, names.exit, nested != nullptr, nested ? nested->GetInitial() : 0,
                     nested ? static_cast<std::size_t>(nested->GetStateCount()) : 0);
        const auto& transitions = state->GetTransitions();
        for (std::size_t t = 0; t < transitions.size(); ++t) {
            const StateBase<T>* target = machine.GetState(transitions[t].target);
            writer.Transition(depth + 1, transitions[t].target,
                              target ? target->GetName().View() : std::string_view("?"),
                              state->GetConditionName(t), transitions[t].holdTime);
        }
        if (nested) Describe(writer, *nested, depth + 1);
    }
}

}  // namespace StateMachineBuilderDetail

// What a build gives: the machine, or null and the error naming the row.
template <typename T>
struct StateMachineBuild {
    Core::SmartPointer<StateMachine<T>> machine;
    std::string error;
    explicit operator bool() const { return static_cast<bool>(machine); }
};

// Builds the machine `machineName` of the table for `owner` (which may be null
// and set later with SetOwner): its states, nested machines and transitions,
// with the callbacks and conditions named in the rows. The machine is named
// after its table entry and has minimum time 0.
template <typename T>
StateMachineBuild<T> BuildStateMachine(StateMachineTable table, std::string_view machineName,
                                       const StateMachineNames<T>& names, T* owner) {
    StateMachineBuild<T> result;
    std::unique_ptr<ResolvedStateMachine> resolved = ResolveStateMachineRows(table, machineName, result.error);
    if (!resolved) return result;
    result.machine = StateMachineBuilderDetail::Build(*resolved, names, owner, 0.0f, result.error);
    if (result.machine) result.machine->SetName(resolved->rows->name);
    return result;
}

// The shape of a built machine, in the form of DescribeStateMachineRows.
template <typename T>
std::string DescribeStateMachine(const StateMachine<T>& machine) {
    StateMachineShapeWriter writer;
    writer.Machine(machine.GetName().View(), machine.GetInitial(), static_cast<std::size_t>(machine.GetStateCount()));
    StateMachineBuilderDetail::Describe(writer, machine, 1);
    return writer.Take();
}

}  // namespace Kivo
