/*
 * Turns a named machine of a row table into a ResolvedStateMachine tree and writes a text picture
 * of that tree. Resolve checks every state and transition row and recurses into nested machines. A
 * list of the machines still being resolved catches a machine nested inside itself. The first bad
 * row stops the work, returns null and leaves a message naming the machine and the row.
 * DescribeStateMachineRows resolves a machine first, then hands the tree to
 * StateMachineShapeWriter, which adds one line per machine, state and transition, indented two
 * spaces per level of depth.
 */
#include "Kivo_StateMachineBuilder.h"

#include <cmath>
#include <cstdio>

namespace Kivo {

namespace StateMachineBuilderDetail {

namespace {

// A null text becomes an empty pair of quotes, so the error messages never need a separate null
// check.
std::string Quoted(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

std::string MachineName(const MachineRows& machine) { return "state machine " + Quoted(machine.name); }

}  // namespace

// Gives messages such as: state machine "walk", state row 2 ("run"): message. An index past the
// state rows quotes an empty name.
std::string StateRowError(const MachineRows& machine, std::size_t rowIndex, std::string_view message) {
    const char* name = rowIndex < machine.states.size() ? machine.states[rowIndex].name : nullptr;
    return MachineName(machine) + ", state row " + std::to_string(rowIndex) + " (" + Quoted(name) +
           "): " + std::string(message);
}

// An index past the transition rows puts "?" where the from and to names would go.
std::string TransitionRowError(const MachineRows& machine, std::size_t rowIndex, std::string_view message) {
    std::string where = "?";
    if (rowIndex < machine.transitions.size()) {
        const TransitionRow& row = machine.transitions[rowIndex];
        where = Quoted(row.from) + " -> " + Quoted(row.to);
    }
    return MachineName(machine) + ", transition row " + std::to_string(rowIndex) + " (" + where +
           "): " + std::string(message);
}

}  // namespace StateMachineBuilderDetail

namespace {

using StateMachineBuilderDetail::IsNone;
using StateMachineBuilderDetail::StateRowError;
using StateMachineBuilderDetail::TransitionRowError;

// Returns the first machine whose name matches. Rows without a name are skipped.
const MachineRows* FindMachine(StateMachineTable table, std::string_view name) {
    for (const MachineRows& machine : table) {
        if (machine.name && name == machine.name) return &machine;
    }
    return nullptr;
}

// The index of the only state of that name: -1 when none has it, -2 when two
// have it.
std::int32_t FindStateRow(const MachineRows& machine, const char* name) {
    // A none name gives -1 before any row is looked at. The loop returns -2 as soon as a second
    // match turns up, so it does not scan the rest.
    if (IsNone(name)) return -1;
    std::int32_t found = -1;
    for (std::size_t i = 0; i < machine.states.size(); ++i) {
        const char* stateName = machine.states[i].name;
        if (stateName && std::strcmp(stateName, name) == 0) {
            if (found >= 0) return -2;
            found = static_cast<std::int32_t>(i);
        }
    }
    return found;
}

// `chain` holds the machines from the top one down to this one, so a nested machine already in it
// would nest in itself. On any failure this returns null and `error` holds the message from the
// first failing check.
std::unique_ptr<ResolvedStateMachine> Resolve(StateMachineTable table, const MachineRows& rows,
                                              std::vector<const MachineRows*>& chain, std::string& error) {
    const std::string machineText = std::string("state machine \"") + (rows.name ? rows.name : "") + "\"";
    if (rows.states.empty()) {
        error = machineText + ": no states";
        return nullptr;
    }
    // The result keeps pointers into the table's rows, so the table must outlive it.
    auto resolved = std::make_unique<ResolvedStateMachine>();
    resolved->rows = &rows;
    const std::int32_t initial = FindStateRow(rows, rows.initial);
    if (initial < 0) {
        error = machineText + ": the initial state \"" + (rows.initial ? rows.initial : "") + "\" " +
                (initial == -2 ? "names two states" : "is no state of the machine");
        return nullptr;
    }
    resolved->initial = initial;

    // This machine is pushed before its nested machines are resolved, so they can see it. It is
    // popped afterwards, so a sibling state may nest the same machine again without being taken
    // for a cycle.
    chain.push_back(&rows);
    resolved->states.resize(rows.states.size());
    for (std::size_t i = 0; i < rows.states.size(); ++i) {
        const StateRow& row = rows.states[i];
        auto& entry = resolved->states[i];
        entry.row = &row;
        entry.rowIndex = i;
        if (IsNone(row.name)) {
            error = StateRowError(rows, i, "a state needs a name");
            return nullptr;
        }
        if (!std::isfinite(row.minimumTime) || row.minimumTime < 0.0f) {
            error = StateRowError(rows, i, "the minimum time must be finite and not negative");
            return nullptr;
        }
        // A leaf state needs no more checks here. Its callback names are only copied into the
        // description.
        if (IsNone(row.machine)) continue;
        if (!IsNone(row.update) || !IsNone(row.exit)) {
            error = StateRowError(rows, i, "a nested machine takes no update or exit callback");
            return nullptr;
        }
        const MachineRows* nested = FindMachine(table, row.machine);
        if (!nested) {
            error = StateRowError(rows, i, std::string("unknown machine \"") + row.machine + "\"");
            return nullptr;
        }
        // Example: A nests B and B nests A. While B is resolved the chain is [A, B], so B's row
        // that names A finds A in the chain and fails.
        for (const MachineRows* outer : chain) {
            if (outer == nested) {
                error = StateRowError(rows, i, std::string("machine \"") + row.machine + "\" is nested in itself");
                return nullptr;
            }
        }
        entry.machine = Resolve(table, *nested, chain, error);
        if (!entry.machine) return nullptr;
    }
    chain.pop_back();

    // Transitions are resolved only after all states exist, so both ends can be any row. Each one
    // is appended to its source state in table order, which is the order in which the built state
    // tests them.
    for (std::size_t i = 0; i < rows.transitions.size(); ++i) {
        const TransitionRow& row = rows.transitions[i];
        const std::int32_t from = FindStateRow(rows, row.from);
        const std::int32_t to = FindStateRow(rows, row.to);
        if (from < 0) {
            error = TransitionRowError(rows, i, from == -2 ? "the source state names two states"
                                                           : "the source is no state of the machine");
            return nullptr;
        }
        if (to < 0) {
            error = TransitionRowError(rows, i, to == -2 ? "the target state names two states"
                                                         : "the target is no state of the machine");
            return nullptr;
        }
        if (IsNone(row.condition)) {
            error = TransitionRowError(rows, i, "a transition needs a condition");
            return nullptr;
        }
        if (!std::isfinite(row.holdTime) || row.holdTime < 0.0f) {
            error = TransitionRowError(rows, i, "the hold time must be finite and not negative");
            return nullptr;
        }
        // Stores the target's index, the row itself, and the row's index, which the error messages
        // use.
        resolved->states[static_cast<std::size_t>(from)].transitions.push_back({to, &row, i});
    }
    return resolved;
}

// A none name is written as "-".
std::string Name(const char* name) { return IsNone(name) ? std::string("-") : std::string(name); }

// %.9g gives enough digits to tell any two floats apart. For example, 0.1f prints as 0.100000001.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

// Writes each state's line, then its transitions one level deeper, then the states of its nested
// machine one level deeper, so a nested machine follows its own state. A leaf reports 0 for both
// the nested initial index and the nested state count.
void DescribeResolved(StateMachineShapeWriter& writer, const ResolvedStateMachine& machine, int depth) {
    for (std::size_t i = 0; i < machine.states.size(); ++i) {
        const auto& state = machine.states[i];
        const StateRow& row = *state.row;
        writer.State(depth, i, row.name, row.minimumTime, row.enter, row.update, row.exit, state.machine != nullptr,
                     state.machine ? state.machine->initial : 0, state.machine ? state.machine->states.size() : 0);
        for (const auto& transition : state.transitions) {
            writer.Transition(depth + 1, transition.target, machine.states[transition.target].row->name,
                              transition.row->condition, transition.row->holdTime);
        }
        if (state.machine) DescribeResolved(writer, *state.machine, depth + 1);
    }
}

}  // namespace

// The top machine is looked up by name. Nested machines are looked up inside Resolve.
std::unique_ptr<ResolvedStateMachine> ResolveStateMachineRows(StateMachineTable table, std::string_view machineName,
                                                              std::string& error) {
    const MachineRows* rows = FindMachine(table, machineName);
    if (!rows) {
        error = "no state machine \"" + std::string(machineName) + "\" in the table";
        return nullptr;
    }
    // A new empty chain for each call, so the cycle check starts from this machine.
    std::vector<const MachineRows*> chain;
    return Resolve(table, *rows, chain, error);
}

void StateMachineShapeWriter::Machine(std::string_view name, std::int32_t initial, std::size_t stateCount) {
    text_ += "machine \"" + std::string(name) + "\" initial " + std::to_string(initial) + " states " +
             std::to_string(stateCount) + "\n";
}

void StateMachineShapeWriter::State(int depth, std::size_t index, std::string_view name, float minimumTime,
                                    const char* enter, const char* update, const char* exit, bool isMachine,
                                    std::int32_t nestedInitial, std::size_t nestedCount) {
    // Two spaces per level of depth. The top machine line has depth 0.
    text_.append(static_cast<std::size_t>(depth) * 2, ' ');
    text_ += "state " + std::to_string(index) + " \"" + std::string(name) + "\" min " + Number(minimumTime) +
             " enter " + Name(enter) + " update " + Name(update) + " exit " + Name(exit);
    // Only states that hold a nested machine get the nested initial index and state count.
    if (isMachine)
        text_ += " machine initial " + std::to_string(nestedInitial) + " states " + std::to_string(nestedCount);
    text_ += "\n";
}

void StateMachineShapeWriter::Transition(int depth, std::int32_t target, std::string_view targetName,
                                         const char* condition, float holdTime) {
    text_.append(static_cast<std::size_t>(depth) * 2, ' ');
    text_ += "-> " + std::to_string(target) + " \"" + std::string(targetName) + "\" if " + Name(condition) +
             " hold " + Number(holdTime) + "\n";
}

// Returns an empty string, with `error` set, when resolving fails. Otherwise the text starts with
// the top machine's line, and its states are at depth 1.
std::string DescribeStateMachineRows(StateMachineTable table, std::string_view machineName, std::string& error) {
    std::unique_ptr<ResolvedStateMachine> resolved = ResolveStateMachineRows(table, machineName, error);
    if (!resolved) return {};
    StateMachineShapeWriter writer;
    writer.Machine(resolved->rows->name, resolved->initial, resolved->states.size());
    DescribeResolved(writer, *resolved, 1);
    return writer.Take();
}

}  // namespace Kivo
