#include "Game_BoxClass.h"

CORE_IMPLEMENT_CLASS(BoxClass, "BoxClass")

BoxClass::BoxClass() = default;

BoxClass::BoxClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

BoxClass::BoxClass(const BoxClass& other) : Kivo::Sprite(other) {}
