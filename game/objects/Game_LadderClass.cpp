#include "Game_LadderClass.h"

CORE_IMPLEMENT_CLASS(LadderClass, "LadderClass")

LadderClass::LadderClass() = default;

LadderClass::LadderClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

LadderClass::LadderClass(const LadderClass& other) : Kivo::Sprite(other) {}
