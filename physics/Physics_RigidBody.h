#pragma once
// One simulated 2D body: mass properties, forces, velocity (stored times
// Scale), position and orientation (radians inside, degrees at the
// interface), the matrices made from them and two integrators.
//
// Both derivative functions read the body rather than their input, and the
// velocity is written back before the position step, so every integrator
// kind advances a body by semi-implicit Euler.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Matrix3.h"
#include "Math_Point2D.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_Globals.h"
#include "Physics_ODESolver.h"

#include <cstdint>
#include <vector>

namespace Physics2D {

class RigidBody : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(RigidBody)
public:
    // Told about every change of the transform; the result is handed back
    // to whoever rebuilt the transform.
    using Callback = int (*)(RigidBody* body, void* owner);

    enum IntegratorKind : std::int32_t { kEuler = 0, kHeun = 1, kRungeKutta = 2, kNone = 3 };

    // For loading: zero fields, identity matrices, no integrators.
    RigidBody();
    RigidBody(const MassProperties& massProperties, std::int32_t integratorKind, Callback updateCallback,
              Callback postCollisionCallback, void* owner);
    // The source's state, callbacks and cloned forces, for a new owner.
    RigidBody(const RigidBody& source, void* owner);
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;
    // Unbinds every force and force set that still names the body.
    ~RigidBody() override;

    // A copy with the same owner.
    Core::Object* Clone() const override;

    virtual int Integrate(float h);
    int UpdateTransform(bool postCollisionMode);
    void ComputeForces(float h);
    // Force and torque to zero (the position step's preparation).
    void ClearForceAndTorque() {
        force_ = Math::Vector2D();
        torque_ = 0.0f;
    }

    // The setters refuse (false, nothing changes) a value the step cannot
    // carry: a mass or inertia that is neither 0 nor between kSmallestMass
    // and kLargestMass with its reciprocal as inverse, or a coordinate,
    // velocity or angle that is not finite or beyond kLargestMagnitude.
    bool SetMassProperties(const MassProperties& massProperties);
    // True when SetMassProperties would take the value (nothing is refused).
    static bool IsMassPropertiesInRange(const MassProperties& massProperties);
    const MassProperties& GetMassProperties() const { return massProperties_; }

    bool SetVelocity(const Math::Vector2D& velocity);
    const Math::Vector2D& GetVelocity() const { return velocity_; }
    bool SetAngularVelocity(float degreesPerSecond);
    float GetAngularVelocity() const { return angularVelocity_ * kRadiansToDegrees; }
    float GetAngularVelocityRadians() const { return angularVelocity_; }
    bool SetPosition(const Math::Point2D& position);
    const Math::Point2D& GetPosition() const { return position_; }
    bool SetOrientation(float degrees);
    float GetOrientation() const { return orientation_ * kRadiansToDegrees; }
    float GetOrientationRadians() const { return orientation_; }

    // Forces::kNoSlot for a force its set does not take.
    std::uint32_t AddForce(const Core::SmartPointer<Force>& force);
    // True when the mass properties, pose and velocities are ones the
    // setters accept.
    bool IsInRange() const;
    bool RemoveForce(std::uint32_t index);
    bool RemoveAllForces();
    Forces& GetForces() { return forces_; }
    const Math::Vector2D& GetForce() const { return force_; }
    float GetTorque() const { return torque_; }

    const Math::Matrix3& GetRotationMatrix() const { return rotationMatrix_; }
    const Math::Matrix3& GetMatrix() const { return matrix_; }
    const Math::Matrix3& GetInverseMatrix() const { return inverseMatrix_; }
    const Math::Point2D& GetWorldCenterOfMass() const { return worldCenterOfMass_; }

    void SetUpdateCallback(Callback callback) { updateCallback_ = callback; }
    void SetPostCollisionCallback(Callback callback) { postCollisionCallback_ = callback; }
    void SetOwner(void* owner) { owner_ = owner; }
    void* GetOwner() const { return owner_; }
    std::int32_t GetIntegratorKind() const { return integratorKind_; }
    ODESolver* GetVelocitySolver() const { return velocitySolver_.Get(); }
    ODESolver* GetPositionSolver() const { return positionSolver_.Get(); }

    // The solver's three floats for this body during a step, or null.
    void SetResultSlot(float* slot) { resultSlot_ = slot; }
    float* GetResultSlot() const { return resultSlot_; }

    // Moves the body by a correction without touching its integrators (the
    // world's position step).
    void Displace(float dx, float dy, float dOrientation) {
        position_.x += dx;
        position_.y += dy;
        orientation_ += dOrientation;
    }

    // Forces and force sets that name this body without holding it (a body
    // holds its forces, so they cannot hold it back): they are told to let
    // go when the body is destroyed.
    void AttachForce(Force* force);
    void DetachForce(Force* force);
    void AttachForceSet(Forces* set);
    void DetachForceSet(Forces* set);

    // A load fails the file when an integrator's state is not three long, on
    // a value that is not finite, or on a mass or inertia without its
    // reciprocal as inverse.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Used by the world to gather each body once per step, and to number the
    // bodies while it matches contacts (not saved).
    std::uint32_t mark = 0;
    std::uint32_t matchIndex = 0;

    static void VelocityDerivative(float time, const std::vector<float>& state, std::vector<float>& output,
                                   RigidBody* body);
    static void PositionDerivative(float time, const std::vector<float>& state, std::vector<float>& output,
                                   RigidBody* body);

private:
    void MakeIntegrators(std::int32_t kind, const std::vector<float>& velocityState,
                         const std::vector<float>& positionState);
    void BuildMatrices();

    Core::SmartPointer<ODESolver> velocitySolver_;
    Core::SmartPointer<ODESolver> positionSolver_;
    MassProperties massProperties_;
    std::int32_t integratorKind_ = 0;
    Forces forces_;
    Math::Vector2D force_;
    float torque_ = 0.0f;
    float* resultSlot_ = nullptr;
    Math::Vector2D velocity_;
    float angularVelocity_ = 0.0f;
    Math::Point2D position_;
    float orientation_ = 0.0f;
    Math::Matrix3 rotationMatrix_;
    // The angle (its bits, in degrees) the rotation matrix was last built
    // for, when it was built from the angle (not loaded).
    bool rotationBuilt_ = false;
    std::uint32_t rotationBuiltFor_ = 0;
    Math::Matrix3 matrix_;
    Math::Matrix3 inverseMatrix_;
    Math::Point2D worldCenterOfMass_;
    Callback updateCallback_ = nullptr;
    Callback postCollisionCallback_ = nullptr;
    void* owner_ = nullptr;
    std::vector<Force*> attachedForces_;
    std::vector<Forces*> attachedSets_;
};

}  // namespace Physics2D
