// The intro: the maker's logo and the engine's logo fade in and out in turn,
// then black fades in and the intro hands over to level 1. A logo's fade-in
// ends on its time, so its fade-out starts by making it fully shown (a slow
// machine's steps stop short of opaque). RETURN goes to FADEINLOADING by name.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kIntroStates[] = {
    {"SHOWSTENNICK", "ShowMakerLogo", "FadeInMakerLogo", nullptr, 0.0f, nullptr},
    {"SHOWKIVO", "ShowEngineLogo", "FadeInEngineLogo", nullptr, 0.0f, nullptr},
    {"STENNICKFADEOUT", "EndMakerLogoFadeIn", "FadeOutMakerLogo", "HideMakerLogo", 0.0f, nullptr},
    {"KVFADEOUT", "EndEngineLogoFadeIn", "FadeOutEngineLogo", nullptr, 0.0f, nullptr},
    {"CONTINUE", "FinishIntro", nullptr, nullptr, 0.0f, nullptr},
    {"FADEINLOADING", "ShowBlackLoading", "FadeInBlackLoading", nullptr, 0.0f, nullptr},
};

const TransitionRow kIntroTransitions[] = {
    {"SHOWSTENNICK", "STENNICKFADEOUT", "AlwaysTrue", 3.0f},
    {"SHOWKIVO", "KVFADEOUT", "AlwaysTrue", 3.0f},
    {"STENNICKFADEOUT", "SHOWKIVO", "IsMakerLogoTransparent", 0.0f},
    {"KVFADEOUT", "FADEINLOADING", "IsEngineLogoTransparent", 0.0f},
    {"FADEINLOADING", "CONTINUE", "IsBlackLoadingOpaque", 0.0f},
};

const MachineRows kMachines[] = {
    {"IntroSM", "SHOWSTENNICK", kIntroStates, kIntroTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::IntroClass() { return kMachines; }
