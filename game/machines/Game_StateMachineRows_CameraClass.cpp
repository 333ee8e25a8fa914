// The level camera's shake, run by the level scripts for an earthquake.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;

// State rows: name, enter, update, exit, minimum time, nested machine.

const StateRow kShakeStates[] = {
    {"Camera_Shake", "BeginShake", "Shake", "EndShake", 0.0f, nullptr},
};

const MachineRows kMachines[] = {
    {"CameraShakeSM", "Camera_Shake", kShakeStates, {}},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::CameraClass() { return kMachines; }
