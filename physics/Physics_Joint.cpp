/*
 * Joints here turn two bodies' positions into solver rows. Initialize records anchors, axes or
 * offsets in a body's frame, together with the rest angle between the bodies' orientations.
 * FillRows rebuilds the world quantities from the current body matrices and writes each row's
 * entries with SetRow. It then fills block_ with the right side (error × inverse step × error
 * reduction), softness and impulse bounds. Orientations are in degrees and are converted with
 * kDegreesToRadians. Loads check every value read and pass the post-collision mode through
 * EngineWideLoad.
 */
#include "Physics_Joint.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <algorithm>
#include <cmath>

namespace Physics2D {

CORE_IMPLEMENT_CLASS(Physics2D::JointNail, "Physics2D::JointNail")
CORE_IMPLEMENT_CLASS(Physics2D::JointHinge, "Physics2D::JointHinge")
CORE_IMPLEMENT_CLASS(Physics2D::JointSpring, "Physics2D::JointSpring")
CORE_IMPLEMENT_CLASS(Physics2D::JointSlider, "Physics2D::JointSlider")
CORE_IMPLEMENT_CLASS(Physics2D::JointFixed, "Physics2D::JointFixed")
CORE_IMPLEMENT_CLASS(Physics2D::JointAngularMotor, "Physics2D::JointAngularMotor")

namespace {

// The upper-left two-by-two block of `m` applied to `v`.
Math::Vector2D Linear(const Math::Matrix3& m, const Math::Vector2D& v) {
    const Math::Point2D p = m.TransformPointRowTranslation(Math::Point2D(v.x, v.y));
    return Math::Vector2D(p.x, p.y);
}

bool TouchesStatic(const RigidBody* a, const RigidBody* b) {
    return StaticBody && (a == StaticBody || b == StaticBody);
}

}  // namespace

void Joint::Save(Core::File& file) {
    // The global PostCollisionMode goes into every joint's record.
    file << typeCode_ << maximumRows_ << rows_ << active_ << errorReduction_ << PostCollisionMode << contactFlag_;
    file.WriteObject(body1_.Get());
    file.WriteObject(body2_.Get());
}

void Joint::Load(Core::File& file) {
    bool mode = false;
    file >> typeCode_ >> maximumRows_ >> rows_ >> active_ >> errorReduction_ >> mode >> contactFlag_;
    if (file.HasFailed()) return;
    // The stored row count must match the loaded class's KindRows. The mode is held back only
    // after both body references have read without failure.
    if (maximumRows_ != KindRows() || !std::isfinite(errorReduction_)) {
        file.SetFailed();
        return;
    }
    body1_ = file.ReadObjectAs<RigidBody>();
    if (file.HasFailed()) return;
    body2_ = file.ReadObjectAs<RigidBody>();
    if (file.HasFailed()) return;
    EngineWideLoad::SetPostCollisionMode(mode);
}

// --- nail, hinge, spring -------------------------------------------------

JointNail::JointNail(const Math::Point2D& anchor1, const Math::Point2D& anchor2, const Math::Vector2D& axis,
                     float stiffness, float damping, float angleLimit, float errorReduction)
    : Joint(1, 2, 0), worldAxis_(axis), stiffness_(stiffness), damping_(damping), angleLimit_(angleLimit),
      worldAnchor1_(anchor1), worldAnchor2_(anchor2) {
    // Set after the base is built and, unlike JointFixed, not clamped.
    errorReduction_ = errorReduction;
}

// A joint missing a body records nothing. The axis stays in world coordinates when the static body
// is involved; otherwise it is taken into body1's frame. Each anchor goes into its own body's
// frame.
void JointNail::Initialize() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    if (!b1 || !b2) return;
    localAxis_ = TouchesStatic(b1, b2) ? worldAxis_ : Linear(b1->GetInverseMatrix(), worldAxis_);
    localAxis_.Normalize();
    localAnchor1_ = b1->GetInverseMatrix() * worldAnchor1_;
    localAnchor2_ = b2->GetInverseMatrix() * worldAnchor2_;
    restAngle_ = b2->GetOrientation() - b1->GetOrientation();
}

