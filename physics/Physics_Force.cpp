/*
 * Forces here are bound to one rigid body and evaluated every step, and a Forces set keeps them in
 * reusable slots. Initialize binds a force and stores its point of application in the body's
 * frame. Each Update advances the force's clock, carries that point along with the body,
 * recomputes the lever arm from the centre of mass and then calls the subclass's Evaluate, which
 * writes evaluatedForce_ and evaluatedTorque_. UpdateForces sums these over the occupied slots.
 */
#include "Physics_Force.h"

#include "Core_File.h"
#include "Physics_RigidBody.h"

#include "Physics_Globals.h"

#include <cmath>

namespace Physics2D {

CORE_IMPLEMENT_CLASS(Physics2D::ConstantForce, "Physics2D::ConstantForce")
CORE_IMPLEMENT_CLASS(Physics2D::GravityForce, "Physics2D::GravityForce")
CORE_IMPLEMENT_CLASS(Physics2D::DragForce, "Physics2D::DragForce")

Force::Force(const Math::Point2D& position, const Math::Vector2D& vector, float timeToLive)
    : position_(position), vector_(vector), timeToLive_(timeToLive) {}

// body_ stays null, and localPosition_, leverArm_ and the evaluated force and torque keep their
// defaults until Initialize and Update run.
Force::Force(const Force& other)
    : Core::Object(other), position_(other.position_), vector_(other.vector_), time_(other.time_),
      timeToLive_(other.timeToLive_) {}

Force::~Force() {
    if (body_) body_->DetachForce(this);
}

// The same body returns early instead of detaching and re-attaching; otherwise the old body is
// told first. localPosition_ is not touched, which is how a loaded force keeps its saved point.
void Force::Reattach(RigidBody* body) {
    if (body_ == body) return;
    if (body_) body_->DetachForce(this);
    body_ = body;
    if (body_) body_->AttachForce(this);
}

// time_ must be finite, but timeToLive_ only has to be a number, so an infinite time to live
// passes.
bool Force::IsInRange() const {
    return InRange(position_.x) && InRange(position_.y) && InRange(vector_.x) && InRange(vector_.y) &&
           std::isfinite(time_) && !std::isnan(timeToLive_);
}

bool Force::SetPosition(const Math::Point2D& position) {
    if (!InRange(position.x) || !InRange(position.y)) return Refuse("a force position out of range");
    position_ = position;
    return true;
}

bool Force::SetVector(const Math::Vector2D& vector) {
    if (!InRange(vector.x) || !InRange(vector.y)) return Refuse("a force vector out of range");
    vector_ = vector;
    return true;
}

bool Force::SetTimeToLive(float timeToLive) {
    if (std::isnan(timeToLive)) return Refuse("a time to live that is not a number");
    timeToLive_ = timeToLive;
    return true;
}

void Force::Initialize(RigidBody* body) {
    Reattach(body);
    localPosition_ = body ? body->GetInverseMatrix() * position_ : position_;
}

bool Force::Update(float dt) {
    time_ += dt;
    // The position follows the body before Evaluate, so mode 2 of ConstantForce uses this step's
    // lever arm; an unbound force keeps its last position and lever arm.
    if (body_) {
        position_ = body_->GetMatrix() * localPosition_;
        leverArm_ = position_ - body_->GetWorldCenterOfMass();
    }
    Evaluate(dt);
    // A time to live of 0 or less never expires. With 0.05 and steps of 0.02, time_ reaches 0.02
    // and 0.04 (true) and then 0.06 (false).
    return timeToLive_ <= 0.0f || timeToLive_ > time_;
}

void Force::Save(Core::File& file) {
    file << position_ << vector_ << localPosition_ << leverArm_ << time_ << timeToLive_ << evaluatedForce_
         << evaluatedTorque_;
}

void Force::Load(Core::File& file) {
    file >> position_ >> vector_ >> localPosition_ >> leverArm_ >> time_ >> timeToLive_ >> evaluatedForce_ >>
        evaluatedTorque_;
    // body_ is not part of the record; a loaded force stays unbound until Reattach.
    if (!file.HasFailed() &&
        !AllFinite({position_.x, position_.y, vector_.x, vector_.y, localPosition_.x, localPosition_.y, leverArm_.x,
                    leverArm_.y, time_, timeToLive_, evaluatedForce_.x, evaluatedForce_.y, evaluatedTorque_}))
        file.SetFailed();
}

ConstantForce::ConstantForce(const Math::Vector2D& vector, float timeToLive, std::int32_t mode)
    : Force(Math::Point2D(), vector, timeToLive), mode_(mode) {}

void ConstantForce::Evaluate(float) {
    // An unknown mode writes nothing, so the force and torque keep their previous values (zero for
    // a fresh force).
    switch (mode_) {
    case 0:
        evaluatedForce_ = vector_;
        evaluatedTorque_ = 0.0f;
        break;
    case 1:
        evaluatedForce_ = Math::Vector2D();
        evaluatedTorque_ = vector_.x;
        break;
    case 2:
        evaluatedForce_ = vector_;
        // The 2D cross product of lever arm and vector: a lever arm (1, 0) and vector (0, 2) give
        // 1*2 - 0*0 = 2.
        evaluatedTorque_ = leverArm_.x * vector_.y - leverArm_.y * vector_.x;
        break;
    default:
        break;
    }
}

GravityForce::GravityForce() : GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f) {}

