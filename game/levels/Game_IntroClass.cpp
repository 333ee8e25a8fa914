#include "Game_IntroClass.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(IntroClass, "IntroClass")

IntroClass::IntroClass() = default;
