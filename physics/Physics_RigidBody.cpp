/*
 * Keeps one 2D rigid body's mass properties, forces, velocity and pose, and advances them a step
 * at a time: ComputeForces sums and scales the bound forces into a force and torque, then
 * Integrate steps velocity from them and position from the new velocity. The stepping goes through
 * a pair of ODE solvers (Euler, Heun or Runge-Kutta) or, for a body without them, is done by hand.
 * After each change of pose BuildMatrices rebuilds the local-to-world matrix, its inverse and the
 * world centre of mass, and UpdateTransform then hands the body to its owner's callback. Setters
 * refuse out-of-range values and copy accepted ones into the solvers' state vectors, angles being
 * taken in degrees and stored in radians. The body also lists the forces and force sets bound to
 * it so that its destructor can unbind them.
 */
#include "Physics_RigidBody.h"

#include "Core_File.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Physics2D {

CORE_IMPLEMENT_CLASS_NO_CLONE(Physics2D::RigidBody, "Physics2D::RigidBody")

RigidBody::RigidBody() : forces_(this) {}

// A body built with kNone has no integrators and Integrate steps it by hand; any other kind gets a
// solver pair whose state vectors start at zero.
RigidBody::RigidBody(const MassProperties& massProperties, std::int32_t integratorKind, Callback updateCallback,
                     Callback postCollisionCallback, void* owner)
    : massProperties_(massProperties), integratorKind_(integratorKind), forces_(this),
      updateCallback_(updateCallback), postCollisionCallback_(postCollisionCallback), owner_(owner) {
    if (integratorKind != kNone) {
        const std::vector<float> zero(3, 0.0f);
        MakeIntegrators(integratorKind, zero, zero);
    }
}

// The copy takes the given owner instead of the source's, and always gets integrators: Euler when
// the source had none (its integratorKind_ still reads kNone), seeded from the copied velocity and
// pose.
RigidBody::RigidBody(const RigidBody& source, void* owner)
    : Core::Object(source), massProperties_(source.massProperties_), integratorKind_(source.integratorKind_),
      forces_(this), velocity_(source.velocity_), angularVelocity_(source.angularVelocity_),
      position_(source.position_), orientation_(source.orientation_), updateCallback_(source.updateCallback_),
      postCollisionCallback_(source.postCollisionCallback_), owner_(owner) {
    MakeIntegrators(integratorKind_ == kNone ? kEuler : integratorKind_,
                    {velocity_.x, velocity_.y, angularVelocity_}, {position_.x, position_.y, orientation_});
    Forces& sourceForces = const_cast<RigidBody&>(source).forces_;
    // Empty slots are skipped and each filled slot's force is cloned, so the copy holds clones
    // rather than the source's force objects; a negative time to live is raised to 0, as AddForce
    // does.
    for (std::uint32_t i = 0; i < sourceForces.GetSlotCount(); ++i) {
        Force* force = sourceForces.GetForce(i);
        if (!force) continue;
        Core::SmartPointer<Force> clone(static_cast<Force*>(force->Clone()));
        if (clone->GetTimeToLive() < 0.0f) clone->SetTimeToLive(0.0f);
        forces_.AddForce(clone);
    }
}

// Unbinds everything that still points at the dying body: forces and force sets registered through
// AttachForce and AttachForceSet, then its own set.
RigidBody::~RigidBody() {
    // Each detach below removes its entry from these lists.
    while (!attachedForces_.empty()) attachedForces_.back()->Reattach(nullptr);
    while (!attachedSets_.empty()) attachedSets_.back()->SetBody(nullptr);
    forces_.SetBody(nullptr);
}

void RigidBody::AttachForce(Force* force) { attachedForces_.push_back(force); }

// Removes only the first matching entry; a force never attached is ignored, and DetachForceSet
// behaves the same for sets.
void RigidBody::DetachForce(Force* force) {
    auto it = std::find(attachedForces_.begin(), attachedForces_.end(), force);
    if (it != attachedForces_.end()) attachedForces_.erase(it);
}

void RigidBody::AttachForceSet(Forces* set) { attachedSets_.push_back(set); }

void RigidBody::DetachForceSet(Forces* set) {
    auto it = std::find(attachedSets_.begin(), attachedSets_.end(), set);
    if (it != attachedSets_.end()) attachedSets_.erase(it);
}

