// The sentry fires a bullet every 1.7 s: 1.5 s in standby, 0.2 s firing.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kSentryStates[] = {
    {"standby", "EnterStandby", nullptr, nullptr, 0.0f, nullptr},
    {"fire", "EnterFire", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kSentryTransitions[] = {
    {"standby", "fire", "AlwaysTrue", 1.5f},
    {"fire", "standby", "AlwaysTrue", 0.2f},
};

const MachineRows kMachines[] = {
    {"sentrySM", "standby", kSentryStates, kSentryTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::SentryClass() { return kMachines; }
