// The tests of a dynamic object against the static shapes of its layer.

#include "Collision_DynamicObject.h"
#include "Collision_Shapes.h"
#include "Collision_SweptTests.h"

namespace Collision2D {

// Tests a dynamic object's current frame against one static circle or line segment of a layer and
// writes any contact into the object's result lists. The sweep tests split the frame's motion into
// interpolationSteps_ substeps and rebuild each own shape at the end of each substep from the
// local shapes. They then pass every own shape, with a SubStep and one shared ContactRecorder, to
// the swept tests, and the first substep that finds a contact ends the search. The touch tests
// classify only the stored old shapes, with no motion. Both kinds reserve a record first and
// commit it only through FinishStaticRecord.
Math::LineSegment2D DynamicObject::LineSegmentAtFraction(std::size_t i, float t) const {
    const Math::LineSegment2D& local = *localLineSegments_[i];
    return {GetPointAtFraction(local.GetPointA(), t), GetPointAtFraction(local.GetPointB(), t)};
}

// Moves only the centre; the radius stays the same at every fraction.
Math::Circle2D DynamicObject::CircleAtFraction(std::size_t i, float t) const {
    const Math::Circle2D& local = *localCircles_[i];
    return {GetPointAtFraction(local.GetCenter(), t), local.GetRadius()};
}

// Fills the reserved record for a contact at frame fraction time. The id packs kindBase plus the
// shape's slot with the layer and the shape's Z, and the pose is the mover's at that fraction.
// circleList picks the result list that commits the record.
template <typename Shape>
void DynamicObject::FinishStaticRecord(ShapeContact& record, const Shape& shape, std::uint32_t kindBase,
                                       std::uint8_t layer, float time, bool circleList) {
    // A contact whose fraction was not a number sets the found flag without
    // a point: such a record is never committed.
    if (record.numberOfIntersectedPoints < 1) return;
    record.id = PackCollisionObjectId(kindBase + static_cast<std::uint32_t>(shape.GetSlot()), layer,
                                      shape.GetZ_Collision());
    record.contactPosition = GetPositionAtFraction(time);
    record.contactOrientation = GetOrientationAtFraction(time);
    record.userId = static_cast<std::uint32_t>(shape.GetUserId());
    record.otherOwner = shape.GetOwner();
    if (circleList)
        results_.CommitCircle();
    else
        results_.CommitLineSegment();
}

// Needs a current frame and a held circle, or no record is reserved. Substeps run in order from
// the first, so the contact kept is the earliest substep's. testPosition_, testLineSegments_ and
// testCircles_ are left holding that substep's shapes.
void DynamicObject::SweepAgainstStaticCircle(const StaticCollisionCircle& shape, const std::uint8_t& layer) {
    if (!currentFrame_ || !shape.GetCircle()) return;
    const Math::Circle2D& fixed = *shape.GetCircle();
    CIR_C& record = results_.NextCircle();
    ContactRecorder recorder(record, collisionThickness_);
    const std::size_t nSegments = currentFrame_->lineSegments.size();
    const std::size_t nCircles = currentFrame_->circles.size();
    // A count of zero or less runs no substep and reports nothing.
    for (std::int32_t c = 1; c <= interpolationSteps_; ++c) {
        const SubStep s(*this, c);
        testPosition_ = GetPositionAtFraction(s.t1);
        for (std::size_t i = 0; i < nSegments; ++i) {
            // Own segments pass only their shape at the end of the substep; the swept test derives
            // each point's start from the SubStep.
            testLineSegments_[i] = LineSegmentAtFraction(i, s.t1);
            recorder.SetOwnShape(false, currentFrame_->lineSegments[i]->userId);
            SweepSegmentAgainstCircle(s, testLineSegments_[i], fixed, recorder);
        }
        for (std::size_t i = 0; i < nCircles; ++i) {
            // The first substep starts from the stored oldCircles_ shape; later ones start from
            // the shape at t0, which is the previous substep's end.
            const Math::Circle2D start = c == 1 ? oldCircles_[i] : CircleAtFraction(i, s.t0);
            testCircles_[i] = CircleAtFraction(i, s.t1);
            recorder.SetOwnShape(true, currentFrame_->circles[i]->userId);
            SweepCircleAgainstCircle(s, start, testCircles_[i], oldCircles_[i].GetCenter(),
                                     GetPointAtFraction(localCircles_[i]->GetCenter(), 1.0f), fixed, recorder);
        }
        // best is a fraction of this substep, rescaled here to the frame: with 4 steps, c = 3 and
        // best = 0.5, time = (2 + 0.5) * 0.25 = 0.625.
        if (recorder.found) {
            FinishStaticRecord(record, shape, kStaticCircleBase, layer,
                               (static_cast<float>(c - 1) + recorder.best) * s.dt, true);
            return;
        }
    }
}

void DynamicObject::SweepAgainstStaticLineSegment(const StaticCollisionLineSegment& shape, const std::uint8_t& layer) {
    if (!currentFrame_ || !shape.GetLineSegment()) return;
    const Math::LineSegment2D& fixed = *shape.GetLineSegment();
    LNS_C& record = results_.NextLineSegment();
    ContactRecorder recorder(record, collisionThickness_);
    const std::size_t nSegments = currentFrame_->lineSegments.size();
    const std::size_t nCircles = currentFrame_->circles.size();
    for (std::int32_t c = 1; c <= interpolationSteps_; ++c) {
        const SubStep s(*this, c);
        testPosition_ = GetPositionAtFraction(s.t1);
        for (std::size_t i = 0; i < nSegments; ++i) {
            const Math::LineSegment2D start = c == 1 ? oldLineSegments_[i] : LineSegmentAtFraction(i, s.t0);
            testLineSegments_[i] = LineSegmentAtFraction(i, s.t1);
            recorder.SetOwnShape(false, currentFrame_->lineSegments[i]->userId);
            // The two extra points are the segment's ends at fraction 1, used to measure
            // penetration at the end of the frame. As with circles, segments start from
            // oldLineSegments_ on the first substep.
            SweepSegmentAgainstSegment(s, start, testLineSegments_[i],
                                       GetPointAtFraction(localLineSegments_[i]->GetPointA(), 1.0f),
                                       GetPointAtFraction(localLineSegments_[i]->GetPointB(), 1.0f), fixed, recorder);
        }
        for (std::size_t i = 0; i < nCircles; ++i) {
            const Math::Circle2D start = c == 1 ? oldCircles_[i] : CircleAtFraction(i, s.t0);
            testCircles_[i] = CircleAtFraction(i, s.t1);
            recorder.SetOwnShape(true, currentFrame_->circles[i]->userId);
            SweepCircleAgainstSegment(s, start, testCircles_[i],
                                      GetPointAtFraction(localCircles_[i]->GetCenter(), 1.0f), fixed, recorder);
        }
        if (recorder.found) {
            FinishStaticRecord(record, shape, kStaticLineSegmentBase, layer,
                               (static_cast<float>(c - 1) + recorder.best) * s.dt, false);
            return;
        }
    }
}

// Every point takes the fixed segment's left normal, whichever side the own shape lies on. A
// crossing adds one point and a collinear overlap adds its two ends. The record is committed only
// if a usable point went in.
void DynamicObject::TouchStaticLineSegment(const StaticCollisionLineSegment& shape, const std::uint8_t& layer) {
    if (!currentFrame_ || !shape.GetLineSegment()) return;
    const Math::LineSegment2D& fixed = *shape.GetLineSegment();
    const Math::Vector2D normal = LeftNormal(NormalizeOrKeep(fixed.GetPointB() - fixed.GetPointA()));
    LNS_C& record = results_.NextLineSegment();
    ContactRecorder recorder(record, collisionThickness_);
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i) {
        recorder.SetOwnShape(false, currentFrame_->lineSegments[i]->userId);
        Math::Point2D point;
        Math::LineSegment2D overlap;
        const int code = oldLineSegments_[i].ClassifyToLineSegment(fixed, point, overlap);
        if (code == Math::kCrossing) recorder.Append(point, normal);
        if (code == Math::kCollinearOverlap) recorder.AppendTwo(overlap.GetPointA(), overlap.GetPointB(), normal);
    }
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i) {
        recorder.SetOwnShape(true, currentFrame_->circles[i]->userId);
        Math::Point2D first, second;
        const int code = oldCircles_[i].ClassifyToLineSegment(fixed, first, second);
        if (code == Math::kTouching || code == Math::kOnePoint) recorder.Append(first, normal);
        if (code == Math::kTwoPoints) recorder.AppendTwo(first, second, normal);
    }
    FinishStaticRecord(record, shape, kStaticLineSegmentBase, layer, 0.0f, false);
}