Core::Object* RigidBody::Clone() const { return ENGINE_NEW RigidBody(*this, owner_); }

void RigidBody::MakeIntegrators(std::int32_t kind, const std::vector<float>& velocityState,
                                const std::vector<float>& positionState) {
    // Only kHeun and kRungeKutta pick those solvers; every other value, kNone and unknown kinds
    // included, gets Euler.
    switch (kind) {
    case kHeun:
        velocitySolver_ = ENGINE_NEW ODESolverHeun(&VelocityDerivative, velocityState, this);
        positionSolver_ = ENGINE_NEW ODESolverHeun(&PositionDerivative, positionState, this);
        break;
    case kRungeKutta:
        velocitySolver_ = ENGINE_NEW ODESolverRungeKuttaN4(&VelocityDerivative, velocityState, this);
        positionSolver_ = ENGINE_NEW ODESolverRungeKuttaN4(&PositionDerivative, positionState, this);
        break;
    default:
        velocitySolver_ = ENGINE_NEW ODESolverEuler(&VelocityDerivative, velocityState, this);
        positionSolver_ = ENGINE_NEW ODESolverEuler(&PositionDerivative, positionState, this);
        break;
    }
}

// The slope is inverse mass times force and inverse inertia times torque, plus the three values at
// resultSlot_ when set (inverse mass 0.5, force (4, 0), slot (1, 0, 0) gives (3, 0, 0)); time and
// state are not read, so every solver stage sees the same slope.
void RigidBody::VelocityDerivative(float, const std::vector<float>&, std::vector<float>& output, RigidBody* body) {
    const MassProperties& mass = body->massProperties_;
    output[0] = mass.GetInverseMass() * body->force_.x;
    output[1] = mass.GetInverseMass() * body->force_.y;
    output[2] = mass.GetInverseInertia() * body->torque_;
    if (const float* slot = body->resultSlot_) {
        output[0] += slot[0];
        output[1] += slot[1];
        output[2] += slot[2];
    }
}

// Reads velocity_, not the solver state; Integrate updates velocity_ before stepping position, so
// the position moves with this step's new velocity.
void RigidBody::PositionDerivative(float, const std::vector<float>&, std::vector<float>& output, RigidBody* body) {
    output[0] = body->velocity_.x;
    output[1] = body->velocity_.y;
    output[2] = body->angularVelocity_;
}

int RigidBody::Integrate(float h) {
    float* velocityState = nullptr;
    if (velocitySolver_) {
        velocitySolver_->Step(h);
        // data() points into the solver's own state, so the write through velocityState below
        // changes what the next velocity step starts from.
        velocityState = velocitySolver_->GetState().data();
        velocity_ = Math::Vector2D(velocityState[0], velocityState[1]);
        angularVelocity_ = velocityState[2];
    } else {
        // No integrators: the same semi-implicit step, by hand.
        const float* slot = resultSlot_;
        float slope[3] = {massProperties_.GetInverseMass() * force_.x, massProperties_.GetInverseMass() * force_.y,
                          massProperties_.GetInverseInertia() * torque_};
        if (slot) {
            slope[0] += slot[0];
            slope[1] += slot[1];
            slope[2] += slot[2];
        }
        velocity_.x += h * slope[0];
        velocity_.y += h * slope[1];
        angularVelocity_ += h * slope[2];
    }
    // Values within Epsilon of zero snap to exactly zero, so a slowing body comes fully to rest.
    if (std::fabs(velocity_.x) <= Epsilon) velocity_.x = 0.0f;
    if (std::fabs(velocity_.y) <= Epsilon) velocity_.y = 0.0f;
    if (std::fabs(angularVelocity_) <= Epsilon) angularVelocity_ = 0.0f;

    // Spin is bounded by Scale times the engine-wide AngularSpeedFactor: with Scale 2 and factor
    // 10, 25 becomes 20 and -30 becomes -20.
    const float limit = Scale * AngularSpeedFactor;
    if (angularVelocity_ < -limit || angularVelocity_ > limit) {
        const float bound = angularVelocity_ < -limit ? -Scale * AngularSpeedFactor : Scale * AngularSpeedFactor;
        const float degrees = bound * kRadiansToDegrees;
        angularVelocity_ = degrees * kDegreesToRadians;
        if (velocityState) velocityState[2] = angularVelocity_;
    }

    // Runs after the clamp, so the pose moves with the clamped spin whether the solver or the
    // hand-written step does it.
    if (positionSolver_) {
        positionSolver_->Step(h);
        const std::vector<float>& state = positionSolver_->GetState();
        position_ = Math::Point2D(state[0], state[1]);
        orientation_ = state[2];
    } else {
        position_.x += h * velocity_.x;
        position_.y += h * velocity_.y;
        orientation_ += h * angularVelocity_;
    }
    // Rebuilds the matrices from the new pose and passes on the callback's result, 0 when no
    // callback runs.
    return UpdateTransform(false);
}

