#include "Game_EnergySourceClass.h"

CORE_IMPLEMENT_CLASS(EnergySourceClass, "EnergySourceClass")

EnergySourceClass::EnergySourceClass() = default;

EnergySourceClass::EnergySourceClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

EnergySourceClass::EnergySourceClass(const EnergySourceClass& other) : Kivo::Sprite(other) {}
