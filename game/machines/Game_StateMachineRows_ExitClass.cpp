// The exit door opens when the player comes near and closes when the player
// walks away.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kDoorStates[] = {
    {"NORMAL", "EnterNormal", nullptr, nullptr, 0.0f, nullptr},
    {"DOOROPEN", "EnterDoorOpen", nullptr, nullptr, 0.6f, nullptr},
    {"DOORCLOSE", "EnterDoorClose", nullptr, nullptr, 0.6f, nullptr},
};

const TransitionRow kDoorTransitions[] = {
    {"NORMAL", "DOOROPEN", "IsPlayerNear", 0.0f},
    {"DOOROPEN", "DOORCLOSE", "IsPlayerAway", 0.0f},
    {"DOORCLOSE", "NORMAL", "AlwaysTrue", 0.0f},
};

const MachineRows kMachines[] = {
    {"AnimationSM", "NORMAL", kDoorStates, kDoorTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::ExitClass() { return kMachines; }
