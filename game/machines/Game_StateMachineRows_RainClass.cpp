// A rain drop falls until its line segment touches something, shows its
// splash frame for one frame and goes.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kRainStates[] = {
    {"Destroy", "EnterDestroy", nullptr, nullptr, 0.0f, nullptr},
    {"Hit", "EnterHit", nullptr, nullptr, 0.0f, nullptr},
    {"Falling", nullptr, nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kRainTransitions[] = {
    {"Hit", "Destroy", "AlwaysTrue", 0.001f},
    {"Falling", "Hit", "HasLanded", 0.0f},
};

const MachineRows kMachines[] = {
    {"rainSM", "Falling", kRainStates, kRainTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::RainClass() { return kMachines; }
