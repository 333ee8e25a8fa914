// The game object's network identity counter and component manager.

#include "Kivo_GameObject.h"
#include "Kivo_KivComponentManager.h"
#include "Kivo_NetObjectID.h"

namespace Kivo {

namespace {

std::int32_t g_objectCounter = 0;

}  // namespace

std::int32_t NetObjectID::NextObjectId() { return ++g_objectCounter; }

Core::SmartPointer<KivComponentManager> GameObject::CreateComponentManager() {
    return Core::SmartPointer<KivComponentManager>(ENGINE_NEW KivComponentManager());
}

}  // namespace Kivo
