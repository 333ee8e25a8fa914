#include "Game_ExitClass.h"

CORE_IMPLEMENT_CLASS(ExitClass, "ExitClass")

ExitClass::ExitClass() = default;

ExitClass::ExitClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

ExitClass::ExitClass(const ExitClass& other) : Kivo::Sprite(other) {}