GravityForce::GravityForce(const Math::Vector2D& direction, float gravity)
    : direction_(direction), gravity_(gravity) {
    direction_.Normalize();
}

void GravityForce::Evaluate(float) {
    if (!body_) return;
    const float mass = body_->GetMassProperties().GetMass();
    // A mass of 2 with direction (0, -1) and gravity 9.8 gives (0, -19.6). The torque is 0
    // wherever the point of application is.
    evaluatedForce_ = Math::Vector2D(mass * direction_.x * gravity_, mass * direction_.y * gravity_);
    evaluatedTorque_ = 0.0f;
}

bool GravityForce::IsInRange() const {
    return Force::IsInRange() && InRange(direction_.x) && InRange(direction_.y) && InRange(gravity_);
}

void GravityForce::Save(Core::File& file) {
    Force::Save(file);
    file << direction_ << gravity_;
}

void GravityForce::Load(Core::File& file) {
    Force::Load(file);
    file >> direction_ >> gravity_;
    if (!file.HasFailed() && !AllFinite({direction_.x, direction_.y, gravity_})) file.SetFailed();
}

void DragForce::Evaluate(float) {
    if (!body_) return;
    const Math::Vector2D& velocity = body_->GetVelocity();
    // A linear drag of 0.5 on a velocity of (4, 0) gives (-2, 0).
    evaluatedForce_ = Math::Vector2D(-linearDrag_ * velocity.x, -linearDrag_ * velocity.y);
    evaluatedTorque_ = -angularDrag_ * body_->GetAngularVelocity();
}

bool DragForce::IsInRange() const {
    return Force::IsInRange() && InRange(linearDrag_) && InRange(angularDrag_);
}

bool DragForce::SetDrag(float linearDrag, float angularDrag) {
    if (!InRange(linearDrag) || !InRange(angularDrag)) return Refuse("a drag coefficient out of range");
    linearDrag_ = linearDrag;
    angularDrag_ = angularDrag;
    return true;
}

void DragForce::Save(Core::File& file) {
    Force::Save(file);
    file << linearDrag_ << angularDrag_;
}

void DragForce::Load(Core::File& file) {
    Force::Load(file);
    file >> linearDrag_ >> angularDrag_;
    if (!file.HasFailed() && !AllFinite({linearDrag_, angularDrag_})) file.SetFailed();
}

int Forces::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Forces"); }

