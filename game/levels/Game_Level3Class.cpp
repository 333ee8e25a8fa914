#include "Game_Level3Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level3Class, "Level3Class")

Level3Class::Level3Class() = default;
