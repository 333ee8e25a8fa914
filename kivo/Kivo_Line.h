#pragma once
// Kivo::Line is declared with Kivo::Circle.
#include "Kivo_Circle.h"
