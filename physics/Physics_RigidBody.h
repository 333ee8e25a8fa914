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

    void SetMassProperties(const MassProperties& massProperties);
    const MassProperties& GetMassProperties() const { return massProperties_; }

    void SetVelocity(const Math::Vector2D& velocity);
    const Math::Vector2D& GetVelocity() const { return velocity_; }
    void SetAngularVelocity(float degreesPerSecond);
    float GetAngularVelocity() const { return angularVelocity_ * kRadiansToDegrees; }
    float GetAngularVelocityRadians() const { return angularVelocity_; }
    void SetPosition(const Math::Point2D& position);
    const Math::Point2D& GetPosition() const { return position_; }
    void SetOrientation(float degrees);
    float GetOrientation() const { return orientation_ * kRadiansToDegrees; }
    float GetOrientationRadians() const { return orientation_; }

    std::uint32_t AddForce(const Core::SmartPointer<Force>& force);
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

    // A load fails the file when an integrator's state is not three long.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Used by the world to gather each body once per step (not saved).
    std::uint32_t mark = 0;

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
    Math::Matrix3 matrix_;
    Math::Matrix3 inverseMatrix_;
    Math::Point2D worldCenterOfMass_;
    Callback updateCallback_ = nullptr;
    Callback postCollisionCallback_ = nullptr;
    void* owner_ = nullptr;
};

}  // namespace Physics2D