float JointNail::RelativeAngle() const {
    const float turned = body2_->GetOrientation() - body1_->GetOrientation();
    // fmod keeps the sign of the dividend, so the result lies in (-360, 360): a turn of 370 gives
    // 10, and -370 gives -10.
    return std::fmod(turned - restAngle_, 360.0f);
}

void JointNail::PrepareRows() {
    const float a = RelativeAngle();
    // The limit row is added within 0.01 degrees of either limit or beyond it. With a limit of 30,
    // an angle of 29.995 already adds a third row.
    const bool limit = a < 0.01f - angleLimit_ || a > angleLimit_ - 0.01f;
    rows_ = maximumRows_ + (limit ? 1 : 0);
}

void JointNail::FillRows() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    // The stored axis is rotated by body1's current rotation, except when it was kept in world
    // coordinates.
    const Math::Vector2D n = TouchesStatic(b1, b2) ? localAxis_ : Linear(b1->GetRotationMatrix(), localAxis_);
    const Math::Vector2D t(-n.y, n.x);
    axis_ = n;
    worldAxis_ = n;
    perpendicular_ = t;
    worldAnchor1_ = b1->GetMatrix() * localAnchor1_;
    worldAnchor2_ = b2->GetMatrix() * localAnchor2_;
    const Math::Vector2D r1 = worldAnchor1_ - b1->GetWorldCenterOfMass();
    const Math::Vector2D r2 = worldAnchor2_ - b2->GetWorldCenterOfMass();
    lever2_ = r2;

    const float a = RelativeAngle();
    const bool lowerSide = a < 0.01f - angleLimit_;
    // With a limit of 30, an angle of 35 gives an excess of 5 and an angle of -35 gives -5.
    const float excess = lowerSide ? a + angleLimit_ : a - angleLimit_;
    // This reads the rows_ set by PrepareRows, so PrepareRows must run before FillRows in each
    // step.
    const bool limitRow = rows_ > 2;

    // Rows 0 and 1 use the axis and its perpendicular: each axis and r1 × axis for body1, and
    // their negatives with r2 for body2. Row 2 uses only the two angular entries.
    SetRow(0, n.x, n.y, Math::CrossProduct(r1, n), -n.x, -n.y, -Math::CrossProduct(r2, n));
    SetRow(1, t.x, t.y, Math::CrossProduct(r1, t), -t.x, -t.y, -Math::CrossProduct(r2, t));
    if (limitRow) SetRow(2, 0, 0, 1, 0, 0, -1);

    const float h = SimulationStep;
    const float inverseStep = SimulationInverseStep;
    const float g = inverseStep * errorReduction_;
    float g0 = g;
    float softness0 = 0.0f;
    // A stiffness makes row 0 a spring: g0 = (1/h)·kh/(kh + damping) and softness 1/(kh +
    // damping). With h 0.02, stiffness 100 and damping 2: kh = 2, d = 4, g0 = 50·2/4 = 25,
    // softness 0.25.
    if (stiffness_ != 0.0f) {
        const float kh = h * stiffness_;
        const float d = kh + damping_;
        // A zero denominator (no step and no damping) leaves the row rigid.
        if (d != 0.0f) {
            g0 = inverseStep * kh / d;
            softness0 = 1.0f / d;
        }
    }
    // The anchors' world gap, projected on each axis, is the error the right sides push toward
    // zero.
    const Math::Vector2D s = worldAnchor2_ - worldAnchor1_;
    lever1_ = s;
    block_.rightSide[0] = g0 * s.Dot(n);
    block_.rightSide[1] = g * s.Dot(t);
    block_.softness[0] = softness0;
    block_.softness[1] = 0.0f;
    for (int r = 0; r < 2; ++r) {
        block_.lower[r] = MinusInfinity();
        block_.upper[r] = PlusInfinity;
    }
    if (limitRow) {
        block_.rightSide[2] = g * excess * kDegreesToRadians;
        block_.softness[2] = 0.0f;
        // The limit row is one-sided: the lower side allows only impulses up to 0 and the upper
        // side only from 0. The excess in degrees is converted to radians.
        block_.lower[2] = lowerSide ? MinusInfinity() : 0.0f;
        block_.upper[2] = lowerSide ? 0.0f : PlusInfinity;
    }
}

