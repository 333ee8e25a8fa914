#include "Game_Level4Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level4Class, "Level4Class")

Level4Class::Level4Class() = default;
