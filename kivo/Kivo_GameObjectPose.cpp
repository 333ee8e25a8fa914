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

// Conversion factors between radians and degrees, about 180/pi and pi/180.
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;

bool Finite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Checks a candidate pose against each engine the object is attached to. With a body, the pose
// must lie in the physics range. With a collision object, position minus centre must stay finite:
// for example, position x 3e38 with centre x -3e38 overflows to infinity and is refused.
bool GameObject::TakesPose(const Math::Point2D& position, float degrees) const {
    if (!Finite(position) || !std::isfinite(degrees)) return false;
    // The rigid body's range, and the collision object's position less its
    // offset (the centre).
    if (rigidBodyId_ != 0 &&
        !(Physics2D::InRange(position.x) && Physics2D::InRange(position.y) && Physics2D::InRange(degrees)))
        return false;
    return collisionId_ == 0 || Finite(Math::Point2D(position.x - center_.x, position.y - center_.y));
}

bool GameObject::SetPosition(const Math::Point2D& position) {
    assert(Finite(position));
    // The assert stops debug builds; release builds reject non-finite input and return false.
    return Finite(position) && MoveTo(position, false);
}

bool GameObject::SetOldPosition(const Math::Point2D& position) {
    assert(Finite(position));
    return Finite(position) && MoveTo(position, true);
}

// This object and every mounted descendant are checked before any state changes, so a refused pose
// leaves the whole tree as it was. Only then are the collision engine, the physics engine, the
// children and the transform updated.
bool GameObject::MoveTo(const Math::Point2D& position, bool old) {
    // The delta is taken before position_ changes. For example, a move from (1,2) to (4,6) gives
    // delta (3,4), and each mounted child is shifted by that delta.
    const Math::Point2D delta(position.x - position_.x, position.y - position_.y);
    if (!TakesPose(position, rotation_)) return false;
    for (GameObject* child : children_)
        if (!child->MountMotionTaken(position, delta, 0.0f)) return false;
    position_ = position;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        if (old)
            engine->SetObjectOldPosition(collisionId_, position);
        else
            engine->SetObjectPosition(collisionId_, position);
    }
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyPosition(static_cast<std::uint32_t>(rigidBodyId_), position);
    for (GameObject* child : children_) child->CarryMounted(position_, delta, 0.0f);
    UpdateTransform();
    return true;
}

bool GameObject::SetRotationAngle(float degrees) {
    assert(std::isfinite(degrees));
    return std::isfinite(degrees) && TurnTo(degrees, false);
}

bool GameObject::SetOldRotationAngle(float degrees) {
    assert(std::isfinite(degrees));
    return std::isfinite(degrees) && TurnTo(degrees, true);
}

// Children rotate about this object's position by the angle change, with no translation. For
// example, turning from 30 to 90 degrees rotates each child 60 degrees around position_.
bool GameObject::TurnTo(float degrees, bool old) {
    const float change = degrees - rotation_;
    if (!TakesPose(position_, degrees)) return false;
    for (GameObject* child : children_)
        if (!child->MountMotionTaken(position_, Math::Point2D(0.0f, 0.0f), change)) return false;
    rotation_ = degrees;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        if (old)
            engine->SetObjectOldOrientation(collisionId_, degrees);
        else
            engine->SetObjectOrientation(collisionId_, degrees);
    }
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->SetRigidBodyOrientation(static_cast<std::uint32_t>(rigidBodyId_), degrees);
    for (GameObject* child : children_) child->CarryMounted(position_, Math::Point2D(0.0f, 0.0f), change);
    UpdateTransform();
    return true;
}

bool GameObject::SetDirection(const Math::Vector2D& direction) {
    assert(std::isfinite(direction.x) && std::isfinite(direction.y));
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) return false;
    // atan2 measures the angle from the x axis; a zero vector gives atan2(0,0), which is 0
    // degrees.
    return TurnTo(std::atan2(direction.y, direction.x) * kRadiansToDegrees, false);
}

bool GameObject::SetDirectionX(float x) {
    assert(std::isfinite(x));
    if (!std::isfinite(x)) return false;
    // The sine of the current angle is kept and x replaces the cosine. For example, at 90 degrees
    // (sine 1), x = 1 gives atan2(1,1), which is 45 degrees.
    return TurnTo(std::atan2(std::sin(rotation_ * kDegreesToRadians), x) * kRadiansToDegrees, false);
}

