#include "Game_TileClass.h"

CORE_IMPLEMENT_CLASS(TileClass, "TileClass")

TileClass::TileClass() = default;

TileClass::TileClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

TileClass::TileClass(const TileClass& other) : Kivo::Sprite(other) {}
