#pragma once
// Forces acting on one rigid body at a point, for a limited or unlimited
// time, and the per-body set that holds them under small reusable slot
// indices.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Point2D.h"

#include <cstdint>
#include <vector>

namespace Physics2D {

class RigidBody;

class Force : public Core::Object {
public:
    Force() = default;
    Force(const Math::Point2D& position, const Math::Vector2D& vector, float timeToLive);
    // Copies position, vector, time and time to live; the copy is unbound.
    Force(const Force& other);
    Force& operator=(const Force&) = delete;
    ~Force() override;

    // Binds the force to `body` (or unbinds it for null) and takes its point
    // of application into the body's frame. The force does not hold the
    // body: a body that is destroyed unbinds it.
    void Initialize(RigidBody* body);
    // Advances the time, follows the body and evaluates. False once the time
    // to live (when positive) has run out.
    bool Update(float dt);
    // Binds a loaded force to its body again, keeping the point of
    // application it was saved with.
    void Reattach(RigidBody* body);
    virtual void Evaluate(float dt) = 0;
    // True when every value the force evaluates from is finite and within
    // kLargestMagnitude (a body's set refuses a force otherwise).
    virtual bool IsInRange() const;

    // The setters refuse (false, nothing changes) a value out of range.
    bool SetPosition(const Math::Point2D& position);
    const Math::Point2D& GetPosition() const { return position_; }
    bool SetVector(const Math::Vector2D& vector);
    const Math::Vector2D& GetVector() const { return vector_; }
    RigidBody* GetBody() const { return body_; }
    const Math::Point2D& GetLocalPosition() const { return localPosition_; }
    const Math::Vector2D& GetLeverArm() const { return leverArm_; }
    float GetTime() const { return time_; }
    // Not a number is refused; infinite lives for ever.
    bool SetTimeToLive(float timeToLive);
    float GetTimeToLive() const { return timeToLive_; }
    const Math::Vector2D& GetEvaluatedForce() const { return evaluatedForce_; }
    float GetEvaluatedTorque() const { return evaluatedTorque_; }

    // A load fails the file on a value that is not finite.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

protected:
    Math::Point2D position_;
    Math::Vector2D vector_;
    RigidBody* body_ = nullptr;
    Math::Point2D localPosition_;
    Math::Vector2D leverArm_;
    float time_ = 0.0f;
    float timeToLive_ = 0.0f;
    Math::Vector2D evaluatedForce_;
    float evaluatedTorque_ = 0.0f;
};

// Mode 0: the vector as a force. Mode 1: the vector's x as a torque. Mode 2:
// the vector as a force with the torque it makes about the centre of mass.
// The mode is not part of the saved record: a loaded constant force is a
// plain force (mode 0).
class ConstantForce : public Force {
    CORE_DECLARE_CLASS(ConstantForce)
public:
    ConstantForce() = default;
    ConstantForce(const Math::Vector2D& vector, float timeToLive, std::int32_t mode = 0);
    void Evaluate(float dt) override;
    void SetMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t GetMode() const { return mode_; }

private:
    std::int32_t mode_ = 0;
};

// Mass x direction x gravity.
class GravityForce : public Force {
    CORE_DECLARE_CLASS(GravityForce)
public:
    // Direction (0, -1), gravity 9.8.
    GravityForce();
    // The direction is normalised (a nearly zero one is kept as given).
    GravityForce(const Math::Vector2D& direction, float gravity);
    void Evaluate(float dt) override;
    bool IsInRange() const override;
    const Math::Vector2D& GetDirection() const { return direction_; }
    float GetGravity() const { return gravity_; }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    Math::Vector2D direction_;
    float gravity_ = 0.0f;
};

// Opposes the body's (scaled) velocity and its angular velocity in degrees
// per second.
class DragForce : public Force {
    CORE_DECLARE_CLASS(DragForce)
public:
    DragForce() = default;
    DragForce(float linearDrag, float angularDrag) : linearDrag_(linearDrag), angularDrag_(angularDrag) {}
    void Evaluate(float dt) override;
    bool IsInRange() const override;
    // Refuses (false, nothing changes) a coefficient out of range.
    bool SetDrag(float linearDrag, float angularDrag);
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    float linearDrag_ = 0.0f;
    float angularDrag_ = 0.0f;
};

// The forces of one body. Removed slots are reused last-freed first.
class Forces : public Core::Scriptable {
public:
    // What AddForce returns for a force it does not take.
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    Forces() = default;
    // The set of `body`, which holds it.
    explicit Forces(RigidBody* body) : body_(body) {}
    Forces(const Forces&) = delete;
    Forces& operator=(const Forces&) = delete;
    virtual ~Forces();

    int PushToLua(lua_State* state) override;

    // Binds the force to the set's body and returns its slot. Null, or a
    // force that is not in range, gives kNoSlot and changes nothing.
    std::uint32_t AddForce(const Core::SmartPointer<Force>& force);
    bool RemoveForce(std::uint32_t index);
    bool RemoveAllForces();
    // Updates every force in slot order, adds what it evaluated to the sums
    // and drops the forces whose time is over (they still act this once).
    void UpdateForces(float dt, Math::Vector2D& force, float& torque);

    // The set does not hold the body: a body that is destroyed unbinds it.
    void SetBody(RigidBody* body);
    RigidBody* GetBody() const { return body_; }
    // After loading: the set and each of its forces belong to `body` again.
    void Reattach(RigidBody* body);
    std::uint32_t GetSlotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
    Force* GetForce(std::uint32_t index) const { return index < slots_.size() ? slots_[index].Get() : nullptr; }

    // Free indices (top of the stack first), then the slots as object
    // references. A load fails the file on a free index that is out of
    // range, repeated, or names a slot that holds a force.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    std::vector<Core::SmartPointer<Force>> slots_;
    std::vector<std::uint32_t> free_;  // the back is the top
    RigidBody* body_ = nullptr;
    bool attached_ = false;  // listed by body_ (false for its own set)
};

}  // namespace Physics2D
