#include "Kivo_GameObject.h"

#include "Collision_Engine.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Math_Matrix4.h"
#include "Physics_PhysicsEngine.h"

#include <cassert>
#include <cmath>

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::GameObject, "Kivo::GameObject")

namespace {

// Every construction takes the next value; a level switch restarts it.
std::uint32_t g_idCounter = 0;

}  // namespace

GameObject::GameObject() : node_(ENGINE_NEW Engine::TransformationGroup()), id_(++g_idCounter) {
    UpdateTransform();
}

GameObject::GameObject(const GameObject& other)
    : Core::Object(other),
      node_(ENGINE_NEW Engine::TransformationGroup()),
      position_(other.position_),
      center_(other.center_),
      rotation_(other.rotation_),
      name_(other.name_),
      scaleX_(other.scaleX_),
      scaleY_(other.scaleY_),
      opacity_(other.opacity_),
      color_(other.color_),
      lifeTime_(other.lifeTime_),
      age_(other.age_),
      zOrder_(other.zOrder_),
      id_(++g_idCounter),
      destroyed_(other.destroyed_),
      destroyRequested_(other.destroyRequested_),
      transform_(other.transform_),
      detached_(other.detached_) {
    node_->SetVisible(other.GetVisible(), true);
    UpdateTransform();
}

GameObject::~GameObject() { DetachGameObject(); }

void GameObject::ResetIdCounter() { g_idCounter = 0; }

std::uint32_t GameObject::GetIdCounter() { return g_idCounter; }

void GameObject::SetName(const Core::String& name) {
    if (name == name_) return;
    if (layer_) layer_->RenameGameObject(this, name_, name);
    name_ = name;
}

void GameObject::Destroy() {
    if (destroyed_ || destroyRequested_) return;
    destroyRequested_ = true;
    if (layer_) layer_->RemoveGameObject(this);
}

void GameObject::Update(float dt) {
    if (lifeTime_ > 0.0f) {
        age_ += dt;
        if (age_ > lifeTime_) {
            Destroy();
            return;
        }
    }
    OnUpdate(dt);
    ApplyModulationColor(dt);
}

void GameObject::Detach() { DetachGameObject(); }

void GameObject::DetachGameObject() {
    if (detached_) return;
    layer_ = nullptr;
    destroyed_ = true;
    // The engines are gone once the game has shut down; the identifiers then
    // name nothing any more.
    if (collisionId_ != 0) {
        if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->RemoveObject(collisionId_);
        collisionId_ = 0;
    }
    if (rigidBodyId_ != 0) {
        if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
            engine->RemoveRigidBody(static_cast<std::uint32_t>(rigidBodyId_));
        rigidBodyId_ = 0;
    }
    detached_ = true;
}

void GameObject::SetLifeTime(float seconds) {
    assert(std::isfinite(seconds));
    if (std::isfinite(seconds)) lifeTime_ = seconds;
}

void GameObject::SetPosition(const Math::Point2D& position) {
    assert(std::isfinite(position.x) && std::isfinite(position.y));
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    position_ = position;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->SetObjectPosition(collisionId_, position);
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyPosition(static_cast<std::uint32_t>(rigidBodyId_), position);
    UpdateTransform();
}

void GameObject::SetRotationAngle(float degrees) {
    assert(std::isfinite(degrees));
    if (!std::isfinite(degrees)) return;
    rotation_ = degrees;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->SetObjectOrientation(collisionId_, degrees);
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyOrientation(static_cast<std::uint32_t>(rigidBodyId_), degrees);
    UpdateTransform();
}

void GameObject::SetScale(float x, float y) {
    assert(std::isfinite(x) && std::isfinite(y));
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    scaleX_ = x;
    scaleY_ = y;
    UpdateTransform();
}

void GameObject::SetZOrder(float z) {
    assert(std::isfinite(z));
    if (std::isfinite(z)) zOrder_ = z;
}

void GameObject::UpdateTransform() {
    if (!transform_) return;
    // Translation(position - centre, z) x Translation(centre) x RotationZ x
    // Translation(-centre) x Scaling, multiplied out: a point v of the
    // content lands on position + R (S v - centre).
    Math::Matrix4 rotation;
    rotation.SetRotationZ(rotation_);
    const float c = rotation[0];
    const float s = rotation[1];
    Math::Matrix4 local;
    local[0] = c * scaleX_;
    local[1] = s * scaleX_;
    local[4] = -s * scaleY_;
    local[5] = c * scaleY_;
    local[12] = position_.x - (c * center_.x - s * center_.y);
    local[13] = position_.y - (s * center_.x + c * center_.y);
    local[14] = zOrder_;
    node_->SetLocalMatrix(local);
}

void GameObject::SetVisible(bool visible) { node_->SetVisible(visible, true); }

bool GameObject::GetVisible() const { return node_->GetVisible(); }

}  // namespace Kivo
