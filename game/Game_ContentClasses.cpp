/*
 * Makes content objects for the loader. A level is of the named class if the registry makes one
 * that is a Kivo::Level, otherwise a plain Kivo::Level. Cameras and sprites come as the base types
 * whatever class name is passed.
 */
#include "Game_ContentClasses.h"

#include "Core_ClassRegistry.h"
#include "Kivo_Camera.h"
#include "Kivo_Level.h"

#include <cstring>

namespace GameContent {

Core::SmartPointer<Kivo::Level> MakeLevelObject(const char* className) {
    if (Core::Object* object = Core::CreateObject(className)) {
        if (auto* level = dynamic_cast<Kivo::Level*>(object)) return Core::SmartPointer<Kivo::Level>(level);
        Core::SmartPointer<Core::Object> discard(object);
    }
    return Core::SmartPointer<Kivo::Level>(ENGINE_NEW Kivo::Level());
}

Kivo::Camera* MakeCamera(const char* className, float fieldOfView) {
    (void)className;
    return ENGINE_NEW Kivo::Camera(fieldOfView);
}

Kivo::Sprite* MakeSprite(const char* className, const Kivo::Sprite::AnimationList& strips) {
    (void)className;
    return ENGINE_NEW Kivo::Sprite(strips);
}

}  // namespace GameContent
