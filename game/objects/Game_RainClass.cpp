#include "Game_RainClass.h"

CORE_IMPLEMENT_CLASS(RainClass, "RainClass")

RainClass::RainClass() = default;

RainClass::RainClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

RainClass::RainClass(const RainClass& other) : Kivo::Sprite(other) {}
