#pragma once
// Hierarchical state machines over an owner class T.
//
// Every state calls member functions of its owner when it is entered, updated
// and left, and carries an ordered list of transitions: each has a condition
// (a member function of the owner) that must stay true for a hold time before
// the transition fires, and the transitions of a state are tested in the order
// they were added. A state can ask for a minimum time before its transitions
// are tested at all. A machine is itself a state, so machines nest.
//
// Owners build their machines in their constructors (by hand or from rows, see
// Kivo_StateMachineBuilder.h), update them once per frame with UpdateWithOwner,
// change state by name with ChangeState, reset them on a restart and save and
// load them right after their own fields.
//
// Update, ChangeState and Reset never allocate: every container is filled when
// the machine is built and only read afterwards.
//
// Save format (little-endian, no header and no counts: the order of states and
// transitions is part of the format, so a machine loads only into one built
// the same way):
//   leaf state: per transition {i32 target, f32 hold, f32 elapsed}, the name
//               (u32 length, bytes), f32 minimum time;
//   machine:    per transition of its own {i32 target, f32 hold, f32 elapsed}
//               (a machine nested in another has them; an owner's machine
//               normally has none), each state in index order, then f32 time
//               in state, i32 current, i32 pending (-1 for none), i32 initial,
//               u8 first-update flag.
// A machine writes neither its name nor its minimum time. Callbacks and
// conditions are never written.
//
// Load checks what it reads against the machine it reads into: every state
// name must be the built state's name, current, initial, pending (-1 or a
// state) and every transition target must be indexes of the machine, floats
// must be finite and the flag 0 or 1. On any mismatch, or a short stream, the
// file is marked failed and the machine is left exactly as it was.
//
// State machines are not registered by class name and answer "Object".

#include "Core_File.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace Kivo {

template <typename T>
class StateMachine;

// One transition of a state: a plain record.
template <typename T>
struct Transition {
    using Condition = bool (T::*)(float);

    // Index of the state to switch to, in the state list of the machine that
    // holds the state.
    std::int32_t target = 0;
    // Called with the frame step; always set.
    Condition condition = nullptr;
    // Seconds for which the condition must be true in consecutive tests.
    float holdTime = 0.0f;
    // Seconds of consecutive true tests so far.
    float elapsed = 0.0f;
};

// Values read by a Load, held until everything read has been checked.
struct StateMachineLoadStage {
    struct TransitionValues {
        std::int32_t target;
        float holdTime;
        float elapsed;
    };
    struct MachineValues {
        float timeInState;
        std::int32_t current;
        std::int32_t pending;
        std::int32_t initial;
        bool firstUpdate;
    };
    std::vector<TransitionValues> transitions;
    std::vector<float> minimumTimes;
    std::vector<MachineValues> machines;

    // Cursors of the apply pass.
    std::size_t nextTransition = 0;
    std::size_t nextMinimumTime = 0;
    std::size_t nextMachine = 0;
};

