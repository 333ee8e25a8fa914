#include "Game_MachineClass.h"

CORE_IMPLEMENT_CLASS(MachineClass, "MachineClass")

MachineClass::MachineClass() = default;

MachineClass::MachineClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

MachineClass::MachineClass(const MachineClass& other) : Kivo::Sprite(other) {}
