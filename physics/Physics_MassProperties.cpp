/*
 * Builds and updates a rigid body's mass properties. Each setter and constructor recomputes the
 * inverse through Inverse, which maps 0 to 0, so a zero mass or inertia reads as a fixed degree of
 * freedom. Only SetRaw stores the inverses exactly as given.
 */
#include "Physics_MassProperties.h"

namespace Physics2D {

namespace {
// Inverse(4) is 0.25, and Inverse(0) is 0 rather than infinity.
float Inverse(float value) { return value == 0.0f ? 0.0f : 1.0f / value; }
}  // namespace

MassProperties::MassProperties(float mass, float inertia, const Math::Point2D& centerOfMass)
    : mass_(mass), inverseMass_(Inverse(mass)), inertia_(inertia), inverseInertia_(Inverse(inertia)),
      centerOfMass_(centerOfMass) {}

// The inverses are recomputed from the other object's mass and inertia, not copied, so a differing
// inverse set through SetRaw is not carried over.
MassProperties::MassProperties(const MassProperties& other)
    : Core::Scriptable(), mass_(other.mass_), inverseMass_(Inverse(other.mass_)), inertia_(other.inertia_),
      inverseInertia_(Inverse(other.inertia_)), centerOfMass_(other.centerOfMass_) {}

int MassProperties::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "MassProperties"); }

void MassProperties::SetMass(float mass) {
    mass_ = mass;
    inverseMass_ = Inverse(mass);
}

void MassProperties::SetInertia(float inertia) {
    inertia_ = inertia;
    inverseInertia_ = Inverse(inertia);
}

void MassProperties::SetRaw(float mass, float inverseMass, float inertia, float inverseInertia,
                            const Math::Point2D& centerOfMass) {
    mass_ = mass;
    inverseMass_ = inverseMass;
    inertia_ = inertia;
    inverseInertia_ = inverseInertia;
    centerOfMass_ = centerOfMass;
}

}  // namespace Physics2D
