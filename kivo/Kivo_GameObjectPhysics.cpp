// The glue between a game object and its collision object and rigid body,
// both held by identifier in the game's engines.

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_TileMap.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <cassert>
#include <cmath>

namespace Kivo {

namespace {

// Finite means neither infinite nor NaN, for both components; non-finite vectors are turned away
// here before they reach an engine.
bool Finite(const Math::Vector2D& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool Finite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Mass properties count as finite only when the mass, the inertia and both components of the
// centre of mass are all finite.
bool Finite(const Physics2D::MassProperties& m) {
    return std::isfinite(m.GetMass()) && std::isfinite(m.GetInertia()) && Finite(m.GetCenterOfMass());
}

// An interface velocity the engine takes once scaled.
bool VelocityInRange(const Math::Vector2D& v) {
    // Each component is checked after it is multiplied by Physics2D::Scale, so a component that is
    // finite before scaling can still fail once the product leaves the engine's range.
    return Physics2D::InRange(v.x * Physics2D::Scale) && Physics2D::InRange(v.y * Physics2D::Scale);
}

// Identifier 0 stands for no object. A missing engine, an unknown identifier or a type that does
// not match also give null, so the callers' static_cast only ever sees an object of the type they
// asked for.
Collision2D::MainCollisionObject* CollisionObjectOf(std::uint32_t id, std::int32_t type) {
    if (id == 0) return nullptr;
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    Collision2D::MainCollisionObject* object = engine ? engine->GetObject(id) : nullptr;
    return object && object->GetType() == type ? object : nullptr;
}

// The body's pose, when both parts of it are finite.
bool BodyPose(const Physics2D::RigidBody* body, Math::Point2D& position, float& degrees) {
    if (!body) return false;
    position = body->GetPosition();
    degrees = body->GetOrientation();
    // position and degrees are written even when the result is false, so callers must look at the
    // return value before using them.
    return Finite(position) && std::isfinite(degrees);
}

// The owner object takes the body's pose: swept by the next collision step,
// or (`old`) placed there without a sweep.
void FollowBody(const Physics2D::RigidBody* body, void* owner, bool old) {
    Math::Point2D position;
    float degrees = 0.0f;
    if (!owner || !BodyPose(body, position, degrees)) return;
    // The owner is the `this` that AddPhysicalProperties hands to the RigidBody constructor, so
    // the cast back to GameObject holds for bodies made there.
    auto* object = static_cast<GameObject*>(owner);
    // Both branches go through the public setters. The pose is therefore checked by TakesPose,
    // pushed to the collision and physics engines, and carried to mounted children; a pose those
    // checks refuse is silently not taken.
    if (old) {
        object->SetOldPosition(position);
        object->SetOldRotationAngle(degrees);
    } else {
        object->SetPosition(position);
        object->SetRotationAngle(degrees);
    }
}

}  // namespace

// The owner is set before AddObject so the engine sees this object as the owner. If the engine
// refuses with id 0, the previous owner is restored and collisionId_ is left as it was.
std::uint32_t GameObject::AddCollision(Collision2D::DynamicObject* object, int layer) {
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    if (!object || !engine) return 0;
    Core::Object* previousOwner = object->GetOwner();
    object->SetOwner(this);
    const std::uint32_t id = engine->AddObject(object, layer, GetPosition());
    if (id == 0) {
        object->SetOwner(previousOwner);
        return 0;
    }
    collisionId_ = id;
    return id;
}

void GameObject::RemoveCollision() {
    if (collisionId_ == 0) return;
    // The identifier is cleared whether or not a collision engine is current.
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->RemoveObject(collisionId_);
    collisionId_ = 0;
}

Collision2D::DynamicObject* GameObject::GetCollisionObject() const {
    // This and GetTileMapCollisionObject resolve the same collisionId_. At most one of them
    // returns non-null, depending on the stored object's type.
    return static_cast<Collision2D::DynamicObject*>(CollisionObjectOf(collisionId_, Collision2D::kTypeDynamic));
}

Collision2D::TileMap* GameObject::GetTileMapCollisionObject() const {
    return static_cast<Collision2D::TileMap*>(CollisionObjectOf(collisionId_, Collision2D::kTypeTileMap));
}

CollisionQuery GameObject::GetCollisionQuery() const {
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    // With no engine or no collision object, the query wraps null. ObjectInCollision then reports
    // false.
    return CollisionQuery(engine && collisionId_ != 0 ? engine->GetCollisionResults(collisionId_) : nullptr);
}

bool GameObject::ObjectInCollision() const {
    const Collision2D::CollisionResults* r = GetCollisionQuery().GetResults();
    // The object counts as colliding when any of the five current contact counts is nonzero.
    return r && (r->currentCirclesNumber != 0 || r->currentLineSegmentsNumber != 0 || r->currentTileMapsNumber != 0 ||
                 r->currentBoundingRectanglesNumber != 0 || r->currentDynamicGeometriesNumber != 0);
}

bool GameObject::AddPhysicalProperties(const Physics2D::MassProperties& mass,
                                       const std::vector<Core::SmartPointer<Physics2D::Force>>& forces) {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    // A second body is refused. Remove the existing one first with RemovePhysicalProperties.
    if (rigidBodyId_ != 0 || !engine) return false;
    // The assert stops debug builds; release builds return false on the next line.
    assert(Finite(mass));
    if (!Finite(mass)) return false;
    // Values the engine would refuse make no body: the mass, the forces, and
    // this object's pose and centre.
    if (!Physics2D::RigidBody::IsMassPropertiesInRange(mass)) return false;
    // Every check runs before the body is allocated, so a refusal creates nothing. Null forces are
    // skipped here and again when they are added.
    for (const auto& force : forces)
        if (force && !force->IsInRange()) return false;
    const Math::Point2D position = GetPosition();
    const float degrees = GetRotationAngle();
    if (!Physics2D::InRange(position.x) || !Physics2D::InRange(position.y) || !Physics2D::InRange(degrees))
        return false;
    // `this` becomes the body's owner, and both callbacks hand it back to FollowBody.
    Core::SmartPointer<Physics2D::RigidBody> body(ENGINE_NEW Physics2D::RigidBody(
        mass, Physics2D::RigidBody::kEuler, &GameObject::RigidBodyUpdateCallback,
        &GameObject::RigidBodyPostCollisionCallback, this));
    for (const auto& force : forces)
        if (force) body->AddForce(force);
    // The body starts at the object's current pose, which has just been range-checked.
    body->SetPosition(position);
    body->SetOrientation(degrees);
    const std::uint32_t id = engine->AddRigidBody(body);
    // With id 0 the body is refused. rigidBodyId_ stays 0, and the local smart pointer is the
    // body's only holder shown here.
    if (id == 0) return false;
    rigidBodyId_ = static_cast<std::int32_t>(id);
    return true;
}

bool GameObject::AddPhysicalProperties(const Physics2D::MassProperties& mass) { return AddPhysicalProperties(mass, {}); }

// Returns false only when there is no body. The identifier is cleared and true is returned even
// when no physics engine is current.
bool GameObject::RemovePhysicalProperties() {
    if (rigidBodyId_ == 0) return false;
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        engine->RemoveRigidBody(static_cast<std::uint32_t>(rigidBodyId_));
    rigidBodyId_ = 0;
    return true;
}

bool GameObject::SetVelocity(const Math::Vector2D& velocity) {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    assert(Finite(velocity));
    // The range check applies Physics2D::Scale, whereas SetAngularVelocity checks its value
    // unscaled.
    if (!engine || rigidBodyId_ == 0 || !Finite(velocity) || !VelocityInRange(velocity)) return false;
    return engine->SetRigidBodyVelocity(static_cast<std::uint32_t>(rigidBodyId_), velocity);
}

bool GameObject::GetVelocity(Math::Vector2D& velocity) const {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    if (!engine || rigidBodyId_ == 0) return false;
    return engine->GetRigidBodyVelocity(static_cast<std::uint32_t>(rigidBodyId_), velocity);
}

bool GameObject::SetAngularVelocity(float degreesPerSecond) {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    assert(std::isfinite(degreesPerSecond));
    if (!engine || rigidBodyId_ == 0 || !Physics2D::InRange(degreesPerSecond)) return false;
    return engine->SetRigidBodyAngularVelocity(static_cast<std::uint32_t>(rigidBodyId_), degreesPerSecond);
}

// The direction is kept and the length replaced. For example, velocity (3,4) with speed 10
// normalizes to (0.6,0.8) and becomes (6,8). A negative speed reverses the direction.
bool GameObject::SetSpeed(float speed) {
    assert(std::isfinite(speed));
    Math::Vector2D velocity;
    if (!std::isfinite(speed) || !GetVelocity(velocity)) return false;
    // A velocity too short to have a direction stays as it is.
    if (velocity.Length() < 0.0005f) return SetVelocity(velocity);
    velocity.Normalize();
    return SetVelocity(velocity * speed);
}

// The magnitude is kept and the direction replaced. For example, velocity (3,4) has length 5;
// direction (0,2) becomes unit (0,1), giving (0,5). Only the direction's orientation matters, not
// its length.
bool GameObject::SetVelocityDirection(const Math::Vector2D& direction) {
    assert(Finite(direction));
    Math::Vector2D velocity;
    if (!Finite(direction) || !GetVelocity(velocity)) return false;
    Math::Vector2D unit = direction;
    unit.Normalize();
    return SetVelocity(unit * velocity.Length());
}

bool GameObject::AddForce(const Core::SmartPointer<Physics2D::Force>& force) {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    if (!engine || rigidBodyId_ == 0 || !force || !force->IsInRange()) return false;
    std::uint32_t slot = 0;
    // The slot the engine reports for the new force is not kept, so single forces cannot be
    // removed through this object; only RemoveAllForces clears them.
    return engine->AddRigidBodyForce(static_cast<std::uint32_t>(rigidBodyId_), force, slot);
}

bool GameObject::RemoveAllForces() {
    Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine();
    if (!engine || rigidBodyId_ == 0) return false;
    return engine->RemoveAllRigidBodyForces(static_cast<std::uint32_t>(rigidBodyId_));
}

int GameObject::RigidBodyUpdateCallback(Physics2D::RigidBody* body, void* owner) {
    // After the engine moves the body, the object takes the body's pose through SetPosition and
    // SetRotationAngle.
    FollowBody(body, owner, false);
    return 0;
}

int GameObject::RigidBodyPostCollisionCallback(Physics2D::RigidBody* body, void* owner) {
    // After the collision step, the body's pose becomes the object's old pose.
    FollowBody(body, owner, true);
    return 0;
}

}  // namespace Kivo
