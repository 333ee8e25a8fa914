#include "Game_BulletAClass.h"

CORE_IMPLEMENT_CLASS(BulletAClass, "BulletAClass")

BulletAClass::BulletAClass() = default;

BulletAClass::BulletAClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

BulletAClass::BulletAClass(const BulletAClass& other) : Kivo::Sprite(other) {}