namespace StateMachineDetail {

// Reads a stored name and compares it with `expected` without building a
// string: the length and every byte must match.
inline bool ReadMatchingName(Core::File& file, std::string_view expected) {
    std::uint32_t length = 0;
    file >> length;
    if (file.HasFailed()) return false;
    if (length != expected.size()) return false;
    char chunk[64];
    std::size_t at = 0;
    while (at < expected.size()) {
        const std::size_t part = std::min(sizeof(chunk), expected.size() - at);
        file.Read(chunk, static_cast<std::uint32_t>(part));
        if (file.HasFailed()) return false;
        if (std::string_view(chunk, part) != expected.substr(at, part)) return false;
        at += part;
    }
    return true;
}

inline bool ReadFiniteFloat(Core::File& file, float& value) {
    float read = 0.0f;
    file >> read;
    if (file.HasFailed() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace StateMachineDetail

// The part every state shares: transitions, name, enter and exit callbacks and
// the minimum time.
template <typename T>
class StateBase : public Core::Object {
public:
    using Callback = void (T::*)(float);
    using Condition = typename Transition<T>::Condition;

    StateBase() = default;
    explicit StateBase(float minimumTime) : minimumTime_(minimumTime) { assert(std::isfinite(minimumTime)); }
    // Same transitions (with their elapsed times), name, callbacks and minimum
    // time; the copy's count starts at 0.
    StateBase(const StateBase&) = default;
    StateBase& operator=(const StateBase&) = delete;
    ~StateBase() override = default;

    void Save(Core::File& file) override {
        SaveTransitions(file);
        file << name_ << minimumTime_;
    }

    // Reads the record of Save through ReadStage (which checks everything and
    // stores nothing) and only then stores it with ApplyStage; a bad record
    // fails the file and leaves the state or machine as it was. A state read
    // on its own cannot tell its machine's size, so its targets only have to
    // be non-negative; inside a machine they are checked against its state
    // count.
    void Load(Core::File& file) override {
        StateMachineLoadStage stage;
        if (!ReadStage(file, stage, -1)) {
            file.SetFailed();
            return;
        }
        ApplyStage(stage);
    }

    // Stores the member function, or clears the callback when given null.
    virtual void SetEnterCallback(Callback callback) { enter_ = callback; }
    virtual void SetExitCallback(Callback callback) { exit_ = callback; }

    // A new heap copy of the state (leaf or machine) made by its copy
    // constructor.
    virtual StateBase* CloneState() const = 0;

    // Sets the elapsed time of every transition to 0; calls no callback.
    virtual void Reset(T* owner, float dt) {
        (void)owner;
        (void)dt;
        for (Transition<T>& t : transitions_) t.elapsed = 0.0f;
    }
    virtual void Update(T* owner, float dt) = 0;
    virtual void Enter(T* owner, float dt) {
        if (enter_) (owner->*enter_)(dt);
    }
    virtual void Exit(T* owner, float dt) {
        if (exit_) (owner->*exit_)(dt);
    }

    // Tests the transitions in list order. A false condition sets its
    // transition's elapsed time back to 0; a true one adds dt, and when the
    // hold time is reached the transition fires: its elapsed time becomes 0,
    // the state resets and the target is returned without testing the rest.
    // Returns -1 when none fires.
    virtual std::int32_t CheckTransitions(T* owner, float dt) {
        for (Transition<T>& t : transitions_) {
            // A transition without a condition (outside the contract) is
            // never true.
            if (!t.condition || !(owner->*t.condition)(dt)) {
                t.elapsed = 0.0f;
                continue;
            }
            t.elapsed += dt;
            if (t.holdTime <= t.elapsed) {
                t.elapsed = 0.0f;
                Reset(owner, dt);
                return t.target;
            }
        }
        return -1;
    }

    // Appends a transition (elapsed 0). `conditionName` is kept only for the
    // shape description and must outlive the state (static table data).
    void AddTransition(std::int32_t target, Condition condition, float holdTime,
                       const char* conditionName = nullptr) {
        assert(condition != nullptr);
        assert(std::isfinite(holdTime));
        transitions_.push_back(Transition<T>{target, condition, holdTime, 0.0f});
        conditionNames_.push_back(conditionName);
    }

    void SetName(std::string_view name) { name_.assign(name.data(), name.size()); }
    const Core::String& GetName() const { return name_; }
    float GetMinimumTime() const { return minimumTime_; }
    void SetMinimumTime(float minimumTime) { minimumTime_ = minimumTime; }
    Callback GetEnterCallback() const { return enter_; }
    Callback GetExitCallback() const { return exit_; }

    const std::vector<Transition<T>>& GetTransitions() const { return transitions_; }
    std::vector<Transition<T>>& GetTransitions() { return transitions_; }
    // The condition name given with each transition (null when none was).
    const char* GetConditionName(std::size_t index) const {
        return index < conditionNames_.size() ? conditionNames_[index] : nullptr;
    }

    // Names of the callbacks, kept for the shape description only (null when
    // not given). They must outlive the state.
    struct CallbackNames {
        const char* enter = nullptr;
        const char* update = nullptr;
        const char* exit = nullptr;
    };
    void SetCallbackNames(const CallbackNames& names) { callbackNames_ = names; }
    const CallbackNames& GetCallbackNames() const { return callbackNames_; }

    // The load in two passes: ReadStage reads and checks everything into the
    // stage without touching the state (false on a mismatch or a short
    // stream), ApplyStage then stores it. `stateCount` is the size of the
    // machine that holds the state, or -1 when unknown.
    virtual bool ReadStage(Core::File& file, StateMachineLoadStage& stage, std::int32_t stateCount) const {
        if (!ReadTransitions(file, stage, stateCount)) return false;
        if (!StateMachineDetail::ReadMatchingName(file, name_.View())) return false;
        float minimumTime = 0.0f;
        if (!StateMachineDetail::ReadFiniteFloat(file, minimumTime)) return false;
        stage.minimumTimes.push_back(minimumTime);
        return true;
    }
    virtual void ApplyStage(StateMachineLoadStage& stage) {
        ApplyTransitions(stage);
        minimumTime_ = stage.minimumTimes[stage.nextMinimumTime++];
    }

protected:
    void SaveTransitions(Core::File& file) const {
        for (const Transition<T>& t : transitions_) file << t.target << t.holdTime << t.elapsed;
    }
    bool ReadTransitions(Core::File& file, StateMachineLoadStage& stage, std::int32_t stateCount) const {
        for (std::size_t i = 0; i < transitions_.size(); ++i) {
            StateMachineLoadStage::TransitionValues values{};
            file >> values.target;
            if (file.HasFailed()) return false;
            if (values.target < 0 || (stateCount >= 0 && values.target >= stateCount)) return false;
            if (!StateMachineDetail::ReadFiniteFloat(file, values.holdTime)) return false;
            if (!StateMachineDetail::ReadFiniteFloat(file, values.elapsed)) return false;
            stage.transitions.push_back(values);
        }
        return true;
    }
    void ApplyTransitions(StateMachineLoadStage& stage) {
        for (Transition<T>& t : transitions_) {
            const auto& values = stage.transitions[stage.nextTransition++];
            t.target = values.target;
            t.holdTime = values.holdTime;
            t.elapsed = values.elapsed;
        }
    }

    std::vector<Transition<T>> transitions_;
    Core::String name_;
    Callback enter_ = nullptr;
    Callback exit_ = nullptr;
    float minimumTime_ = 0.0f;

private:
    // Outside the per-frame data: read only by the shape description.
    std::vector<const char*> conditionNames_;
    CallbackNames callbackNames_;
};

// A leaf state: adds the update callback.
template <typename T>
class State : public StateBase<T> {
public:
    using typename StateBase<T>::Callback;

    // No name, no transitions, no callbacks.
    explicit State(float minimumTime = 0.0f) : StateBase<T>(minimumTime) {}
    State(const State&) = default;

    StateBase<T>* CloneState() const override { return ENGINE_NEW State(*this); }

    void Update(T* owner, float dt) override {
        if (update_) (owner->*update_)(dt);
    }

    // Stores the member function, or clears the callback when given null.
    virtual void SetUpdateCallback(Callback callback) { update_ = callback; }
    Callback GetUpdateCallback() const { return update_; }

private:
    Callback update_ = nullptr;
};

// A machine: a list of states (leaves or machines), the current, pending and
// initial indexes, the time in the current state and the first-update flag.
template <typename T>
class StateMachine : public StateBase<T> {
public:
    using StatePointer = Core::SmartPointer<StateBase<T>>;

    // Takes its own references to the states. Current = initial, no pending
    // request, time in state 0, first-update flag set; no name, no
    // transitions, no callbacks of its own. The list must not be empty, and
    // the initial index and every transition target must be indexes of it.
    StateMachine(std::vector<StatePointer> states, std::int32_t initial, float minimumTime, T* owner)
        : StateBase<T>(minimumTime),
          states_(std::move(states)),
          owner_(owner),
          current_(initial),
          initial_(initial) {
        assert(!states_.empty());
        assert(IsStateIndex(initial));
#ifndef NDEBUG
        for (const StatePointer& state : states_) {
            assert(state);
            for (const Transition<T>& t : state->GetTransitions()) assert(IsStateIndex(t.target));
        }
#endif
    }

    // A deep copy: every state is duplicated with CloneState, in order; the
    // indexes, time in state, first-update flag and owner are copied.
    StateMachine(const StateMachine& other)
        : StateBase<T>(other),
          owner_(other.owner_),
          timeInState_(other.timeInState_),
          current_(other.current_),
          pending_(other.pending_),
          initial_(other.initial_),
          firstUpdate_(other.firstUpdate_) {
        states_.reserve(other.states_.size());
        for (const StatePointer& state : other.states_) states_.emplace_back(state->CloneState());
    }

    StateBase<T>* CloneState() const override { return ENGINE_NEW StateMachine(*this); }

    // Stores the owner and hands it on to every nested machine.
    void SetOwner(T* owner) {
        owner_ = owner;
        for (const StatePointer& state : states_) {
            if (auto* machine = dynamic_cast<StateMachine*>(state.Get())) machine->SetOwner(owner);
        }
    }
    T* GetOwner() const { return owner_; }

    // What owners call once per frame; nothing without an owner.
    void UpdateWithOwner(float dt) {
        if (owner_) Update(owner_, dt);
    }
    void ResetWithOwner(float dt) {
        if (owner_) Reset(owner_, dt);
    }

    // One of three paths per call:
    //  - first update: enter and update the current state, no transition test;
    //  - a pending request: exit the current state, enter and update the
    //    requested one, no transition test; the request is cleared only after
    //    that update, so a ChangeState made during it is discarded;
    //  - otherwise: count the time in state; once the minimum time is reached
    //    test the transitions, and when one fires exit, switch and enter;
    //    finally update the current state.
    void Update(T* owner, float dt) override {
        if (!IsStateIndex(current_)) return;  // outside the contract: do nothing
        if (firstUpdate_) {
            timeInState_ = 0.0f;
            firstUpdate_ = false;
            states_[current_]->Enter(owner, dt);
            states_[current_]->Update(owner, dt);
            return;
        }
        if (pending_ != -1) {
            timeInState_ = 0.0f;
            states_[current_]->Exit(owner, dt);
            if (IsStateIndex(pending_)) current_ = pending_;
            states_[current_]->Enter(owner, dt);
            states_[current_]->Update(owner, dt);
            pending_ = -1;
            return;
        }
        timeInState_ += dt;
        StateBase<T>& state = *states_[current_];
        if (state.GetMinimumTime() <= timeInState_) {
            const std::int32_t next = state.CheckTransitions(owner, dt);
            if (next != -1 && IsStateIndex(next)) {
                timeInState_ = 0.0f;
                state.Exit(owner, dt);
                current_ = next;
                states_[current_]->Enter(owner, dt);
            }
        }
        states_[current_]->Update(owner, dt);
    }

    // Back to the initial state, not yet started; every state resets (nested
    // machines recursively). No callback runs. The machine's own transitions
    // (as a state of a parent) keep their elapsed times.
    void Reset(T* owner, float dt) override {
        timeInState_ = 0.0f;
        current_ = initial_;
        pending_ = -1;
        firstUpdate_ = true;
        for (const StatePointer& state : states_) state->Reset(owner, dt);
    }

    // Leaving a nested machine resets it instead of calling an exit callback.
    void Exit(T* owner, float dt) override { Reset(owner, dt); }

    // Requests the first state of that name (exact bytes). Before the first
    // update it becomes the current state at once (the first update enters
    // it); afterwards it becomes the pending request, replacing any earlier
    // one. False, and nothing changes, when no state has the name.
    bool ChangeState(std::string_view name) {
        const std::int32_t index = FindState(name);
        if (index < 0) return false;
        if (firstUpdate_)
            current_ = index;
        else
            pending_ = index;
        return true;
    }

    // The index of the first state of that name, or -1.
    std::int32_t FindState(std::string_view name) const {
        for (std::size_t i = 0; i < states_.size(); ++i) {
            if (states_[i]->GetName().View() == name) return static_cast<std::int32_t>(i);
        }
        return -1;
    }

    void Save(Core::File& file) override {
        this->SaveTransitions(file);
        for (const StatePointer& state : states_) state->Save(file);
        file << timeInState_ << current_ << pending_ << initial_ << firstUpdate_;
    }

    // Load is the base's: read and check everything, then store it.

    bool ReadStage(Core::File& file, StateMachineLoadStage& stage, std::int32_t stateCount) const override {
        if (!this->ReadTransitions(file, stage, stateCount)) return false;
        const auto count = static_cast<std::int32_t>(states_.size());
        for (const StatePointer& state : states_) {
            if (!state->ReadStage(file, stage, count)) return false;
        }
        StateMachineLoadStage::MachineValues values{};
        if (!StateMachineDetail::ReadFiniteFloat(file, values.timeInState)) return false;
        std::uint8_t flag = 0;
        file >> values.current >> values.pending >> values.initial >> flag;
        if (file.HasFailed()) return false;
        if (!IsStateIndex(values.current) || !IsStateIndex(values.initial)) return false;
        if (values.pending != -1 && !IsStateIndex(values.pending)) return false;
        if (flag > 1) return false;
        values.firstUpdate = flag == 1;
        stage.machines.push_back(values);
        return true;
    }

    void ApplyStage(StateMachineLoadStage& stage) override {
        this->ApplyTransitions(stage);
        for (const StatePointer& state : states_) state->ApplyStage(stage);
        const auto& values = stage.machines[stage.nextMachine++];
        timeInState_ = values.timeInState;
        current_ = values.current;
        pending_ = values.pending;
        initial_ = values.initial;
        firstUpdate_ = values.firstUpdate;
    }

    std::int32_t GetStateCount() const { return static_cast<std::int32_t>(states_.size()); }
    StateBase<T>* GetState(std::int32_t index) const {
        return IsStateIndex(index) ? states_[index].Get() : nullptr;
    }
    std::int32_t GetCurrent() const { return current_; }
    std::int32_t GetPending() const { return pending_; }
    std::int32_t GetInitial() const { return initial_; }
    float GetTimeInState() const { return timeInState_; }
    bool IsFirstUpdate() const { return firstUpdate_; }

private:
    bool IsStateIndex(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < states_.size();
    }

    std::vector<StatePointer> states_;
    T* owner_ = nullptr;  // not counted
    float timeInState_ = 0.0f;
    std::int32_t current_ = 0;
    std::int32_t pending_ = -1;
    std::int32_t initial_ = 0;
    bool firstUpdate_ = true;
};

}  // namespace Kivo
