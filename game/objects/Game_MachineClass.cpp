/*
 * Makes a lever toggle a tile. Each update reports contact with the player as kind 2. Once the
 * player's action key has set activated, an enabled machine flips the disabled flag of the first
 * non-empty name in its row of MyGame's target table. It then clears activated and plays
 * "deactivateSound" unless the player is in device mode. The row is chosen by machineNumber, which
 * OnStart reads from the sprite's name.
 */
#include "Game_MachineClass.h"

#include "Game_DeviceClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"

#include <cstdio>
#include <string>

CORE_IMPLEMENT_CLASS(MachineClass, "MachineClass")

void MachineClass::OnStart() {
    touchingPlayer = false;
    activated = false;
    enabled = true;
    ReadMachineNumber();
}

// "%02d" pads the number, so m = 3 gives "machine03" and m = 10 gives "machine10".
void MachineClass::ReadMachineNumber() {
    machineNumber = 0;
    for (int m = 1; m <= MyGame::kMachineCount; ++m) {
        char expected[24];
        std::snprintf(expected, sizeof expected, "machine%02d", m);
        if (GetName().ToStdString() == expected) {
            machineNumber = m;
            return;
        }
    }
}

void MachineClass::CheckPlayerContact() { ReportPlayerContact(*this, touchingPlayer, 2); }

void MachineClass::OnUpdate(float) {
    CheckPlayerContact();
    // A disabled machine returns before activated is cleared, so a press made while it is disabled
    // takes effect once it is enabled again.
    if (!activated || !enabled) return;
    MyGame* game = MyGame::GetMyGame();
    // A machine without a number of its own has no row and toggles nothing.
    if (const MyGame::NameRow* row = game ? game->MachineTargetNames(machineNumber) : nullptr) {
        for (const std::string& slot : *row) {
            if (slot == MyGame::kEmptyName) continue;
            if (TileClass* tile = Kivo::FindObject<TileClass>(slot.c_str())) tile->disabled = !tile->disabled;
            // The loop stops at the first non-empty name even when no tile has that name, so later
            // names in the row are never tried.
            break;
        }
    }
    // Cleared after each use, so one press toggles the tile once.
    activated = false;
    PlayerClass* player = Kivo::FindObject<PlayerClass>("player");
    if (player && !player->usingDevice) {
        if (auto* sound = Kivo::FindObject<Kivo::Sound>("deactivateSound")) sound->Play(false);
    }
}
