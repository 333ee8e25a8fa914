#include "Game_EnergyPathClass.h"

CORE_IMPLEMENT_CLASS(EnergyPathClass, "EnergyPathClass")

EnergyPathClass::EnergyPathClass() = default;

EnergyPathClass::EnergyPathClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

EnergyPathClass::EnergyPathClass(const EnergyPathClass& other) : Kivo::Sprite(other) {}
