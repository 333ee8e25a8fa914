#include "Game_PlayerClass.h"

CORE_IMPLEMENT_CLASS(PlayerClass, "PlayerClass")

namespace {

const MachineSlot<PlayerClass> kPlayerMachines[] = {
    {"PlatformSM", &PlayerClass::platformSM},
    {"AnimationSM", &PlayerClass::animationSM},
    {"ActivationWaveSM", &PlayerClass::activationWaveSM},
};
const MachineHolder<PlayerClass> kPlayerMachineHolder(kPlayerMachines);

}  // namespace

const MachineHolder<PlayerClass>& PlayerClass::Machines() { return kPlayerMachineHolder; }

PlayerClass::PlayerClass() = default;

PlayerClass::PlayerClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

PlayerClass::PlayerClass(const PlayerClass& other) : Kivo::Sprite(other) { kPlayerMachineHolder.CloneFrom(*this, other); }

void PlayerClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kPlayerMachineHolder.Save(*this, file);
}

void PlayerClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kPlayerMachineHolder.Load(*this, file);
}

void PlayerClass::SetDevice(const Core::String& name, int kind) {
    deviceName = name;
    deviceKind = kind;
}