void JointNail::Save(Core::File& file) {
    Joint::Save(file);
    file << axis_ << perpendicular_ << localAxis_ << worldAxis_ << stiffness_ << damping_ << angleLimit_;
    file << localAnchor1_ << localAnchor2_ << worldAnchor1_ << worldAnchor2_ << lever1_ << lever2_ << restAngle_;
}

void JointNail::Load(Core::File& file) {
    Joint::Load(file);
    // A failed base record stops here, before the nail's own values are read.
    if (file.HasFailed()) return;
    file >> axis_ >> perpendicular_ >> localAxis_ >> worldAxis_ >> stiffness_ >> damping_ >> angleLimit_;
    file >> localAnchor1_ >> localAnchor2_ >> worldAnchor1_ >> worldAnchor2_ >> lever1_ >> lever2_ >> restAngle_;
    if (!file.HasFailed() &&
        !AllFinite({axis_.x, axis_.y, perpendicular_.x, perpendicular_.y, localAxis_.x, localAxis_.y, worldAxis_.x,
                    worldAxis_.y, stiffness_, damping_, angleLimit_, localAnchor1_.x, localAnchor1_.y,
                    localAnchor2_.x, localAnchor2_.y, worldAnchor1_.x, worldAnchor1_.y, worldAnchor2_.x,
                    worldAnchor2_.y, lever1_.x, lever1_.y, lever2_.x, lever2_.y, restAngle_}))
        file.SetFailed();
}

// --- slider --------------------------------------------------------------

JointSlider::JointSlider(const Math::Vector2D& axis, float errorReduction) : Joint(4, 2, 0), axis_(axis) {
    errorReduction_ = errorReduction;
}

// Unlike the nail, the axis always goes into body1's frame. The rest separation between the
// centres of mass is kept in that frame as well.
void JointSlider::Initialize() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    if (!b1 || !b2) return;
    localAxis_ = Linear(b1->GetInverseMatrix(), axis_);
    localAxis_.Normalize();
    separation_ = b2->GetWorldCenterOfMass() - b1->GetWorldCenterOfMass();
    localSeparation_ = Linear(b1->GetInverseMatrix(), separation_);
    restAngle_ = b2->GetOrientation() - b1->GetOrientation();
}

void JointSlider::FillRows() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    const Math::Vector2D half = (b2->GetWorldCenterOfMass() - b1->GetWorldCenterOfMass()) * 0.5f;
    separation_ = half;
    const Math::Vector2D a = Linear(b1->GetRotationMatrix(), localAxis_);
    const Math::Vector2D p(-a.y, a.x);
    // p is the slide axis turned a quarter turn; constraining only along p leaves motion along the
    // axis free.
    axis_ = p;
    // Half the separation is the lever for the angular entries of row 1.
    const float cross = Math::CrossProduct(half, p);
    SetRow(0, 0, 0, 1, 0, 0, -1);
    SetRow(1, p.x, p.y, cross, -p.x, -p.y, cross);
    const float g = SimulationInverseStep * errorReduction_;
    separation_ = half * 2.0f;
    const float e = (b2->GetOrientation() - b1->GetOrientation()) - restAngle_;
    // The current separation minus the rest separation carried by body1's current matrix; only its
    // component along p reaches the right side.
    error_ = separation_ - Linear(b1->GetMatrix(), localSeparation_);
    block_.rightSide[0] = e * g * kDegreesToRadians;
    block_.rightSide[1] = g * p.Dot(error_);
    for (int r = 0; r < 2; ++r) {
        block_.softness[r] = 0.0f;
        block_.lower[r] = MinusInfinity();
        block_.upper[r] = PlusInfinity;
    }
}

