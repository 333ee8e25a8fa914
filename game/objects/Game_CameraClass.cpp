#include "Game_CameraClass.h"

CORE_IMPLEMENT_CLASS(CameraClass, "CameraClass")

CameraClass::CameraClass() : Kivo::Camera(kDefaultFieldOfView) {}

CameraClass::CameraClass(float fieldOfView) : Kivo::Camera(fieldOfView) {}

CameraClass::CameraClass(const CameraClass& other) : Kivo::Camera(other) {}
