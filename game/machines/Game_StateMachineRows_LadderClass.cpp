// The ladder lets the player climb up until the player is above its top.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kClimbStates[] = {
    {"NORMAL", nullptr, "AllowClimbUp", nullptr, 0.0f, nullptr},
    {"REACHTOP", "StopClimbUp", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kClimbTransitions[] = {
    {"NORMAL", "REACHTOP", "HasReachedTop", 0.0f},
    {"REACHTOP", "NORMAL", "HasLeftTop", 0.0f},
};

const MachineRows kMachines[] = {
    {"CLIMBSTATESM", "NORMAL", kClimbStates, kClimbTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::LadderClass() { return kMachines; }
