#pragma once
// Mass, inertia and centre of mass of a rigid body, with the inverses the
// solver uses (0 for a zero mass or inertia: that degree of freedom is fixed).

#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Physics2D {

// Trivially destructible, so that scripts can hold copies in their own
// storage.
class MassProperties : public Core::Scriptable {
public:
    MassProperties() = default;
    MassProperties(float mass, float inertia, const Math::Point2D& centerOfMass);
    // Recomputes the inverses from mass and inertia.
    MassProperties(const MassProperties& other);
    MassProperties& operator=(const MassProperties& other) = default;

    int PushToLua(lua_State* state) override;

    void SetMass(float mass);
    void SetInertia(float inertia);
    void SetCenterOfMass(const Math::Point2D& centerOfMass) { centerOfMass_ = centerOfMass; }
    // Sets all five fields as given, inverses included (what loading and
    // RigidBody::SetMassProperties do).
    void SetRaw(float mass, float inverseMass, float inertia, float inverseInertia, const Math::Point2D& centerOfMass);

    float GetMass() const { return mass_; }
    float GetInverseMass() const { return inverseMass_; }
    float GetInertia() const { return inertia_; }
    float GetInverseInertia() const { return inverseInertia_; }
    const Math::Point2D& GetCenterOfMass() const { return centerOfMass_; }

private:
    float mass_ = 0.0f;
    float inverseMass_ = 0.0f;
    float inertia_ = 0.0f;
    float inverseInertia_ = 0.0f;
    Math::Point2D centerOfMass_;
};

}  // namespace Physics2D
