// Kivo::GameObject: the pose, mounting and the network approach.

#include "Kivo_GameObject.h"

#include "Collision_Engine.h"
#include "Kivo_Game.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Math_Matrix4.h"
#include "Math_Vector3D.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Kivo {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;

bool Finite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void GameObject::SetPosition(const Math::Point2D& position) {
    assert(Finite(position));
    if (Finite(position)) MoveTo(position, false);
}

void GameObject::SetOldPosition(const Math::Point2D& position) {
    assert(Finite(position));
    if (Finite(position)) MoveTo(position, true);
}

void GameObject::MoveTo(const Math::Point2D& position, bool old) {
    const Math::Point2D delta(position.x - position_.x, position.y - position_.y);
    position_ = position;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        if (old)
            engine->SetObjectOldPosition(collisionId_, position);
        else
            engine->SetObjectPosition(collisionId_, position);
    }
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyPosition(static_cast<std::uint32_t>(rigidBodyId_), position);
    for (GameObject* child : children_) child->ApplyMountMotion(position_, delta, 0.0f);
    UpdateTransform();
}

void GameObject::SetRotationAngle(float degrees) {
    assert(std::isfinite(degrees));
    if (std::isfinite(degrees)) TurnTo(degrees, false);
}

void GameObject::SetOldRotationAngle(float degrees) {
    assert(std::isfinite(degrees));
    if (std::isfinite(degrees)) TurnTo(degrees, true);
}

void GameObject::TurnTo(float degrees, bool old) {
    const float change = degrees - rotation_;
    rotation_ = degrees;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        if (old)
            engine->SetObjectOldOrientation(collisionId_, degrees);
        else
            engine->SetObjectOrientation(collisionId_, degrees);
    }
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyOrientation(static_cast<std::uint32_t>(rigidBodyId_), degrees);
    for (GameObject* child : children_) child->ApplyMountMotion(position_, Math::Point2D(0.0f, 0.0f), change);
    UpdateTransform();
}

void GameObject::SetDirection(const Math::Vector2D& direction) {
    assert(std::isfinite(direction.x) && std::isfinite(direction.y));
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) return;
    TurnTo(std::atan2(direction.y, direction.x) * kRadiansToDegrees, false);
}

void GameObject::SetDirectionX(float x) {
    assert(std::isfinite(x));
    if (!std::isfinite(x)) return;
    TurnTo(std::atan2(std::sin(rotation_ * kDegreesToRadians), x) * kRadiansToDegrees, false);
}

void GameObject::SetDirectionY(float y) {
    assert(std::isfinite(y));
    if (!std::isfinite(y)) return;
    TurnTo(std::atan2(y, std::cos(rotation_ * kDegreesToRadians)) * kRadiansToDegrees, false);
}

Math::Vector2D GameObject::GetDirection() const {
    const float r = rotation_ * kDegreesToRadians;
    return Math::Vector2D(std::cos(r), std::sin(r));
}

void GameObject::SetCenter(const Math::Point2D& center) {
    assert(Finite(center));
    if (!Finite(center)) return;
    center_ = center;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine())
        engine->SetObjectOffset(collisionId_, center);
    Physics2D::PhysicsEngine* physics = Game::CurrentPhysicsEngine();
    if (physics && rigidBodyId_ != 0) {
        Physics2D::MassProperties mass;
        const auto id = static_cast<std::uint32_t>(rigidBodyId_);
        if (physics->GetMassProperties(id, mass)) {
            mass.SetCenterOfMass(center);
            physics->SetMassProperties(id, mass);
        }
    }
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

// ---- mounting

bool GameObject::IsAncestor(const GameObject* object) const {
    // Along the lists that name this object; a loop left by a corrupt save
    // ends the walk when it comes back.
    for (const GameObject* up = listedBy_; up && up != this; up = up->listedBy_)
        if (up == object) return true;
    return false;
}

void GameObject::Adopt(GameObject* child) {
    if (child->listedBy_ && child->listedBy_ != this) child->listedBy_->Drop(child);
    child->listedBy_ = this;
    child->parent_ = this;
    children_.push_back(child);
}

bool GameObject::Drop(GameObject* child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    if (child->listedBy_ == this) child->listedBy_ = nullptr;
    if (child->parent_ == this) child->parent_ = nullptr;
    return true;
}

void GameObject::Mount(GameObject* child) {
    if (!child || child == this || IsAncestor(child)) return;
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) {
        // Listed after this object's Detach: active again.
        child->parent_ = this;
        return;
    }
    Adopt(child);
}

void GameObject::UnMount(GameObject* child) {
    if (child != this) Drop(child);
}

GameObject* GameObject::GetMount(std::uint32_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

void GameObject::ApplyMountMotion(const Math::Point2D& pivot, const Math::Point2D& delta, float angle) {
    if (inMountMotion_) return;
    inMountMotion_ = true;
    Collision2D::CollisionEngine* collision = Game::CurrentCollisionEngine();
    Physics2D::PhysicsEngine* physics = Game::CurrentPhysicsEngine();
    const auto bodyId = static_cast<std::uint32_t>(rigidBodyId_);
    if (angle != 0.0f) {
        const Math::Matrix4 turn = Math::Matrix4::Translation(pivot.x, pivot.y, 0.0f) * Math::Matrix4::RotationZ(angle) *
                                   Math::Matrix4::Translation(-pivot.x, -pivot.y, 0.0f);
        const Math::Vector3D moved = turn * Math::Vector3D(position_.x, position_.y, 0.0f);
        position_ = Math::Point2D(moved.x, moved.y);
        rotation_ += angle;
        if (collision) collision->SetObjectOrientation(collisionId_, rotation_);
        if (physics) physics->SetRigidBodyOrientation(bodyId, rotation_);
    }
    position_ = Math::Point2D(position_.x + delta.x, position_.y + delta.y);
    if (collision) collision->SetObjectPosition(collisionId_, position_);
    if (physics) physics->SetRigidBodyPosition(bodyId, position_);
    for (GameObject* child : children_) child->ApplyMountMotion(pivot, delta, angle);
    UpdateTransform();
    inMountMotion_ = false;
}

// ---- network

void GameObject::SetNetObjectId(const Core::SmartPointer<NetObjectID>& id) { netObjectId_ = id; }

bool GameObject::ChangeNetworkOwner(KivPlayer* player) {
    if (!netObjectId_) return false;
    // Without a session there is no local player to stand for none.
    const std::int32_t owner = player ? player->GetId() : netObjectId_->GetOwnerId();
    netObjectId_ = Core::SmartPointer<NetObjectID>(ENGINE_NEW NetObjectID(owner, netObjectId_->GetObjectId()));
    return true;
}

namespace {

// Half-way from `from` to `to`; the midpoint taken apart when the distance
// itself would overflow (both ends finite, far apart).
float HalfWay(float from, float to) {
    const float step = (to - from) * 0.5f;
    return std::isfinite(step) ? from + step : from * 0.5f + to * 0.5f;
}

}  // namespace

void GameObject::ApproachNetworkTarget() {
    const float dx = netTargetPosition_.x - position_.x;
    const float dy = netTargetPosition_.y - position_.y;
    if (dx != 0.0f || dy != 0.0f)
        position_ = Math::Point2D(HalfWay(position_.x, netTargetPosition_.x), HalfWay(position_.y, netTargetPosition_.y));
    if (netTargetRotation_ != rotation_) rotation_ = HalfWay(rotation_, netTargetRotation_);
    // Both calls see no change, so the children stay where they are; the
    // engines take the new pose.
    TurnTo(rotation_, false);
    MoveTo(position_, false);
}

}  // namespace Kivo
