/*
 * Shows powered as frame 1, and plays "electricSound" once per level start or restart through the
 * soundArmed latch.
 */
#include "Game_EnergySourceClass.h"

#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"

CORE_IMPLEMENT_CLASS(EnergySourceClass, "EnergySourceClass")

void EnergySourceClass::OnStart() {
    powered = false;
    soundArmed = true;
    RememberStartPose(*this, startX, startY, startAngle);
    startPowered = powered;
}

void EnergySourceClass::OnUpdate(float) {
    // Restart comes first, so the latch is re-armed before the power check of that same frame.
    if (IsRestartFrame()) {
        RestoreStartPose(*this, startX, startY, startAngle);
        powered = startPowered;
        soundArmed = true;
    }
    if (!powered) {
        SetCurrentFrameIndex(0, false);
        return;
    }
    SetCurrentFrameIndex(1, false);
    if (soundArmed) {
        if (auto* sound = Kivo::FindObject<Kivo::Sound>("electricSound")) sound->Play(false);
        // The latch clears even when no "electricSound" exists, so a sound added later would not
        // play.
        soundArmed = false;
    }
}