namespace {
// r = a x b for the elements of 3x3 matrices, the sums of Math::Matrix3's
// product in the same order (so the same to the bit), worked out where the
// compiler sees the elements: a translation's ones and zeros cost nothing
// it may leave out.
inline float Entry(const float* a, const float* b, int row, int col) {
    return ((0.0f + a[3 * row] * b[col]) + a[3 * row + 1] * b[3 + col]) + a[3 * row + 2] * b[6 + col];
}
// r must not alias a or b, since it is written while they are still read; BuildMatrices passes
// separate arrays.
inline void Product(const float* a, const float* b, float* r) {
    r[0] = Entry(a, b, 0, 0);
    r[1] = Entry(a, b, 0, 1);
    r[2] = Entry(a, b, 0, 2);
    r[3] = Entry(a, b, 1, 0);
    r[4] = Entry(a, b, 1, 1);
    r[5] = Entry(a, b, 1, 2);
    r[6] = Entry(a, b, 2, 0);
    r[7] = Entry(a, b, 2, 1);
    r[8] = Entry(a, b, 2, 2);
}
}  // namespace

void RigidBody::BuildMatrices() {
    const Math::Point2D& c = massProperties_.GetCenterOfMass();
    // The same angle (to the bit) gives the same rotation: a body that did
    // not turn keeps it without working out a sine and a cosine.
    const float degrees = orientation_ * kRadiansToDegrees;
    // Comparing bit patterns treats 0.0 and -0.0 as different angles, which only costs a rebuild.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &degrees, sizeof bits);
    if (!rotationBuilt_ || bits != rotationBuiltFor_) {
        rotationMatrix_ = Math::Matrix3::Rotation(degrees);
        rotationBuilt_ = true;
        rotationBuiltFor_ = bits;
    }
    // toShift times toCentre is a translation by position_ (to rounding), so the centre of mass c
    // goes to the origin, is turned there and lands on position_: with c = (1, 2) and position_ =
    // (5, 5), c ends at (5, 5) for any angle.
    const Math::Vector2D shift = position_ - c;
    // The shift, times the translation to the centre of mass, times the
    // rotation, times the translation back.
    const float toShift[9] = {1.0f, 0.0f, shift.x, 0.0f, 1.0f, shift.y, 0.0f, 0.0f, 1.0f};
    const float toCentre[9] = {1.0f, 0.0f, c.x, 0.0f, 1.0f, c.y, 0.0f, 0.0f, 1.0f};
    const float fromCentre[9] = {1.0f, 0.0f, -c.x, 0.0f, 1.0f, -c.y, 0.0f, 0.0f, 1.0f};
    float shifted[9], turned[9];
    Product(toShift, toCentre, shifted);
    Product(shifted, rotationMatrix_.m, turned);
    Product(turned, fromCentre, matrix_.m);
    // The inverse and world centre of mass are recomputed on every call, even when only the
    // position changed.
    Math::Invert(matrix_, inverseMatrix_);
    worldCenterOfMass_ = Transform(matrix_, c);
}

// In update mode a set update callback wins and its result is returned; otherwise, in either mode,
// the post-collision callback runs if set.
int RigidBody::UpdateTransform(bool postCollisionMode) {
    BuildMatrices();
    if (!postCollisionMode && updateCallback_) return updateCallback_(this, owner_);
    if (postCollisionCallback_) return postCollisionCallback_(this, owner_);
    return 0;
}

