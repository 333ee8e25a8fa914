#pragma once
// MachineClass: a lever the player activates ("machine01" to "machine10").
// Like a device it gives the player its name (kind 2) while touching it.
// Each activation, once the machine is enabled, toggles the disabled flag of
// the first tile named in the machine's row of MyGame's target table. A
// machine whose name is none of "machine01".."machine10" has no row: its
// number stays 0 and its activations toggle nothing.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class MachineClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(MachineClass)
public:
    MachineClass() = default;
    explicit MachineClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    MachineClass(const MachineClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    void CheckPlayerContact();
    // machineNumber from the name: 1 to 10, or 0 for any other name.
    void ReadMachineNumber();

    bool touchingPlayer = false;
    bool activated = false;
    int machineNumber = 0;
    bool enabled = false;
};
