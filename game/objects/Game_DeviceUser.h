#pragma once
// DeviceUser: the one thing the devices and machines tell the player, the
// object it touches (ReportPlayerContact, Game_DeviceClass.h). PlayerClass is
// the game's only DeviceUser; a device finds "player" by name as one, so the
// device needs no more of the player than this, while the player's device
// mode uses the device class itself.

#include "Core_String.h"

class DeviceUser {
public:
    // The device, machine or ladder touched ("" and 0: none).
    virtual void SetDevice(const Core::String& name, int kind) = 0;

protected:
    ~DeviceUser() = default;
};