// force_ and torque_ restart from zero each call, so nothing carries over between steps; the sum
// is multiplied by Scale, matching velocities stored times Scale.
void RigidBody::ComputeForces(float h) {
    force_ = Math::Vector2D();
    torque_ = 0.0f;
    forces_.UpdateForces(h, force_, torque_);
    force_ = force_ * Scale;
    torque_ = torque_ * Scale;
    // Forces in range can still add up past it (a huge gravity on a huge
    // mass): such a sum acts as none rather than poisoning the solver.
    if (!InRange(force_.x) || !InRange(force_.y) || !InRange(torque_)) {
        force_ = Math::Vector2D();
        torque_ = 0.0f;
    }
}

// Each mass and inertia must pass IsMassPair with its inverse and the centre of mass must be in
// range; velocity and pose are not looked at.
bool RigidBody::IsMassPropertiesInRange(const MassProperties& m) {
    return IsMassPair(m.GetMass(), m.GetInverseMass()) && IsMassPair(m.GetInertia(), m.GetInverseInertia()) &&
           InRange(m.GetCenterOfMass().x) && InRange(m.GetCenterOfMass().y);
}

// Checks before storing, so a refused set leaves the old properties whole.
bool RigidBody::SetMassProperties(const MassProperties& m) {
    if (!IsMassPropertiesInRange(m)) return Refuse("a mass, inertia or centre of mass out of range");
    massProperties_.SetRaw(m.GetMass(), m.GetInverseMass(), m.GetInertia(), m.GetInverseInertia(),
                           m.GetCenterOfMass());
    return true;
}

// Angles are tested in degrees, the unit the setters take, so a spin or orientation stored in
// radians is converted before the check.
bool RigidBody::IsInRange() const {
    const MassProperties& m = massProperties_;
    return IsMassPair(m.GetMass(), m.GetInverseMass()) && IsMassPair(m.GetInertia(), m.GetInverseInertia()) &&
           InRange(m.GetCenterOfMass().x) && InRange(m.GetCenterOfMass().y) && InRange(velocity_.x) &&
           InRange(velocity_.y) && InRange(angularVelocity_ * kRadiansToDegrees) && InRange(position_.x) &&
           InRange(position_.y) && InRange(orientation_ * kRadiansToDegrees);
}

// Accepted values go into the solver state too; otherwise the next Integrate would start from the
// old velocity and overwrite this one.
bool RigidBody::SetVelocity(const Math::Vector2D& velocity) {
    if (!InRange(velocity.x) || !InRange(velocity.y)) return Refuse("a velocity out of range");
    velocity_ = velocity;
    if (velocitySolver_) {
        velocitySolver_->GetState()[0] = velocity.x;
        velocitySolver_->GetState()[1] = velocity.y;
    }
    return true;
}

bool RigidBody::SetAngularVelocity(float degreesPerSecond) {
    if (!InRange(degreesPerSecond)) return Refuse("an angular velocity out of range");
    angularVelocity_ = degreesPerSecond * kDegreesToRadians;
    if (velocitySolver_) velocitySolver_->GetState()[2] = angularVelocity_;
    return true;
}

// Rebuilds the matrices at once, so the transforms follow the new position, but runs no callback.
bool RigidBody::SetPosition(const Math::Point2D& position) {
    if (!InRange(position.x) || !InRange(position.y)) return Refuse("a position out of range");
    position_ = position;
    if (positionSolver_) {
        positionSolver_->GetState()[0] = position.x;
        positionSolver_->GetState()[1] = position.y;
    }
    BuildMatrices();
    return true;
}

bool RigidBody::SetOrientation(float degrees) {
    if (!InRange(degrees)) return Refuse("an orientation out of range");
    orientation_ = degrees * kDegreesToRadians;
    if (positionSolver_) positionSolver_->GetState()[2] = orientation_;
    BuildMatrices();
    return true;
}

// A negative time to live is raised to 0 before the set stores the force; the result is the slot
// Forces::AddForce hands back.
std::uint32_t RigidBody::AddForce(const Core::SmartPointer<Force>& force) {
    if (force && force->GetTimeToLive() < 0.0f) force->SetTimeToLive(0.0f);
    return forces_.AddForce(force);
}

