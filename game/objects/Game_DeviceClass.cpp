#include "Game_DeviceClass.h"

CORE_IMPLEMENT_CLASS(DeviceClass, "DeviceClass")

DeviceClass::DeviceClass() = default;

DeviceClass::DeviceClass(const AnimationList& animations) : Kivo::Sprite(animations) {}

DeviceClass::DeviceClass(const DeviceClass& other) : Kivo::Sprite(other) {}
