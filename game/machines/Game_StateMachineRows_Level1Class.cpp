// Level 1's one machine: the title menu, the opening cut-scene (skippable
// with RETURN) and the first tutorial hints.
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

const StateRow kMenuStates[] = {
    {"Jump_Control_Fade_Out", nullptr, "FadeOutTutorialHint", nullptr, 0.0f, nullptr},
    {"Control_Fade_Out", nullptr, "FadeOutTutorialHint", nullptr, 0.0f, nullptr},
    {"Waking_Up", "EnterWakingUp", nullptr, "ExitWakingUp", 0.0f, nullptr},
    {"START", "EnterStart", "UpdateStart", "ExitStart", 0.0f, nullptr},
    {"Game_Start_and_Controls", "EnterGameStartAndControls", "UpdateGameStartAndControls", nullptr, 0.0f, nullptr},
    {"CameraZoomOut", nullptr, "UpdateCameraZoomOut", nullptr, 0.0f, nullptr},
    {"Shakings", "EnterShakings", "UpdateShakings", "ExitShakings", 0.0f, nullptr},
    {"Chapter_Splash_Gone", "EnterChapterSplashGone", "UpdateChapterSplashGone", nullptr, 0.0f, nullptr},
    {"GOTOOPTION", "EnterGoToOption", nullptr, nullptr, 0.0f, nullptr},
    {"Jump_Control_Fade_In", nullptr, "UpdateJumpControlFadeIn", nullptr, 0.0f, nullptr},
    {"EXIT", "QuitGame", nullptr, nullptr, 0.0f, nullptr},
    {"Desetup_Yousure", nullptr, "UpdateDesetupYouSure", "ExitDesetupYouSure", 0.0f, nullptr},
    {"Resume", "ShowResumeButton", nullptr, "HideResumeButton", 0.0f, nullptr},
    {"Quit", "ShowMenuButton", nullptr, "HideMenuButton", 0.0f, nullptr},
    {"Setup_Yousure", "EnterSetupYouSure", "UpdateSetupYouSure", nullptr, 0.0f, nullptr},
    {"Action_Control_Fade_In", nullptr, "UpdateActionControlFadeIn", nullptr, 0.0f, nullptr},
    {"StillSkipping", "EnterStillSkipping", "UpdateStillSkipping", "ExitStillSkipping", 0.0f, nullptr},
    {"finishingSkip", nullptr, "UpdateFinishingSkip", nullptr, 0.0f, nullptr},
    {"TimeToSkip", nullptr, "UpdateTimeToSkip", nullptr, 0.0f, nullptr},
    {"STAR", "EnterStar", "UpdateStar", "ExitStar", 0.0f, nullptr},
    {"MENUBUTTON", "LightStartButton", nullptr, "DimStartButton", 0.0f, nullptr},
    {"EXITBUTTON", "LightExitButton", nullptr, "DimExitButton", 0.0f, nullptr},
    {"OPTIONBUTTON", "LightOptionButton", nullptr, "DimOptionButton", 0.0f, nullptr},
    {"Chapter_Splash", "EnterChapterSplash", nullptr, nullptr, 1.0f, nullptr},
    {"Action_Control_Fade_Out", nullptr, "UpdateActionControlFadeOut", nullptr, 0.0f, nullptr},
};

