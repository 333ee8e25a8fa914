/*
 * Copies an object's position and rotation into three floats held by the caller and later writes
 * them back. RestoreStartPose reuses RestoreStartPosition, so both set the old position before x
 * and y.
 */
#include "Game_ClassFrame.h"

void RememberStartPose(const Kivo::GameObject& object, float& startX, float& startY, float& startAngle) {
    startX = object.GetPositionX();
    startY = object.GetPositionY();
    startAngle = object.GetRotationAngle();
}

void RestoreStartPosition(Kivo::GameObject& object, float startX, float startY) {
    object.SetOldPosition(startX, startY);
    object.SetPositionX(startX);
    object.SetPositionY(startY);
}

void RestoreStartPose(Kivo::GameObject& object, float startX, float startY, float startAngle) {
    RestoreStartPosition(object, startX, startY);
    object.SetRotationAngle(startAngle);
}
