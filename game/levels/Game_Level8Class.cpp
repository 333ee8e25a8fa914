#include "Game_Level8Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level8Class, "Level8Class")

Level8Class::Level8Class() = default;
