#include "Game_SentryClass.h"

CORE_IMPLEMENT_CLASS(SentryClass, "SentryClass")

SentryClass::SentryClass() = default;

SentryClass::SentryClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

SentryClass::SentryClass(const SentryClass& other) : Kivo::Sprite(other) {}
