#include "Game_ButtonClass.h"

CORE_IMPLEMENT_CLASS(ButtonClass, "ButtonClass")

ButtonClass::ButtonClass() = default;

ButtonClass::ButtonClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

ButtonClass::ButtonClass(const ButtonClass& other) : Kivo::Sprite(other) {}
