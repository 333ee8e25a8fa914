/*
 * Wraps an Engine::Viewport into which the attached camera renders the game's scene graph.
 * Negative widths and heights are clamped to 0. Every change of position or size builds a new
 * engine viewport that keeps the old clear colour and background, so anything holding the previous
 * one keeps the old rectangle. Without a camera, Render draws nothing and Sees reports false.
 */
#include "Kivo_Viewport.h"

#include "Engine_SceneGraph.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"

#include <algorithm>

namespace Kivo {

CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::Viewport, "Kivo::Viewport")

Viewport::Viewport() : Viewport(0, 0, 800, 600) {}

Viewport::Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : viewport_(ENGINE_NEW Engine::Viewport(x, y, std::max(width, 0), std::max(height, 0))) {}

void Viewport::Set(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Replaced rather than resized: Set(0, 0, -5, 600) yields a 0-by-600 viewport with the
    // previous clear colour and background texture.
    Core::SmartPointer<Engine::Viewport> replacement(
        ENGINE_NEW Engine::Viewport(x, y, std::max(width, 0), std::max(height, 0)));
    replacement->SetClearColor(viewport_->GetClearColor());
    replacement->SetBackgroundTexture(viewport_->GetBackground());
    viewport_ = replacement;
}

void Viewport::SetWidth(std::int32_t width) { Set(GetX(), GetY(), width, GetHeight()); }

void Viewport::SetHeight(std::int32_t height) { Set(GetX(), GetY(), GetWidth(), height); }

void Viewport::SetPosition(std::int32_t x, std::int32_t y) { Set(x, y, GetWidth(), GetHeight()); }

void Viewport::SetBackground(const Core::String& path) {
    background_ = path;
    viewport_->SetBackground(path.View());
}

void Viewport::Render(float dt) {
    (void)dt;
    Game* game = Game::GetGame();
    // Nothing is drawn without a camera, a current game or its scene graph.
    if (!camera_ || !game || !game->GetSceneGraph()) return;
    game->GetSceneGraph()->Render(camera_->GetEngineCamera(), viewport_);
}

bool Viewport::Sees(const Math::BoundingBox& box) const {
    if (!camera_) return false;
    Math::Frustum frustum;
    // The frustum uses this viewport's size, so its aspect matches what Render shows; a box
    // straddling the frustum's edge still counts as seen.
    camera_->GetFrustum(frustum, GetWidth(), GetHeight());
    return frustum.Classify(box) != Math::kOutside;
}

}  // namespace Kivo
