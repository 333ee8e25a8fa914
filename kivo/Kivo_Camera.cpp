#include "Kivo_Camera.h"

#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Viewport.h"

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::Camera, "Kivo::Camera")

Camera::Camera() : camera_(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f)) { GetSceneNode()->AddChild(camera_); }

Camera::Camera(const Camera& other) : GameObject(other), camera_(ENGINE_NEW Engine::Camera(other.camera_->GetFOV(), 0.1f, 10000.0f)) {
    GetSceneNode()->AddChild(camera_);
}

Camera::~Camera() { ForgetViewports(); }

void Camera::Detach() {
    ForgetViewports();
    GameObject::Detach();
}

void Camera::ForgetViewports() {
    Game* game = Game::GetGame();
    Level* level = game ? game->GetCurrentLevel() : nullptr;
    if (!level) return;
    for (std::uint32_t i = 0; i < level->GetViewportsCount(); ++i) {
        Viewport* viewport = level->GetViewport(i);
        if (viewport && viewport->GetCamera() == this) viewport->SetCamera(nullptr);
    }
}

}  // namespace Kivo
