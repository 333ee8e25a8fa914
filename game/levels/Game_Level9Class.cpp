#include "Game_Level9Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level9Class, "Level9Class")

Level9Class::Level9Class() = default;
