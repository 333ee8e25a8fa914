// The player's action key and its animation machine (AnimationSM).

#include "Game_ExitClass.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"

#include <algorithm>

namespace {

void PlaySound(const char* name) {
    if (Kivo::Sound* sound = Kivo::FindObject<Kivo::Sound>(Core::String(name))) sound->Play(false);
}

// The scale SCALEEXIT takes off each frame.
constexpr float kShrinkPerFrame = 0.005f;

// One frame's shrink of a scale: it ends at nothing (the player then is gone
// into the door) and never turns him inside out, however long the level
// stays after his exit (the level select holds the level flow).
float ShrunkScale(float scale) { return std::max(0.0f, scale - kShrinkPerFrame); }

}  // namespace

// ---- the action key

void PlayerClass::UseActionKey(int touchingExit) {
    if (!airborne) ToggleDeviceMode();

    // The door: its sound whenever the player is at it; the way out only
    // through an upright, enabled door, and only once.
    if (touchingExit == 1) {
        if (ExitClass* exit = Kivo::FindObject<ExitClass>(Core::String("exit"))) {
            PlaySound("exitSound");
            MyGame* game = MyGame::GetMyGame();
            if (exit->IsUsable() && game && !game->leavingLevel) {
                ++game->levelNumber;
                game->leavingLevel = true;
            }
        }
    }

    if (deviceKind == kDeviceMachine) {
        if (MachineClass* machine = Kivo::FindObject<MachineClass>(deviceName)) {
            PlaySound("activateSound");
            machine->activated = true;
        }
    }
}

// ---- AnimationSM

namespace {

// Sets the named animation and plays it.
void PlayAnimation(PlayerClass& player, const char* name) {
    player.SetCurrentAnimationName(Core::String(name), false);
    player.Play(true);
}

}  // namespace

void PlayerClass::EnterDeadAnimation(float) {
    PlayAnimation(*this, "DIE");
    SetLoop(false);
}

void PlayerClass::EnterIdleAnimation(float) {
    PlayAnimation(*this, "PLAYER_IDLE");
    SetLoop(true);
}

void PlayerClass::EnterJumpAnimation(float) { PlayAnimation(*this, "PLAYER_JUMP"); }

void PlayerClass::EnterWalkAnimation(float) { PlayAnimation(*this, "PLAYER_WALKING"); }

void PlayerClass::EnterClimbAnimation(float) { PlayAnimation(*this, "PLAYER_CLIMBING"); }

void PlayerClass::EnterExitDoorAnimation(float) { PlayAnimation(*this, "ENTERDOOR"); }

void PlayerClass::ShrinkIntoDoor(float) {
    if (PlayerClass* player = Kivo::FindObject<PlayerClass>(Core::String("player")))
        player->SetScale(ShrunkScale(player->GetScaleX()), ShrunkScale(player->GetScaleY()));
}

void PlayerClass::DoNothingOneArgument(float) {}

bool PlayerClass::IsMoving(float) { return moving; }
bool PlayerClass::IsNotMoving(float) { return !moving; }
bool PlayerClass::IsStandingStill(float) { return !jumped && !moving; }
bool PlayerClass::IsWalkingWithoutJump(float) { return moving && !jumped; }
bool PlayerClass::IsInputLocked(float) { return inputLocked || cameraLocked; }
bool PlayerClass::IsInputFree(float) { return !inputLocked && !cameraLocked; }
bool PlayerClass::IsClimbKeyHeldWhileClimbing(float) {
    return climbing && canClimbUp && (KeyHeld(kKeyW) || KeyHeld(kKeyS));
}
bool PlayerClass::CannotClimbUp(float) { return !canClimbUp; }
