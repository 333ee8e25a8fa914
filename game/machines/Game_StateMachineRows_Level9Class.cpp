// Level 9's machines: the changing backgrounds, the credits and the stop at
// the end (in the order the level builds and saves them).
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

// One state per background; "IsPlayerPastN": the player's x is above N. A
// cross-fade cut short by the next threshold ends at its target on exit: the
// new background opaque, the old one hidden.
const StateRow kBackgroundStates[] = {
    {"third", "StartDesertBackground", "CrossFadeToDesert", "EndCrossFadeToDesert", 0.0f, nullptr},
    {"fourth", "StartVolcanoBackground", "CrossFadeToVolcano", "EndCrossFadeToVolcano", 0.0f, nullptr},
    {"fifth", "StartIceBackground", "CrossFadeToIce", "EndCrossFadeToIce", 0.0f, nullptr},
    {"second", "StartOceanBackground", "CrossFadeToOcean", "EndCrossFadeToOcean", 0.0f, nullptr},
    {"sixth", "StartVinesBackground", "CrossFadeToVines", "EndCrossFadeToVines", 0.0f, nullptr},
    {"seventh", "StartForestBackground", "CrossFadeToForest", nullptr, 0.0f, nullptr},
    {"first", "StartCheeseBackground", "PlaceCheeseBackground", nullptr, 0.0f, nullptr},
};

const TransitionRow kBackgroundTransitions[] = {
    {"third", "fourth", "IsPlayerPast4000", 0.0f},
    {"fourth", "fifth", "IsPlayerPast5500", 0.0f},
    {"fifth", "sixth", "IsPlayerPast7000", 0.0f},
    {"second", "third", "IsPlayerPast2000", 0.0f},
    {"sixth", "seventh", "IsPlayerPast9000", 0.0f},
    {"first", "second", "IsPlayerPast1000", 0.0f},
};

// The credits, group by group; "HasPlayerReachedN": the player's x is N or
// more. A fade-out cut short by the next group leaves its group hidden on
// exit, so no name of it shows under the next one.
const StateRow kCreditsStates[] = {
    {"instructors", "FadeInInstructors", "FadeInInstructors", nullptr, 0.0f, nullptr},
    {"president", nullptr, "FadeInPresident", nullptr, 0.0f, nullptr},
    {"clear", nullptr, "FadeOutPresidentAndInstructors", "HidePresidentAndInstructors", 0.0f, nullptr},
    {"clear_again", nullptr, "FadeOutDevelopmentTeam", "HideDevelopmentTeam", 0.0f, nullptr},
    {"thank_everyone", nullptr, "FadeInThanks", nullptr, 0.0f, nullptr},
    {"devteam", nullptr, "FadeInDevelopmentTeam", nullptr, 0.0f, nullptr},
    {"clear_everyone", nullptr, "FadeOutThanks", "HideThanks", 0.0f, nullptr},
    {"clear_you", nullptr, "FadeOutClosingLine", nullptr, 0.0f, nullptr},
    {"and_you", nullptr, "FadeInClosingLine", nullptr, 0.0f, nullptr},
    {"idle", "ShowSkipHint", "FadeInSkipHint", nullptr, 0.0f, nullptr},
};

const TransitionRow kCreditsTransitions[] = {
    {"instructors", "clear", "HasPlayerReached1700", 0.0f},
    {"president", "instructors", "HasPlayerReached800", 0.0f},
    {"clear", "devteam", "HasPlayerReached2500", 0.0f},
    {"clear_again", "thank_everyone", "HasPlayerReached5000", 0.0f},
    {"thank_everyone", "clear_everyone", "IsLastThanksOpaque", 5.0f},
    {"devteam", "clear_again", "HasPlayerReached3750", 0.0f},
    {"clear_everyone", "and_you", "IsLastThanksTransparent", 0.0f},
    {"and_you", "clear_you", "IsClosingLineOpaque", 5.0f},
    {"idle", "president", "HasPlayerReached300", 0.0f},
};

// The stop at x 10000: the player lies down, and when the animation has
// played the game moves on to its ending.
const StateRow kEventStates[] = {
    {"Idle", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"stopMoving", "StopPlayer", nullptr, nullptr, 0.0f, nullptr},
    {"exit_stage", "RaiseLevelNumber", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kEventTransitions[] = {
    {"Idle", "stopMoving", "HasPlayerReached10000", 0.0f},
    {"stopMoving", "exit_stage", "IsPlayerAnimationEnded", 0.0f},
};

const MachineRows kMachines[] = {
    {"backgroundSM", "first", kBackgroundStates, kBackgroundTransitions},
    {"CreditsSM", "idle", kCreditsStates, kCreditsTransitions},
    {"EventSM", "Idle", kEventStates, kEventTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::Level9Class() { return kMachines; }