bool GameObject::SetDirectionY(float y) {
    assert(std::isfinite(y));
    if (!std::isfinite(y)) return false;
    // The cosine of the current angle is kept and y replaces the sine. For example, at 0 degrees
    // (cosine 1), y = 1 gives 45 degrees.
    return TurnTo(std::atan2(y, std::cos(rotation_ * kDegreesToRadians)) * kRadiansToDegrees, false);
}

Math::Vector2D GameObject::GetDirection() const {
    const float r = rotation_ * kDegreesToRadians;
    return Math::Vector2D(std::cos(r), std::sin(r));
}

// Every check runs before center_ changes. The body's centre of mass is updated only when its mass
// properties can be read back.
bool GameObject::SetCenter(const Math::Point2D& center) {
    assert(Finite(center));
    if (!Finite(center)) return false;
    // The collision object's offset and the body's centre of mass.
    if (collisionId_ != 0 && !Finite(Math::Point2D(position_.x - center.x, position_.y - center.y))) return false;
    if (rigidBodyId_ != 0 && !(Physics2D::InRange(center.x) && Physics2D::InRange(center.y))) return false;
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
    return true;
}

// Scale reaches only the node's matrix; neither the collision engine nor the physics engine is
// told about it.
void GameObject::SetScale(float x, float y) {
    assert(std::isfinite(x) && std::isfinite(y));
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    scaleX_ = x;
    scaleY_ = y;
    UpdateTransform();
}

void GameObject::SetZOrder(float z) {
    assert(std::isfinite(z));
    // zOrder_ is stored but the matrix is not rebuilt here; the new z reaches the node at the next
    // UpdateTransform.
    if (std::isfinite(z)) zOrder_ = z;
}

void GameObject::UpdateTransform() {
    // With the transform flag cleared, the node's matrix is left untouched; later pose changes do
    // not reach it until the flag is set.
    if (!transform_) return;
    // Translation(position - centre, z) x Translation(centre) x RotationZ x
    // Translation(-centre) x Scaling, multiplied out: a point v of the
    // content lands on position + R (S v - centre).
    Math::Matrix4 rotation;
    rotation.SetRotationZ(rotation_);
    // Elements 0 and 1 of the rotation matrix are read as its cosine and sine.
    const float c = rotation[0];
    const float s = rotation[1];
    Math::Matrix4 local;
    local[0] = c * scaleX_;
    local[1] = s * scaleX_;
    local[4] = -s * scaleY_;
    local[5] = c * scaleY_;
    // Worked case: at 90 degrees (c = 0, s = 1) with centre (1,0) and position (5,5), the
    // translation is (5,4). The content point (1,0) then lands on (5,5), so the centre sits on the
    // position.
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
    // Reached when the listedBy_ chain ends at null, or returns to this object, without meeting
    // `object`.
    return false;
}

void GameObject::Adopt(GameObject* child) {
    // A child sits in at most one other list: it is first dropped from the list that held it. A
    // child already listed here would be appended a second time, so Mount and Load check for
    // repeats before calling.
    if (child->listedBy_ && child->listedBy_ != this) child->listedBy_->Drop(child);
    child->listedBy_ = this;
    child->parent_ = this;
    children_.push_back(child);
}

// Returns false when the child is not listed here. The child's links are cleared only when they
// still point at this object.
bool GameObject::Drop(GameObject* child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return false;
    children_.erase(it);
    if (child->listedBy_ == this) child->listedBy_ = nullptr;
    if (child->parent_ == this) child->parent_ = nullptr;
    return true;
}

