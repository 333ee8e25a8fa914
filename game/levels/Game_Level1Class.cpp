#include "Game_Level1Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level1Class, "Level1Class")

Level1Class::Level1Class() = default;
