/*
 * Runs the exit door's "AnimationSM" machine, built from the "ExitClass" rows. Its conditions read
 * `playerNear`, which UpdatePlayerNear refreshes each frame after the machine steps. OnUpdate also
 * sets the opacity from `enabled`, shows frame 0 or 1 of animation 0 from IsUsable, and plays
 * "canExitSound" once each time the exit becomes usable.
 */
#include "Game_ExitClass.h"

#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"

CORE_IMPLEMENT_CLASS(ExitClass, "ExitClass")

namespace {

const Kivo::StateCallbackName<ExitClass> kCallbacks[] = {
    {"EnterNormal", &ExitClass::EnterNormal},
    {"EnterDoorOpen", &ExitClass::EnterDoorOpen},
    {"EnterDoorClose", &ExitClass::EnterDoorClose},
};
const Kivo::StateConditionName<ExitClass> kConditions[] = {
    {"IsPlayerNear", &ExitClass::IsPlayerNear},
    {"IsPlayerAway", &ExitClass::IsPlayerAway},
    {"AlwaysTrue", &ExitClass::AlwaysTrue},
};
const Kivo::StateMachineNames<ExitClass> kNames{kCallbacks, kConditions};

const MachineSlot<ExitClass> kMachines[] = {{"AnimationSM", &ExitClass::doorSM}};
const MachineHolder<ExitClass> kMachineHolder(kMachines);

// Plays a sound object by name once, with no loop; an absent sound is ignored.
void PlaySound(const char* name) {
    if (auto* sound = Kivo::FindObject<Kivo::Sound>(name)) sound->Play(false);
}

}  // namespace

ExitClass::ExitClass() { kMachineHolder.Build(*this, GameMachineTable("ExitClass"), kNames); }

ExitClass::ExitClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, GameMachineTable("ExitClass"), kNames);
}

// A copy clones the source's door machine instead of building one from the rows.
ExitClass::ExitClass(const ExitClass& other) : Kivo::Sprite(other) { kMachineHolder.CloneFrom(*this, other); }

void ExitClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kMachineHolder.Save(*this, file);
}

void ExitClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kMachineHolder.Load(*this, file);
}

// OnStart stops the animation, sets the Z order to 2 and widens the sprite by 10 percent on x.
void ExitClass::OnStart() {
    enabled = true;
    RememberStartPose(*this, startX, startY, startAngle);
    playerNear = false;
    soundArmed = true;
    Stop();
    SetZOrder(2.0f);
    SetScaleX(1.1f);
}

void ExitClass::OnUpdate(float dt) {
    if (enabled) {
        SetOpacity(1.0f);
        // The door machine steps only while the exit is enabled and its angle is exactly 0.
        // Because it steps before UpdatePlayerNear, its conditions see the previous frame's
        // `playerNear`.
        if (GetRotationAngle() == 0.0f && doorSM) doorSM->UpdateWithOwner(dt);
    } else {
        SetOpacity(0.9f);
    }
    if (IsRestartFrame()) RestoreStartPose(*this, startX, startY, startAngle);
    UpdatePlayerNear();
    const bool usable = IsUsable();
    // The frame is chosen only while animation 0 is current, so the open and close animations are
    // left to play.
    if (GetCurrentAnimationIndex() == 0) SetCurrentFrameIndex(usable ? 0 : 1, false);
    // The canExitSound latch re-arms on any frame the exit is not usable, so each change to usable
    // plays the sound once.
    if (usable) {
        if (soundArmed) {
            PlaySound("canExitSound");
            soundArmed = false;
        }
    } else {
        soundArmed = true;
    }
}

// With no "player", `playerNear` keeps its last value.
void ExitClass::UpdatePlayerNear() {
    const PlayerClass* player = Kivo::FindObject<PlayerClass>("player");
    if (!player) return;
    const float x = GetPositionX();
    const float y = GetPositionY();
    const float px = player->GetPositionX();
    const float py = player->GetPositionY();
    // Strict bounds over a box 200 wide and 400 tall. With the exit at (0, 0), a player at (99,
    // -150) is near, but one at (100, 0) is not.
    playerNear = x - 100.0f < px && px < x + 100.0f && y - 200.0f < py && py < y + 200.0f;
}

void ExitClass::EnterNormal(float) {
    SetCurrentAnimationName("EXIT", false);
    Stop();
}

// Plays "openSound" and starts "EXITOPEN" with looping on; "EXITCLOSE" below is handled the same
// way.
void ExitClass::EnterDoorOpen(float) {
    PlaySound("openSound");
    SetCurrentAnimationName("EXITOPEN", false);
    Play(true);
}

void ExitClass::EnterDoorClose(float) {
    PlaySound("closeSound");
    SetCurrentAnimationName("EXITCLOSE", false);
    Play(true);
}

// The machine's conditions read the flag stored by UpdatePlayerNear rather than measuring again.
bool ExitClass::IsPlayerNear(float) { return playerNear; }
bool ExitClass::IsPlayerAway(float) { return !playerNear; }
bool ExitClass::AlwaysTrue(float) { return true; }
