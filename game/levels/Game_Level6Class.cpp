#include "Game_Level6Class.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level6Class, "Level6Class")

Level6Class::Level6Class() = default;