// The opening runs START, Chapter_Splash, Chapter_Splash_Gone, Shakings, Waking_Up, CameraZoomOut,
// then Game_Start_and_Controls. The first three pass on hold time alone (2.9 s, 5 s, 5 s, with the
// splash also kept at least 1 s), the rest on events. From Chapter_Splash_Gone through
// CameraZoomOut a RETURN row leads to TimeToSkip. That state waits for the black to be opaque,
// lingers 0.5 s in StillSkipping and joins Game_Start_and_Controls once the black is transparent.
// START and Chapter_Splash have no such row. The hints then follow the player: move, reach the
// jump trigger, jump, touch the exit. Three seconds later Action_Control_Fade_Out is reached, and
// it has no row out.
const TransitionRow kMenuTransitions[] = {
    {"Jump_Control_Fade_Out", "Action_Control_Fade_In", "IsPlayerTouchingExit", 0.0f},
    {"Control_Fade_Out", "Jump_Control_Fade_In", "IsPlayerTouchingJumpTrigger", 0.0f},
    {"Waking_Up", "CameraZoomOut", "IsPlayerAnimationEnded", 0.0f},
    {"Waking_Up", "TimeToSkip", "IsReturnTriggered", 0.0f},
    {"START", "Chapter_Splash", "AlwaysTrue", 2.9f},
    {"Game_Start_and_Controls", "Control_Fade_Out", "IsPlayerMoving", 0.0f},
    {"CameraZoomOut", "Game_Start_and_Controls", "IsCameraZoomedOut", 0.0f},
    {"CameraZoomOut", "TimeToSkip", "IsReturnTriggered", 0.0f},
    {"Shakings", "Waking_Up", "IsShakeEnded", 0.0f},
    {"Shakings", "TimeToSkip", "IsReturnTriggered", 0.0f},
    {"Chapter_Splash_Gone", "Shakings", "AlwaysTrue", 5.0f},
    {"Chapter_Splash_Gone", "TimeToSkip", "IsReturnTriggered", 0.0f},
    {"GOTOOPTION", "OPTIONBUTTON", "IsOptionMenuClosed", 0.0f},
    {"Jump_Control_Fade_In", "Jump_Control_Fade_Out", "IsPlayerJumped", 0.0f},
    {"Desetup_Yousure", "EXITBUTTON", "AlwaysTrue", 0.5f},
    {"Resume", "Quit", "IsMenuDownTriggered", 0.0f},
    {"Resume", "Desetup_Yousure", "IsMenuSelectTriggered", 0.0f},
    {"Quit", "Resume", "IsMenuUpTriggered", 0.0f},
    {"Quit", "EXIT", "IsMenuSelectTriggered", 0.0f},
    {"Setup_Yousure", "Resume", "IsYouSureMenuOpaque", 0.0f},
    {"Action_Control_Fade_In", "Action_Control_Fade_Out", "AlwaysTrue", 3.0f},
    {"StillSkipping", "finishingSkip", "AlwaysTrue", 0.5f},
    {"finishingSkip", "Game_Start_and_Controls", "IsBlackLoadTransparent", 0.0f},
    {"TimeToSkip", "StillSkipping", "IsBlackLoadOpaque", 0.0f},
    {"STAR", "MENUBUTTON", "IsBlackFadeDone", 0.0f},
    {"STAR", "MENUBUTTON", "IsWhiteFadeDone", 0.0f},
    {"MENUBUTTON", "OPTIONBUTTON", "IsMenuUpTriggered", 0.0f},
    {"MENUBUTTON", "START", "IsMenuSelectTriggered", 0.0f},
    {"MENUBUTTON", "EXITBUTTON", "IsMenuDownTriggered", 0.0f},
    {"EXITBUTTON", "MENUBUTTON", "IsMenuUpTriggered", 0.0f},
    {"EXITBUTTON", "Setup_Yousure", "IsMenuSelectTriggered", 0.0f},
    {"OPTIONBUTTON", "MENUBUTTON", "IsMenuDownTriggered", 0.0f},
    {"OPTIONBUTTON", "GOTOOPTION", "IsMenuSelectTriggered", 0.0f},
    {"Chapter_Splash", "Chapter_Splash_Gone", "AlwaysTrue", 5.0f},
};

// The menu starts at STAR and leaves for MENUBUTTON by either of two rows, black fade done or
// white fade done. Up and down step through OPTIONBUTTON, MENUBUTTON and EXITBUTTON, in that order
// from top to bottom. Selecting MENUBUTTON starts the opening at START. Options go to GOTOOPTION
// and come back to OPTIONBUTTON when that menu closes. Selecting exit opens Setup_Yousure; once
// its question is opaque, Resume and Quit swap on up and down. Selecting Quit runs QuitGame.
// Selecting Resume waits 0.5 s in Desetup_Yousure and lands back on EXITBUTTON.
const MachineRows kMachines[] = {
    {"menuSM", "STAR", kMenuStates, kMenuTransitions},
};

}  // namespace

// Hands back the array above; kMachines has static storage, so whatever the returned table keeps
// of it stays valid for the whole program.
Kivo::StateMachineTable GameMachineRows::Level1Class() { return kMachines; }
