// The sentry's bullet: it flies until one of its circles touches something.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kBulletStates[] = {
    {"destroy", "EnterDestroy", nullptr, nullptr, 0.0f, nullptr},
    {"normal", "DoNothingOneArgument", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kBulletTransitions[] = {
    {"normal", "destroy", "HasCircleContact", 0.0f},
};

const MachineRows kMachines[] = {
    {"BulletASM", "normal", kBulletStates, kBulletTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::BulletAClass() { return kMachines; }