void JointSlider::Save(Core::File& file) {
    Joint::Save(file);
    file << localAxis_ << axis_ << localSeparation_ << separation_ << error_ << restAngle_;
}

void JointSlider::Load(Core::File& file) {
    Joint::Load(file);
    if (file.HasFailed()) return;
    file >> localAxis_ >> axis_ >> localSeparation_ >> separation_ >> error_ >> restAngle_;
    if (!file.HasFailed() &&
        !AllFinite({localAxis_.x, localAxis_.y, axis_.x, axis_.y, localSeparation_.x, localSeparation_.y,
                    separation_.x, separation_.y, error_.x, error_.y, restAngle_}))
        file.SetFailed();
}

// --- fixed ---------------------------------------------------------------

JointFixed::JointFixed(float errorReduction) : Joint(5, 3, 0) {
    // A value of 1.5 becomes 1, and -0.2 becomes 0.
    errorReduction_ = std::clamp(errorReduction, 0.0f, 1.0f);
}

void JointFixed::Initialize() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    if (!b1 || !b2) return;
    offset_ = b2->GetWorldCenterOfMass() - b1->GetWorldCenterOfMass();
    localOffset_ = Linear(b1->GetInverseMatrix(), offset_);
    restAngle_ = b2->GetOrientation() - b1->GetOrientation();
}

void JointFixed::FillRows() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    // The rest offset rotated by body1 gives the angular entries for body2 in rows 0 and 1; error_
    // holds it only until it is replaced below.
    const Math::Vector2D r = Linear(b1->GetRotationMatrix(), localOffset_);
    error_ = r;
    SetRow(0, 1, 0, 0, -1, 0, -r.y);
    SetRow(1, 0, 1, 0, 0, -1, r.x);
    SetRow(2, 0, 0, 1, 0, 0, -1);
    const float g = SimulationInverseStep * errorReduction_;
    offset_ = b2->GetWorldCenterOfMass() - b1->GetWorldCenterOfMass();
    // The position error is the current offset minus the rest offset carried by body1's matrix.
    error_ = offset_ - Linear(b1->GetMatrix(), localOffset_);
    block_.rightSide[0] = g * error_.x;
    block_.rightSide[1] = g * error_.y;
    block_.rightSide[2] = g * ((b2->GetOrientation() - b1->GetOrientation()) - restAngle_) * kDegreesToRadians;
    for (int i = 0; i < 3; ++i) {
        block_.softness[i] = 0.0f;
        block_.lower[i] = MinusInfinity();
        block_.upper[i] = PlusInfinity;
    }
}

void JointFixed::Save(Core::File& file) {
    Joint::Save(file);
    file << localOffset_ << offset_ << error_ << restAngle_;
}

void JointFixed::Load(Core::File& file) {
    Joint::Load(file);
    if (file.HasFailed()) return;
    file >> localOffset_ >> offset_ >> error_ >> restAngle_;
    if (!file.HasFailed() &&
        !AllFinite({localOffset_.x, localOffset_.y, offset_.x, offset_.y, error_.x, error_.y, restAngle_}))
        file.SetFailed();
}

// --- angular motor -------------------------------------------------------

void JointAngularMotor::FillRows() {
    // The right side is the wanted speed itself, with no error feedback, and the impulse is
    // bounded to plus or minus maximum_.
    SetRow(0, 0, 0, 1, 0, 0, -1);
    block_.rightSide[0] = speed_;
    block_.softness[0] = 0.0f;
    block_.lower[0] = -maximum_;
    block_.upper[0] = maximum_;
}

void JointAngularMotor::Save(Core::File& file) {
    Joint::Save(file);
    file << speed_ << maximum_;
}

void JointAngularMotor::Load(Core::File& file) {
    Joint::Load(file);
    if (file.HasFailed()) return;
    file >> speed_ >> maximum_;
    if (!file.HasFailed() && !AllFinite({speed_, maximum_})) file.SetFailed();
}

}  // namespace Physics2D