void GameObject::Mount(GameObject* child) {
    // Self and ancestors are refused because mounting them would close a loop in the mount tree.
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

// An index past the end gives null.
GameObject* GameObject::GetMount(std::uint32_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

// Rotates the current position about the pivot by `angle`, then adds the delta. For example,
// position (2,0) with pivot (0,0) and angle 90 gives (0,2), with degrees raised by 90, before the
// delta is added.
void GameObject::MountedPose(const Math::Point2D& pivot, const Math::Point2D& delta, float angle,
                             Math::Point2D& position, float& degrees) const {
    position = position_;
    degrees = rotation_;
    if (angle != 0.0f) {
        const Math::Matrix4 turn = Math::Matrix4::Translation(pivot.x, pivot.y, 0.0f) * Math::Matrix4::RotationZ(angle) *
                                   Math::Matrix4::Translation(-pivot.x, -pivot.y, 0.0f);
        const Math::Vector3D moved = turn * Math::Vector3D(position.x, position.y, 0.0f);
        position = Math::Point2D(moved.x, moved.y);
        degrees += angle;
    }
    position = Math::Point2D(position.x + delta.x, position.y + delta.y);
}

bool GameObject::MountMotionTaken(const Math::Point2D& pivot, const Math::Point2D& delta, float angle) {
    // Walked as CarryMounted walks (a loop of lists once).
    if (inMountMotion_) return true;
    Math::Point2D position;
    float degrees = 0.0f;
    MountedPose(pivot, delta, angle, position, degrees);
    if (!TakesPose(position, degrees)) return false;
    inMountMotion_ = true;
    bool taken = true;
    for (GameObject* child : children_)
        if (!child->MountMotionTaken(pivot, delta, angle)) {
            taken = false;
            break;
        }
    // The flag is reset on both the success path and the failure path, so a later check starts
    // clean.
    inMountMotion_ = false;
    return taken;
}

bool GameObject::ApplyMountMotion(const Math::Point2D& pivot, const Math::Point2D& delta, float angle) {
    // The whole subtree is checked before anything moves; CarryMounted itself does no checking.
    if (!MountMotionTaken(pivot, delta, angle)) return false;
    CarryMounted(pivot, delta, angle);
    return true;
}

void GameObject::CarryMounted(const Math::Point2D& pivot, const Math::Point2D& delta, float angle) {
    // Mirrors the guard in MountMotionTaken, so each object in a loop is moved once per walk.
    if (inMountMotion_) return;
    inMountMotion_ = true;
    Collision2D::CollisionEngine* collision = Game::CurrentCollisionEngine();
    Physics2D::PhysicsEngine* physics = Game::CurrentPhysicsEngine();
    // bodyId is 0 when the object has no body; it is still passed to the engine.
    const auto bodyId = static_cast<std::uint32_t>(rigidBodyId_);
    Math::Point2D position;
    float degrees = 0.0f;
    MountedPose(pivot, delta, angle, position, degrees);
    // Orientation is pushed to the engines only when the motion actually turns the object.
    if (angle != 0.0f) {
        rotation_ = degrees;
        if (collision) collision->SetObjectOrientation(collisionId_, rotation_);
        if (physics) physics->SetRigidBodyOrientation(bodyId, rotation_);
    }
    position_ = position;
    if (collision) collision->SetObjectPosition(collisionId_, position_);
    if (physics) physics->SetRigidBodyPosition(bodyId, position_);
    for (GameObject* child : children_) child->CarryMounted(pivot, delta, angle);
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
    // Example: from -3e38 to 3e38, the difference overflows to infinity, so the halves are added
    // instead: -1.5e38 + 1.5e38 = 0.
    return std::isfinite(step) ? from + step : from * 0.5f + to * 0.5f;
}

}  // namespace

// Each call covers half the remaining distance, so a gap of 8 becomes 4, then 2, then 1. A
// component already on target stays exactly where it is.
void GameObject::ApproachNetworkTarget() {
    const float dx = netTargetPosition_.x - position_.x;
    const float dy = netTargetPosition_.y - position_.y;
    Math::Point2D position = position_;
    float degrees = rotation_;
    if (dx != 0.0f || dy != 0.0f)
        position = Math::Point2D(HalfWay(position_.x, netTargetPosition_.x), HalfWay(position_.y, netTargetPosition_.y));
    if (netTargetRotation_ != rotation_) degrees = HalfWay(rotation_, netTargetRotation_);
    // A pose the engines would refuse is not approached.
    if (!TakesPose(position, degrees)) return;
    position_ = position;
    rotation_ = degrees;
    // Both calls see no change, so the children stay where they are; the
    // engines take the new pose.
    TurnTo(rotation_, false);
    // The results are not used because TakesPose has already accepted this pose.
    MoveTo(position_, false);
}

}  // namespace Kivo
