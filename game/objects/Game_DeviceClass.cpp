/*
 * Devices report player contact every frame, restore their start pose on a restart, and can start
 * a tile's quarter turn by cell number.
 */
#include "Game_DeviceClass.h"

#include "Game_DeviceUser.h"
#include "Game_MyGame.h"
#include "Game_TileClass.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_FindObject.h"

#include <string>

CORE_IMPLEMENT_CLASS(DeviceClass, "DeviceClass")

void ReportPlayerContact(Kivo::Sprite& self, bool& touching, int kind) {
    // A device that was not touching never clears the player's device. One device losing contact
    // therefore cannot erase a claim another device made that frame.
    DeviceUser* player = Kivo::FindObject<DeviceUser>("player");
    if (!player) return;
    if (self.GetCollisionQuery().IsCollidedWithSprite("player", false)) {
        player->SetDevice(self.GetName(), kind);
        touching = true;
    } else if (touching) {
        player->SetDevice("", 0);
        touching = false;
    }
}

void DeviceClass::OnStart() {
    touchingPlayer = false;
    SetZOrder(1.0f);
    RememberStartPose(*this, startX, startY, startAngle);
}

void DeviceClass::OnUpdate(float) {
    CheckPlayerContact();
    if (IsRestartFrame()) RestoreStartPose(*this, startX, startY, startAngle);
}

void DeviceClass::CheckPlayerContact() { ReportPlayerContact(*this, touchingPlayer, 1); }

void DeviceClass::TurnTileByNumber(int n) {
    // Cell 7 gives "tile07" and cell 12 gives "tile12".
    const std::string name = (n < 10 ? "tile0" : "tile") + std::to_string(n);
    TileClass* tile = Kivo::FindObject<TileClass>(name.c_str());
    if (tile && !tile->disabled) tile->turning = true;
}
