/*
 * Keeps one contact between two bodies and turns it into two solver rows: a push along the normal
 * and a friction pull along the tangent. The constructor and setters check ranges through Refuse;
 * a constructed contact that fails is replaced by a default one. Initialize stores each body's
 * offset from its contact position. FillRows then uses those offsets to place the anchors, writes
 * both rows into the joint's block and ties friction to the push row. RemainingDepth measures
 * after motion how deep the anchors still overlap, and Save and Load stream the fields in one
 * fixed order.
 */
#include "Physics_Contact.h"

#include "Core_File.h"
#include "Physics_Globals.h"

#include <cmath>

namespace Physics2D {

CORE_IMPLEMENT_CLASS(Physics2D::Contact, "Physics2D::Contact")

Contact::Contact(const Math::Point2D& point, const Math::Vector2D& normal, const Math::Point2D& position1,
                 const Math::Point2D& position2, float depth, float restitution, float friction,
                 std::int32_t dynamicFlag)
    : Joint(7, 2, 1), point_(point), normal_(normal), position1_(position1), position2_(position2), depth_(depth),
      restitution_(restitution), friction_(friction), dynamicFlag_(dynamicFlag) {
    normal_.Normalize();
    // The tangent is the normal turned a quarter turn counterclockwise: a normal of (0, 1) gives
    // (-1, 0).
    tangent_ = Math::Vector2D(-normal_.y, normal_.x);
    // The check runs on the stored, normalized values. The result of Refuse is dropped here, so a
    // caller can only see the failure through the reset contact.
    if (!IsInRange()) {
        Refuse("a contact whose point, normal, positions, depth, restitution or friction is out of range");
        *this = Contact();
    }
}

bool Contact::AcceptsValues(const Math::Point2D& point, const Math::Vector2D& normal, const Math::Point2D& position1,
                            const Math::Point2D& position2, float depth, float restitution, float friction) {
    // The normal as the contact keeps it.
    Math::Vector2D n = normal;
    n.Normalize();
    // Besides the ranges, a normal that is still (0, 0) after normalizing is refused.
    return InRange(point.x) && InRange(point.y) && InRange(n.x) && InRange(n.y) && (n.x != 0.0f || n.y != 0.0f) &&
           InRange(position1.x) && InRange(position1.y) &&
           InRange(position2.x) && InRange(position2.y) && InRange(depth) && InRange(restitution) &&
           InRange(friction);
}

bool Contact::IsInRange() const {
    return AcceptsValues(point_, normal_, position1_, position2_, depth_, restitution_, friction_);
}

bool Contact::SetPosition1(const Math::Point2D& position) {
    if (!InRange(position.x) || !InRange(position.y)) return Refuse("a contact position out of range");
    position1_ = position;
    return true;
}

bool Contact::SetPosition2(const Math::Point2D& position) {
    if (!InRange(position.x) || !InRange(position.y)) return Refuse("a contact position out of range");
    position2_ = position;
    return true;
}

bool Contact::SetDepth(float depth) {
    if (!InRange(depth)) return Refuse("a contact depth out of range");
    depth_ = depth;
    return true;
}

void Contact::Initialize() {
    if (!body1_ || !body2_) return;
    // FillRows adds this offset to the contact point. For example, a body at (5, 0) with position1
    // at (4, 0) and the point at (4.5, 0) gets its anchor at (5.5, 0).
    offset1_ = body1_->GetPosition() - position1_;
    offset2_ = body2_->GetPosition() - position2_;
}

void Contact::FillRows() {
    RigidBody* b1 = body1_.Get();
    RigidBody* b2 = body2_.Get();
    worldAnchor1_ = point_ + offset1_;
    worldAnchor2_ = point_ + offset2_;
    lever1_ = worldAnchor1_ - b1->GetWorldCenterOfMass();
    lever2_ = worldAnchor2_ - b2->GetWorldCenterOfMass();
    // The local anchors let RemainingDepth find where each anchor has moved once the bodies step.
    localAnchor1_ = Transform(b1->GetInverseMatrix(), worldAnchor1_);
    localAnchor2_ = Transform(b2->GetInverseMatrix(), worldAnchor2_);
    const Math::Vector2D& n = normal_;
    const Math::Vector2D& t = tangent_;
    const Math::Vector2D& r1 = lever1_;
    const Math::Vector2D& r2 = lever2_;
    // Body 2's terms are the negatives of body 1's, so each row measures the relative motion of
    // the two anchors.
    SetRow(0, n.x, n.y, Math::CrossProduct(r1, n), -n.x, -n.y, -Math::CrossProduct(r2, n));
    SetRow(1, t.x, t.y, Math::CrossProduct(r1, t), -t.x, -t.y, -Math::CrossProduct(r2, t));

    // In post-collision mode the push row asks for the whole depth to be removed within one step.
    if (PostCollisionMode) {
        block_.rightSide[0] = SimulationInverseStep * depth_;
    } else {
        // The approach speed along the normal, for the bounce.
        const float* J = Row(0);
        const float velocities[6] = {b1->GetVelocity().x,
                                     b1->GetVelocity().y,
                                     b1->GetAngularVelocity() * kDegreesToRadians,
                                     b2->GetVelocity().x,
                                     b2->GetVelocity().y,
                                     b2->GetAngularVelocity() * kDegreesToRadians};
        double vn = 0.0;
        for (int k = 0; k < 6; ++k) vn += static_cast<double>(J[k]) * velocities[k];
        // The bounce target is minus restitution times the approach speed: restitution 0.5 and a
        // speed of -2 give 1.
        block_.rightSide[0] = static_cast<float>(-restitution_ * vn);
    }
    block_.rightSide[1] = 0.0f;
    block_.softness[0] = 0.0f;
    block_.softness[1] = 0.0f;
    // The push row can only push apart, never pull the bodies together.
    block_.lower[0] = 0.0f;
    block_.upper[0] = PlusInfinity;
    block_.lower[1] = -friction_;
    block_.upper[1] = friction_;
    // Row 0 is recorded as the dependent row, so at each visit the solver replaces these bounds
    // with plus and minus the absolute friction times that row's value. A friction of 0.3 with a
    // push of 10 allows at most 3 either way.
    block_.records[1].dependentRow = 0;
    block_.records[1].dependencyFactor = std::fabs(friction_);
}

float Contact::RemainingDepth() {
    currentAnchor1_ = Transform(body1_->GetMatrix(), localAnchor1_);
    currentAnchor2_ = Transform(body2_->GetMatrix(), localAnchor2_);
    separationNow_ = currentAnchor2_ - currentAnchor1_;
    separationThen_ = worldAnchor2_ - worldAnchor1_;
    // If the anchors' separation has turned against its direction at fill time, the overlap counts
    // as gone.
    if (separationThen_.Dot(separationNow_) > 0.0f) {
        const float depth = separationNow_.Dot(normal_);
        // The depth along the normal is clamped so that it never goes below 0.
        return depth < 0.0f ? 0.0f : depth;
    }
    return 0.0f;
}

void Contact::Save(Core::File& file) {
    Joint::Save(file);
    // Load reads these fields in the same order. The flag is stored as one byte, so only its low 8
    // bits survive a save.
    file << point_ << normal_ << tangent_ << position1_ << position2_ << offset1_ << offset2_ << separationThen_
         << separationNow_ << reservedPoint_ << reserved1_ << reserved2_;
    file << localAnchor1_ << localAnchor2_ << worldAnchor1_ << worldAnchor2_ << currentAnchor1_ << currentAnchor2_
         << lever1_ << lever2_ << depth_ << restitution_ << friction_ << static_cast<std::uint8_t>(dynamicFlag_);
}

void Contact::Load(Core::File& file) {
    Joint::Load(file);
    // After a failed base load nothing more is read.
    if (file.HasFailed()) return;
    std::uint8_t flag = 0;
    file >> point_ >> normal_ >> tangent_ >> position1_ >> position2_ >> offset1_ >> offset2_ >> separationThen_ >>
        separationNow_ >> reservedPoint_ >> reserved1_ >> reserved2_;
    file >> localAnchor1_ >> localAnchor2_ >> worldAnchor1_ >> worldAnchor2_ >> currentAnchor1_ >> currentAnchor2_ >>
        lever1_ >> lever2_ >> depth_ >> restitution_ >> friction_ >> flag;
    if (file.HasFailed()) return;
    const float values[] = {point_.x,         point_.y,          normal_.x,         normal_.y,
                            tangent_.x,       tangent_.y,        position1_.x,      position1_.y,
                            position2_.x,     position2_.y,      offset1_.x,        offset1_.y,
                            offset2_.x,       offset2_.y,        separationThen_.x, separationThen_.y,
                            separationNow_.x, separationNow_.y,  reservedPoint_.x,  reservedPoint_.y,
                            reserved1_,       reserved2_,        localAnchor1_.x,   localAnchor1_.y,
                            localAnchor2_.x,  localAnchor2_.y,   worldAnchor1_.x,   worldAnchor1_.y,
                            worldAnchor2_.x,  worldAnchor2_.y,   currentAnchor1_.x, currentAnchor1_.y,
                            currentAnchor2_.x, currentAnchor2_.y, lever1_.x,         lever1_.y,
                            lever2_.x,        lever2_.y,         depth_,            restitution_,
                            friction_};
    // Any non-finite value fails the file and leaves the old flag in place, but the fields already
    // read keep their new values.
    if (!AllFinite(values, sizeof values / sizeof values[0])) {
        file.SetFailed();
        return;
    }
    dynamicFlag_ = flag;
}

}  // namespace Physics2D
