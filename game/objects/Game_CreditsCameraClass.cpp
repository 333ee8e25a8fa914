#include "Game_CreditsCameraClass.h"

CORE_IMPLEMENT_CLASS(CreditsCameraClass, "CreditsCameraClass")

CreditsCameraClass::CreditsCameraClass() : Kivo::Camera(kDefaultFieldOfView) {}

CreditsCameraClass::CreditsCameraClass(float fieldOfView) : Kivo::Camera(fieldOfView) {}

CreditsCameraClass::CreditsCameraClass(const CreditsCameraClass& other) : Kivo::Camera(other) {}
