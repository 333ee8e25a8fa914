// Kivo::Camera::GetActiveCamera, found among the current level's live
// objects without any bookkeeping in the camera itself: the live camera with
// the lowest id (ids follow construction order) becomes active and stays
// active while it is live in the current level. When it leaves, no camera is
// active until one made after it is live, or until a new level numbers its
// objects from 1 again. The remembered camera is only compared, never
// followed, until it is found live again.

#include "Kivo_Camera.h"

#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"

namespace Kivo {

namespace {

const Camera* g_active = nullptr;
bool g_lost = false;
std::uint32_t g_lostAtCounter = 0;

}  // namespace

Camera* Camera::GetActiveCamera() {
    Game* game = Game::GetGame();
    Level* level = game ? game->GetCurrentLevel() : nullptr;
    if (!level) return nullptr;
    // A new level restarted the id counter: what was lost belongs to the
    // old one.
    if (g_lost && GameObject::GetIdCounter() < g_lostAtCounter) g_lost = false;

    // Kept between calls so that a frame's look-ups allocate nothing.
    static Layer::ObjectList objects;
    objects.clear();
    level->GetGameObjects(objects);
    Camera* found = nullptr;
    Camera* first = nullptr;
    for (const auto& object : objects) {
        if (object.Get() == g_active) found = dynamic_cast<Camera*>(object.Get());
        auto* camera = dynamic_cast<Camera*>(object.Get());
        if (!camera || camera->IsDetached() || (g_lost && camera->GetID() <= g_lostAtCounter)) continue;
        if (!first || camera->GetID() < first->GetID()) first = camera;
    }
    objects.clear();
    if (found) return found;
    if (g_active) {
        g_active = nullptr;
        g_lost = true;
        g_lostAtCounter = GameObject::GetIdCounter();
        return nullptr;
    }
    if (first) {
        g_active = first;
        g_lost = false;
    }
    return first;
}

}  // namespace Kivo
