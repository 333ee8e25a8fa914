// Level 2's action hint: shown when the player first reaches the device,
// faded out for good at the first I.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kEventStates[] = {
    {"idle", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"fadeout", nullptr, "FadeOutTutorialHint", nullptr, 0.0f, nullptr},
    {"actiontrigger", nullptr, "ShowActionHint", nullptr, 0.0f, nullptr},
};

const TransitionRow kEventTransitions[] = {
    {"idle", "actiontrigger", "IsPlayerTouchingDevice", 0.0f},
    {"actiontrigger", "fadeout", "IsActionKeyTriggered", 0.0f},
};

const MachineRows kMachines[] = {
    {"EventSM", "idle", kEventStates, kEventTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::Level2Class() { return kMachines; }
