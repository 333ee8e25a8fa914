#include "Game_Level2Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level2Class, "Level2Class")

Level2Class::Level2Class() = default;
