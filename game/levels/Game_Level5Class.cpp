#include "Game_Level5Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level5Class, "Level5Class")

Level5Class::Level5Class() = default;
