// Level 6 sends a batch of sea life through the level every second.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kFishStates[] = {
    {"NO_FISH", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"FISH", "EnterFish", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kFishTransitions[] = {
    {"NO_FISH", "FISH", "AlwaysTrue", 1.0f},
    {"FISH", "NO_FISH", "AlwaysTrue", 0.0f},
};

const MachineRows kMachines[] = {
    {"FISHIESSM", "NO_FISH", kFishStates, kFishTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::Level6Class() { return kMachines; }