Forces::~Forces() {
    // Only a set the body has listed is detached. A set built by Forces(body) has attached_ false
    // and makes no call here.
    if (attached_) body_->DetachForceSet(this);
}

void Forces::SetBody(RigidBody* body) {
    // Returns early when already attached to this body, or when old and new are both null. A set
    // built by Forces(body) still has attached_ false, so SetBody with that same body goes on and
    // attaches it.
    if (body_ == body && (attached_ || !body)) return;
    if (attached_) body_->DetachForceSet(this);
    body_ = body;
    attached_ = body != nullptr;
    if (attached_) body_->AttachForceSet(this);
}

std::uint32_t Forces::AddForce(const Core::SmartPointer<Force>& force) {
    if (!force) return kNoSlot;
    if (!force->IsInRange()) {
        Refuse("a force out of range");
        return kNoSlot;
    }
    force->Initialize(body_);
    // Freed slots are reused from the back: after removing slots 2 and then 5, the next two adds
    // get 5 and then 2.
    if (!free_.empty()) {
        const std::uint32_t index = free_.back();
        free_.pop_back();
        slots_[index] = force;
        return index;
    }
    slots_.push_back(force);
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

bool Forces::RemoveForce(std::uint32_t index) {
    // An empty slot gives false, so removing twice never puts an index on the free stack twice.
    // The vector is never shrunk, so other indices stay valid.
    if (index >= slots_.size() || !slots_[index]) return false;
    slots_[index].Reset();
    free_.push_back(index);
    return true;
}

bool Forces::RemoveAllForces() {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) RemoveForce(i);
    return true;
}

// The totals are added to, not reset here. RemoveForce only empties a slot, so the loop's bound
// stays valid while expired forces are dropped.
void Forces::UpdateForces(float dt, Math::Vector2D& force, float& torque) {
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        Force* slot = slots_[i].Get();
        if (!slot) continue;
        const bool alive = slot->Update(dt);
        force += slot->GetEvaluatedForce();
        torque += slot->GetEvaluatedTorque();
        if (!alive) RemoveForce(i);
    }
}

void Forces::Reattach(RigidBody* body) {
    // SetBody comes first so the set is listed by the body. Each force then rebinds through
    // Force::Reattach, which keeps its saved point instead of recomputing it as Initialize does.
    SetBody(body);
    for (auto& slot : slots_)
        if (slot) slot->Reattach(body);
}

void Forces::Save(Core::File& file) const {
    file << static_cast<std::uint32_t>(free_.size());
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) file << *it;
    file << static_cast<std::uint32_t>(slots_.size());
    for (const auto& slot : slots_) file.WriteObject(slot.Get());
}

void Forces::Load(Core::File& file) {
    std::uint32_t freeCount = 0;
    if (!Core::ReadCount(file, freeCount, sizeof(std::uint32_t))) return;
    std::vector<std::uint32_t> freeTopFirst(freeCount);
    for (auto& index : freeTopFirst) file >> index;
    std::uint32_t slotCount = 0;
    if (file.HasFailed() || !Core::ReadCount(file, slotCount, 1)) return;
    std::vector<Core::SmartPointer<Force>> slots;
    slots.reserve(slotCount);
    for (std::uint32_t i = 0; i < slotCount && !file.HasFailed(); ++i)
        slots.emplace_back(file.ReadObjectAs<Force>());
    if (file.HasFailed()) return;
    // Every free index is checked before anything is replaced, so a damaged record leaves the old
    // slots and free stack in place.
    std::vector<bool> seen(slotCount, false);
    for (std::uint32_t index : freeTopFirst) {
        if (index >= slotCount || seen[index] || slots[index]) {
            file.SetFailed();
            return;
        }
        seen[index] = true;
    }
    slots_.swap(slots);
    // Reversed again so that the back is the top, as it was when saved. body_ and attached_ are
    // kept, and the loaded forces are bound only by Reattach.
    free_.assign(freeTopFirst.rbegin(), freeTopFirst.rend());
}

}  // namespace Physics2D
