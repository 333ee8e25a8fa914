#pragma once
// The classes the level builders and the sprite recipe construct by name:
// the level objects, the cameras and the game-class sprites. The content
// tables name a class; these make an object of it.

#include "Core_SmartPointer.h"
#include "Kivo_Sprite.h"

namespace Kivo {
class Camera;
class Level;
}  // namespace Kivo

namespace GameContent {

// The level object of a level class ("IntroClass", "Level1Class" ..
// "Level9Class", "StoryLevel"), made through the class registry; a plain
// Kivo::Level when no such class is registered.
Core::SmartPointer<Kivo::Level> MakeLevelObject(const char* className);
// "Kivo::Camera", "CameraClass" or "CreditsCameraClass" with its field of
// view; an unknown name makes a Kivo::Camera.
Kivo::Camera* MakeCamera(const char* className, float fieldOfView);
// "Kivo::Sprite" or a game sprite class, built from the strip list; an
// unknown name makes a Kivo::Sprite.
Kivo::Sprite* MakeSprite(const char* className, const Kivo::Sprite::AnimationList& strips);

}  // namespace GameContent
