// Level 5's machines: the drop of the box (overview with the player held) and
// the restart hint (in the order the level builds and saves them).
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kDropStates[] = {
    {"FIRSTSTATE", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"CONTINUE", nullptr, "LockPlayer", nullptr, 0.0f, nullptr},
    {"BOXDROPPED", "EnterBoxDropped", "LockPlayer", nullptr, 0.0f, nullptr},
    {"ALLPOWERED", "EnterAllPowered", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kDropTransitions[] = {
    {"FIRSTSTATE", "BOXDROPPED", "IsBoxDropped", 0.0f},
    {"CONTINUE", "ALLPOWERED", "AlwaysTrue", 1.0f},
    {"BOXDROPPED", "CONTINUE", "AlwaysTrue", 2.0f},
};

const StateRow kEventStates[] = {
    {"fade_out", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"trigger", nullptr, "ShowRestartTutorial", nullptr, 0.0f, nullptr},
    {"idle", nullptr, "HideRestartTutorial", nullptr, 0.0f, nullptr},
};

const TransitionRow kEventTransitions[] = {
    {"fade_out", "idle", "IsRestartFrame", 0.0f},
    {"fade_out", "idle", "IsRestartKeyTriggered", 0.0f},
    {"trigger", "fade_out", "IsThoughtBubbleOpaque", 0.0f},
    {"idle", "trigger", "IsPlayerAtRestartTrigger", 0.2f},
};

const MachineRows kMachines[] = {
    {"Level5SM", "FIRSTSTATE", kDropStates, kDropTransitions},
    {"EventSM", "idle", kEventStates, kEventTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::Level5Class() { return kMachines; }
