/*
 * Shows the powered flag as a frame and opacity, then restores pose and flag on a restart.
 */
#include "Game_EnergyPathClass.h"

#include "Game_MyGame.h"

CORE_IMPLEMENT_CLASS(EnergyPathClass, "EnergyPathClass")

void EnergyPathClass::OnStart() {
    powered = false;
    RememberStartPose(*this, startX, startY, startAngle);
    startPowered = powered;
}

void EnergyPathClass::OnUpdate(float) {
    // The display is set before the restart reset, so the restart frame still shows the old state.
    SetOpacity(powered ? 1.0f : 0.85f);
    SetCurrentFrameIndex(powered ? 1 : 0, false);
    if (IsRestartFrame()) {
        RestoreStartPose(*this, startX, startY, startAngle);
        powered = startPowered;
    }
}
