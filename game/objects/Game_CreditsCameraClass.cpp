/*
 * Places the credits camera at a fixed offset from "player" every frame, at scale 1.
 */
#include "Game_CreditsCameraClass.h"

#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"

CORE_IMPLEMENT_CLASS(CreditsCameraClass, "CreditsCameraClass")

CreditsCameraClass::CreditsCameraClass() : Kivo::Camera(kDefaultFieldOfView) {}

CreditsCameraClass::CreditsCameraClass(float fieldOfView) : Kivo::Camera(fieldOfView) {}

CreditsCameraClass::CreditsCameraClass(const CreditsCameraClass& other) : Kivo::Camera(other) {}

void CreditsCameraClass::OnStart() { SetScale(1.0f, 1.0f); }

void CreditsCameraClass::OnUpdate(float) {
    const PlayerClass* player = Kivo::FindObject<PlayerClass>(Core::String("player"));
    if (!player) return;
    // The camera keeps its last position in frames without a player. With the player at (0, 0) it
    // stands at (234, 226).
    SetPosition(player->GetPositionX() + kOffsetX, player->GetPositionY() + kOffsetY);
}
