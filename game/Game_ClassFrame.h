#pragma once
// What every game class shares: the holder of its state machines and the
// restart-pose pair.
//
// Machines. A class keeps one counted reference per machine as a field and
// lists them once, in declaration order, in a MachineHolder (static data in
// its .cpp):
//
//   // Game_ExitClass.cpp
//   const MachineSlot<ExitClass> kExitMachines[] = {{"AnimationSM", &ExitClass::animationSM}};
//   const MachineHolder<ExitClass> kExitHolder(kExitMachines);
//
//   ExitClass::ExitClass() { kExitHolder.Build(*this, GameMachineTable("ExitClass"), kExitNames); }
//   ExitClass::ExitClass(const ExitClass& other) : Kivo::Sprite(other) { kExitHolder.CloneFrom(*this, other); }
//   void ExitClass::Save(Core::File& file) { Kivo::Sprite::Save(file); kExitHolder.Save(*this, file); }
//   void ExitClass::Load(Core::File& file) { Kivo::Sprite::Load(file); kExitHolder.Load(*this, file); }
//
// Build makes each machine from its rows with the owner's name table
// (Kivo::BuildStateMachine); CloneFrom gives the copy a deep copy of each of
// the source's machines (CloneState) re-owned by the copy (SetOwner), so that
// the copy's callbacks run on the copy; Save and Load write and read the
// machines in the listed order after the base record. A slot whose machine is
// not built (null) is skipped by all four alike. A machine record that does
// not fit the built machine marks the file failed and leaves that machine as
// it was; Load stops there (the framework then rebuilds the level).
//
// Restart pose. A class that goes back to where it stood when its level
// started keeps `startX`, `startY` and `startAngle`, remembers them in OnStart
// (RememberStartPose) and, in every frame in which IsRestartFrame() is true
// (Game_MyGame.h: the restart is the game's state), restores them (RestoreStartPose): the old position first, so the collision
// engine does not sweep the jump back, then x, y and the rotation.

#include "Core_File.h"
#include "Core_SmartPointer.h"
#include "Kivo_GameObject.h"
#include "Kivo_StateMachine.h"
#include "Kivo_StateMachineBuilder.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <span>

template <typename T>
using MachineRef = Core::SmartPointer<Kivo::StateMachine<T>>;

// One machine of an owner: its name in the owner's table and its field.
template <typename T>
struct MachineSlot {
    const char* name;
    MachineRef<T> T::*field;
};

// The machines of one owner class, in declaration order.
template <typename T>
class MachineHolder {
public:
    constexpr MachineHolder() = default;
    template <std::size_t N>
    constexpr MachineHolder(const MachineSlot<T> (&slots)[N]) : slots_(slots) {}
    constexpr explicit MachineHolder(std::span<const MachineSlot<T>> slots) : slots_(slots) {}

    // Builds every listed machine from `table` for `owner`, in order. Rows
    // that do not build are a fault of the program: reported on stderr and
    // asserted; that slot stays empty.
    void Build(T& owner, Kivo::StateMachineTable table, const Kivo::StateMachineNames<T>& names) const {
        for (const MachineSlot<T>& slot : slots_) {
            Kivo::StateMachineBuild<T> built = Kivo::BuildStateMachine(table, slot.name, names, &owner);
            if (!built) {
                std::fprintf(stderr, "%s: %s\n", slot.name, built.error.c_str());
                assert(false && "a game machine's rows do not build");
            }
            owner.*slot.field = built.machine;
        }
    }

    // The copy constructor's part: each of the source's machines deep-copied
    // and owned by `owner`.
    void CloneFrom(T& owner, const T& source) const {
        for (const MachineSlot<T>& slot : slots_) {
            const MachineRef<T>& from = source.*slot.field;
            MachineRef<T> copy;
            if (from) {
                Core::SmartPointer<Kivo::StateBase<T>> state(from->CloneState());
                copy = Core::SmartPointer<Kivo::StateMachine<T>>(dynamic_cast<Kivo::StateMachine<T>*>(state.Get()));
                if (copy) copy->SetOwner(&owner);
            }
            owner.*slot.field = copy;
        }
    }

    void Save(const T& owner, Core::File& file) const {
        for (const MachineSlot<T>& slot : slots_)
            if (const MachineRef<T>& machine = owner.*slot.field) machine->Save(file);
    }

    // False (the file failed) at the first record that does not fit.
    bool Load(T& owner, Core::File& file) const {
        for (const MachineSlot<T>& slot : slots_) {
            if (file.HasFailed()) return false;
            if (const MachineRef<T>& machine = owner.*slot.field) machine->Load(file);
        }
        return !file.HasFailed();
    }

    std::span<const MachineSlot<T>> Slots() const { return slots_; }

private:
    std::span<const MachineSlot<T>> slots_;
};

// The object's position and rotation into the three start fields.
void RememberStartPose(const Kivo::GameObject& object, float& startX, float& startY, float& startAngle);
// Old position (no sweep), then x, y and the rotation.
void RestoreStartPose(Kivo::GameObject& object, float startX, float startY, float startAngle);
// The same without the rotation.
void RestoreStartPosition(Kivo::GameObject& object, float startX, float startY);
