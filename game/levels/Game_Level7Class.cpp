#include "Game_Level7Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level7Class, "Level7Class")

Level7Class::Level7Class() = default;
