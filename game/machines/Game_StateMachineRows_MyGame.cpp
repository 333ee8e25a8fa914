// The game's own machines: the level flow, the restart fade and the options
// menu (in the order MyGame saves them).
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

// The level flow: which level runs, and the fades between levels.
const StateRow kLevelStates[] = {
    {"Cheat", "DoNothingOneArgument", nullptr, nullptr, 0.0f, nullptr},
    {"LEVEL4", "EnterLevel4", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL6", "EnterLevel6", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL7", "EnterLevel7", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL8", "EnterLevel8", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"STORY_ROOM_IDLE", "DoNothingOneArgument", nullptr, "ClearStoryExitReached", 0.0f, nullptr},
    {"STORY_ROOM", "EnterStoryRoom", "FadeInStoryRoom", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL9", "EnterLevel9", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL5", "EnterLevel5", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL1", "EnterLevel1", nullptr, nullptr, 0.0f, nullptr},
    {"WENEEDTOGOBACK", "GoBackToLevel1", nullptr, nullptr, 0.0f, nullptr},
    {"last_fade_out", "DoNothingOneArgument", "FadeOutEnding", nullptr, 0.0f, nullptr},
    {"LEVEL_9_FADE_OUT", "StartEndingFade", "UpdateEndingFade", nullptr, 0.0f, nullptr},
    {"INTRO", "EnterIntro", nullptr, nullptr, 0.0f, nullptr},
    {"LEVEL2", "EnterLevel2", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL3", "EnterLevel3", "FadeInLevel", "EndRoomFadeIn", 0.0f, nullptr},
    {"LEVEL_FADE_OUT", "StartLevelFadeOut", "UpdateLevelFadeOut", "StopFading", 0.0f, nullptr},
    {"Story_room_fade_out", "StartStoryRoomFadeOut", "UpdateStoryRoomFadeOut", "StopFading", 0.0f, nullptr},
};

// Each LEVELn leaves for LEVEL_FADE_OUT when the level number reads n+1. That state passes through
// STORY_ROOM to STORY_ROOM_IDLE, which waits for IsStoryExitReached. Story_room_fade_out then
// picks the next level by one IsBlackLoadOpaqueForLevelk row per level. For example, at the end of
// level 3: IsLevelNumber4 → LEVEL_FADE_OUT → black opaque → STORY_ROOM → black transparent →
// STORY_ROOM_IDLE → story exit → Story_room_fade_out → LEVEL4. Level 9 instead takes
// LEVEL_9_FADE_OUT on IsLevelNumber10. It holds the last text at least 5 s, fades it out, then
// WENEEDTOGOBACK moves straight on to LEVEL1.
const TransitionRow kLevelTransitions[] = {
    // The jump keys after F11; several at once go to the first of this order.
    {"Cheat", "LEVEL1", "IsNumpad1Triggered", 0.0f},
    {"Cheat", "LEVEL2", "IsNumpad2Triggered", 0.0f},
    {"Cheat", "LEVEL3", "IsNumpad3Triggered", 0.0f},
    {"Cheat", "LEVEL4", "IsNumpad4Triggered", 0.0f},
    {"Cheat", "LEVEL6", "IsNumpad6Triggered", 0.0f},
    {"Cheat", "LEVEL7", "IsNumpad7Triggered", 0.0f},
    {"Cheat", "LEVEL5", "IsNumpad5Triggered", 0.0f},
    {"Cheat", "LEVEL8", "IsNumpad8Triggered", 0.0f},
    {"Cheat", "LEVEL9", "IsNumpad9Triggered", 0.0f},
    {"LEVEL4", "LEVEL_FADE_OUT", "IsLevelNumber5", 0.0f},
    {"LEVEL6", "LEVEL_FADE_OUT", "IsLevelNumber7", 0.0f},
    {"LEVEL7", "LEVEL_FADE_OUT", "IsLevelNumber8", 0.0f},
    {"LEVEL8", "LEVEL_FADE_OUT", "IsLevelNumber9", 0.0f},
    {"STORY_ROOM_IDLE", "Story_room_fade_out", "IsStoryExitReached", 0.0f},
    {"STORY_ROOM", "STORY_ROOM_IDLE", "IsBlackLoadTransparent", 0.0f},
    {"LEVEL9", "LEVEL_9_FADE_OUT", "IsLevelNumber10", 0.0f},
    {"LEVEL5", "LEVEL_FADE_OUT", "IsLevelNumber6", 0.0f},
    {"LEVEL1", "LEVEL_FADE_OUT", "IsLevelNumber2", 0.0f},
    {"WENEEDTOGOBACK", "LEVEL1", "AlwaysTrue", 0.0f},
    {"last_fade_out", "WENEEDTOGOBACK", "IsLastTextTransparent", 0.0f},
    {"LEVEL_9_FADE_OUT", "last_fade_out", "IsLastTextOpaque", 5.0f},
    {"INTRO", "LEVEL1", "IsLevelNumber1", 0.0f},
    {"LEVEL2", "LEVEL_FADE_OUT", "IsLevelNumber3", 0.0f},
    {"LEVEL3", "LEVEL_FADE_OUT", "IsLevelNumber4", 0.0f},
    {"LEVEL_FADE_OUT", "STORY_ROOM", "IsBlackLoadOpaque", 0.0f},
    {"Story_room_fade_out", "LEVEL2", "IsBlackLoadOpaqueForLevel2", 0.0f},
    {"Story_room_fade_out", "LEVEL3", "IsBlackLoadOpaqueForLevel3", 0.0f},
    {"Story_room_fade_out", "LEVEL4", "IsBlackLoadOpaqueForLevel4", 0.0f},
    {"Story_room_fade_out", "LEVEL5", "IsBlackLoadOpaqueForLevel5", 0.0f},
    {"Story_room_fade_out", "LEVEL6", "IsBlackLoadOpaqueForLevel6", 0.0f},
    {"Story_room_fade_out", "LEVEL7", "IsBlackLoadOpaqueForLevel7", 0.0f},
    {"Story_room_fade_out", "LEVEL8", "IsBlackLoadOpaqueForLevel8", 0.0f},
    {"Story_room_fade_out", "LEVEL9", "IsBlackLoadOpaqueForLevel9", 0.0f},
};

// The restart fade: black, the objects back at their start poses for at
// least 0.1 s, then the fade back in.
const StateRow kRestartStates[] = {
    {"fade_in", "DoNothingOneArgument", "FadeInAfterRestart", "HideBlackLoad", 0.0f, nullptr},
    {"wait_here", "ClearPlayerHit", nullptr, "EndRestartPoses", 0.1f, nullptr},
    {"fade_to_black", "StartRestartFade", "UpdateRestartFade", "BeginRestartPoses", 0.0f, nullptr},
    {"standby", "EndRestart", nullptr, nullptr, 0.0f, nullptr},
};

// The machine idles in standby until a restart is asked for. The object poses are begun on leaving
// fade_to_black, once the black is opaque, and ended on leaving wait_here. They therefore span
// exactly the wait, while the screen is fully covered. wait_here's AlwaysTrue row has no hold
// time, so only the state's own minimum time keeps it. After the fade back in, the black overlay
// is hidden on exit and EndRestart runs on reaching standby again.
const TransitionRow kRestartTransitions[] = {
    {"fade_in", "standby", "IsBlackLoadTransparent", 0.0f},
    {"wait_here", "fade_in", "AlwaysTrue", 0.0f},
    {"fade_to_black", "wait_here", "IsBlackLoadOpaque", 0.0f},
    {"standby", "fade_to_black", "IsRestartRequested", 0.0f},
};

// The options menu over the game, with the question before going back to the
// title menu.
const StateRow kOptionMenuStates[] = {
    {"IDLE", "CloseOptionMenu", nullptr, nullptr, 0.0f, nullptr},
    {"INIT", "OpenOptionMenu", "FadeInOptionMenu", nullptr, 0.0f, nullptr},
    {"VOLUME", "SelectVolumeLine", "UpdateVolumeLine", "LeaveVolumeLine", 0.0f, nullptr},
    {"MUTE", "SelectMuteLine", "UpdateMuteLine", "PlayMenuSwitchSound", 0.0f, nullptr},
    {"FULLSCREEN", "SelectFullScreenLine", "UpdateFullScreenLine", "PlayMenuSwitchSound", 0.0f, nullptr},
    {"GOBACK", "ReturnToTitleMenu", nullptr, nullptr, 0.0f, nullptr},
    {"ESCAPE", "SelectResumeLine", nullptr, "HideResumeButton", 0.0f, nullptr},
    {"FADEOUT", "StartMenuFadeOut", "UpdateMenuFadeOut", "HideOptionMenu", 0.0f, nullptr},
    {"EXITTOMENU", "SelectTitleMenuLine", nullptr, "HideMenuButton", 0.0f, nullptr},
    {"SETUP_YOUSURE", "OpenQuestion", "FadeInQuestion", nullptr, 0.0f, nullptr},
    {"YOURSURE_QUIT", "ShowMenuButton", nullptr, "HideMenuButton", 0.0f, nullptr},
    {"DEINIT", nullptr, "FadeOutOptionMenu", "HideOptionMenu", 0.0f, nullptr},
    {"YOURSURE_RESUME", "SelectResumeAnswer", nullptr, "HideResumeButton", 0.0f, nullptr},
};

// The menu opens from IDLE and takes input only from VOLUME on, once it is opaque. Down steps
// VOLUME, MUTE, FULLSCREEN, ESCAPE, and up steps back; VOLUME has no up row. EXITTOMENU is reached
// from ESCAPE only through the playable-level down row and left only through its up twin.
// Selecting ESCAPE closes the menu through DEINIT back to IDLE. Selecting EXITTOMENU asks a
// question whose answer is Resume for the first 0.5 s. Resume closes the menu. Quit fades to
// black, then GOBACK returns to the title menu and at once goes to DEINIT.
const TransitionRow kOptionMenuTransitions[] = {
    {"IDLE", "INIT", "IsMenuOpen", 0.0f},
    {"INIT", "VOLUME", "IsOptionMenuOpaque", 0.0f},
    {"VOLUME", "MUTE", "IsMenuDownTriggered", 0.0f},
    {"MUTE", "FULLSCREEN", "IsMenuDownTriggered", 0.0f},
    {"MUTE", "VOLUME", "IsMenuUpTriggered", 0.0f},
    {"FULLSCREEN", "ESCAPE", "IsMenuDownTriggered", 0.0f},
    {"FULLSCREEN", "MUTE", "IsMenuUpTriggered", 0.0f},
    {"GOBACK", "DEINIT", "AlwaysTrue", 0.0f},
    {"ESCAPE", "FULLSCREEN", "IsMenuUpTriggered", 0.0f},
    {"ESCAPE", "EXITTOMENU", "IsMenuDownInPlayableLevel", 0.0f},
    {"ESCAPE", "DEINIT", "IsMenuSelectTriggered", 0.0f},
    {"FADEOUT", "GOBACK", "IsBlackLoadOpaque", 0.0f},
    {"EXITTOMENU", "ESCAPE", "IsMenuUpInPlayableLevel", 0.0f},
    {"EXITTOMENU", "SETUP_YOUSURE", "IsMenuSelectTriggered", 0.0f},
    {"SETUP_YOUSURE", "YOURSURE_RESUME", "AlwaysTrue", 0.5f},
    {"YOURSURE_QUIT", "YOURSURE_RESUME", "IsMenuUpTriggered", 0.0f},
    {"YOURSURE_QUIT", "FADEOUT", "IsMenuSelectTriggered", 0.0f},
    {"DEINIT", "IDLE", "IsOptionMenuTransparent", 0.0f},
    {"YOURSURE_RESUME", "YOURSURE_QUIT", "IsMenuDownTriggered", 0.0f},
    {"YOURSURE_RESUME", "DEINIT", "IsMenuSelectTriggered", 0.0f},
};

// Each start name matches a row of its own state array: the level flow begins with the intro,
// restartSM waits in standby for a request, and optionMenuSM stays closed in IDLE until
// IsMenuOpen.
const MachineRows kMachines[] = {
    {"LevelSM", "INTRO", kLevelStates, kLevelTransitions},
    {"restartSM", "standby", kRestartStates, kRestartTransitions},
    {"optionMenuSM", "IDLE", kOptionMenuStates, kOptionMenuTransitions},
};

}  // namespace

// Returns the three machine rows above; the array has static storage, so the returned table can
// refer to it for the whole run.
Kivo::StateMachineTable GameMachineRows::MyGame() { return kMachines; }
