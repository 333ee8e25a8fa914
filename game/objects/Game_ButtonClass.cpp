/*
 * Latches `pressed` on the first contact and shows frame 1. OnStart stores `pressed` after
 * clearing it, so `startPressed` is always false.
 */
#include "Game_ButtonClass.h"

#include "Game_MyGame.h"
#include "Kivo_CollisionQuery.h"

CORE_IMPLEMENT_CLASS(ButtonClass, "ButtonClass")

void ButtonClass::OnStart() {
    pressed = false;
    RememberStartPose(*this, startX, startY, startAngle);
    startPressed = pressed;
}

// Contact is checked before the restart, so on a restart frame the reset wins over a contact in
// that same frame.
void ButtonClass::OnUpdate(float) {
    if (GetCollisionQuery().GetNumberOfCollidedSprites(true) != 0) {
        pressed = true;
        SetCurrentFrameIndex(1, false);
    }
    if (IsRestartFrame()) {
        RestoreStartPose(*this, startX, startY, startAngle);
        pressed = startPressed;
    }
}
