#pragma once
// FindObject<T>(name): the first object of class T with that name in the
// current level, layer by layer (each layer's name list in the order its
// objects were added, queued ones included), or null. Game code looks other
// objects up by name every time it needs them, so a lookup never dangles.

#include "Core_String.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"

namespace Kivo {

template <typename T>
T* FindObject(const Core::String& name) {
    Game* game = Game::GetGame();
    Level* level = game ? game->GetCurrentLevel() : nullptr;
    if (!level) return nullptr;
    for (std::uint32_t i = 0; i < level->GetLayersCount(); ++i) {
        const Layer::ObjectList* list = level->GetLayer(i)->FindByName(name);
        if (!list) continue;
        for (const auto& object : *list)
            if (T* found = dynamic_cast<T*>(object.Get())) return found;
    }
    return nullptr;
}

}  // namespace Kivo
