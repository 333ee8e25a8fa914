#pragma once
// Kivo::KivComponentManager: the counted components of a game object. A game
// object gets an empty one from GameObject::CreateComponentManager; nothing
// in the framework adds to it. Not created by class name.

#include "Core_Object.h"
#include "Core_SmartPointer.h"

#include <vector>

namespace Kivo {

class KivComponentManager : public Core::Object {
public:
    using ComponentList = std::vector<Core::SmartPointer<Core::Object>>;

    void AddComponent(Core::Object* component) {
        if (component) components_.emplace_back(component);
    }
    const ComponentList& GetComponents() const { return components_; }
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(components_.size()); }

private:
    ComponentList components_;
};

}  // namespace Kivo