// Points found against own segments take the perpendicular (u.y, -u.x) of that segment. Points
// found against own circles take the unit vector from the fixed centre to the own centre. Two
// crossing points add both, a touch adds one, and time 0 puts the pose at the start of the frame.
void DynamicObject::TouchStaticCircle(const StaticCollisionCircle& shape, const std::uint8_t& layer) {
    if (!currentFrame_ || !shape.GetCircle()) return;
    const Math::Circle2D& fixed = *shape.GetCircle();
    CIR_C& record = results_.NextCircle();
    ContactRecorder recorder(record, collisionThickness_);
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i) {
        recorder.SetOwnShape(false, currentFrame_->lineSegments[i]->userId);
        const Math::LineSegment2D& own = oldLineSegments_[i];
        const Math::Vector2D u = NormalizeOrKeep(own.GetPointB() - own.GetPointA());
        const Math::Vector2D normal(u.y, -u.x);
        Math::Point2D first, second;
        const int code = own.ClassifyToCircle(fixed, first, second);
        if (code == Math::kTouching || code == Math::kOnePoint) recorder.Append(first, normal);
        if (code == Math::kTwoPoints) recorder.AppendTwo(first, second, normal);
    }
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i) {
        recorder.SetOwnShape(true, currentFrame_->circles[i]->userId);
        const Math::Circle2D& own = oldCircles_[i];
        const Math::Vector2D normal = NormalizeOrKeep(own.GetCenter() - fixed.GetCenter());
        Math::Point2D first, second;
        const int code = own.ClassifyToCircle(fixed, first, second);
        if (code == Math::kTwoPoints) recorder.AppendTwo(first, second, normal);
        if (code == Math::kTouchingOutside || code == Math::kTouchingInside) recorder.Append(first, normal);
    }
    FinishStaticRecord(record, shape, kStaticCircleBase, layer, 0.0f, true);
}

}  // namespace Collision2D
