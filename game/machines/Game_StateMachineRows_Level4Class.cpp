// Level 4's restart hint: shown after the player has stood 0.2 s on a
// restart spot, until the restart or R.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kEventStates[] = {
    {"idle", nullptr, "HideRestartTutorial", nullptr, 0.0f, nullptr},
    {"trigger", nullptr, "ShowRestartTutorial", nullptr, 0.0f, nullptr},
    {"fade_out", nullptr, nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kEventTransitions[] = {
    {"idle", "trigger", "IsPlayerAtRestartTrigger", 0.2f},
    {"trigger", "fade_out", "IsThoughtBubbleOpaque", 0.0f},
    {"fade_out", "idle", "IsRestartFrame", 0.0f},
    {"fade_out", "idle", "IsRestartKeyTriggered", 0.0f},
};

const MachineRows kMachines[] = {
    {"EventSM", "idle", kEventStates, kEventTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::Level4Class() { return kMachines; }