bool RigidBody::RemoveForce(std::uint32_t index) { return forces_.RemoveForce(index); }

bool RigidBody::RemoveAllForces() { return forces_.RemoveAllForces(); }

// Load reads these fields in exactly this order; the engine-wide AngularSpeedFactor is written
// with every body.
void RigidBody::Save(Core::File& file) {
    const MassProperties& m = massProperties_;
    file << m.GetMass() << m.GetInverseMass() << m.GetInertia() << m.GetInverseInertia() << m.GetCenterOfMass();
    forces_.Save(file);
    file << force_ << torque_ << velocity_ << angularVelocity_ << position_ << orientation_;
    file << rotationMatrix_ << matrix_ << inverseMatrix_ << worldCenterOfMass_ << AngularSpeedFactor;
    file << integratorKind_;
    file.WriteObject(velocitySolver_.Get());
    file.WriteObject(positionSolver_.Get());
}

void RigidBody::Load(Core::File& file) {
    float mass = 0, inverseMass = 0, inertia = 0, inverseInertia = 0;
    Math::Point2D center;
    file >> mass >> inverseMass >> inertia >> inverseInertia >> center;
    if (file.HasFailed()) return;
    // Nothing is stored until each mass and inertia passes IsMassPair with its inverse and the
    // centre is finite.
    if (!IsMassPair(mass, inverseMass) || !IsMassPair(inertia, inverseInertia) || !AllFinite({center.x, center.y})) {
        file.SetFailed();
        return;
    }
    massProperties_.SetRaw(mass, inverseMass, inertia, inverseInertia, center);
    forces_.Load(file);
    if (file.HasFailed()) return;
    // The saved forces acted on this body; they go on doing so (a force left
    // unbound would freeze its last evaluation, a drag for ever).
    forces_.Reattach(this);
    float factor = 0.0f;
    file >> force_ >> torque_ >> velocity_ >> angularVelocity_ >> position_ >> orientation_;
    file >> rotationMatrix_ >> matrix_ >> inverseMatrix_ >> worldCenterOfMass_ >> factor >> integratorKind_;
    // Forces the next BuildMatrices to rebuild the rotation, since the loaded matrix need not
    // match the cached angle bits.
    rotationBuilt_ = false;
    if (file.HasFailed()) return;
    // A value that is not finite would spread into every body in contact.
    // The factor bounds every body's spin; zero or negative would pin or free
    // them all.
    const bool finite = AllFinite({force_.x, force_.y, torque_, velocity_.x, velocity_.y, angularVelocity_, position_.x,
                                   position_.y, orientation_, worldCenterOfMass_.x, worldCenterOfMass_.y}) &&
                        AllFinite(rotationMatrix_.m, 9) && AllFinite(matrix_.m, 9) && AllFinite(inverseMatrix_.m, 9);
    if (!finite || !std::isfinite(factor) || factor <= 0.0f) {
        file.SetFailed();
        return;
    }
    velocitySolver_ = file.ReadObjectAs<ODESolver>();
    if (file.HasFailed()) return;
    positionSolver_ = file.ReadObjectAs<ODESolver>();
    if (file.HasFailed()) return;
    // The body reads three elements of each state; a body has both
    // integrators or neither.
    const auto fits = [](const ODESolver* solver) { return solver && solver->GetState().size() == 3; };
    const bool none = !velocitySolver_ && !positionSolver_;
    // One object serving as both solvers is refused as well, since velocity and pose would then
    // share one state.
    if (!none && (!fits(velocitySolver_.Get()) || !fits(positionSolver_.Get()) ||
                  velocitySolver_.Get() == positionSolver_.Get())) {
        file.SetFailed();
        return;
    }
    // Rebinds both solvers to this body's derivative functions and to this body; after the check
    // above, a velocity solver implies a position solver.
    if (velocitySolver_) {
        velocitySolver_->SetDerivative(&VelocityDerivative);
        velocitySolver_->SetBody(this);
        positionSolver_->SetDerivative(&PositionDerivative);
        positionSolver_->SetBody(this);
    }
    // Applied last, only after every check has passed, so a failing file never changes the
    // engine-wide factor.
    EngineWideLoad::SetAngularSpeedFactor(factor);
}

}  // namespace Physics2D
