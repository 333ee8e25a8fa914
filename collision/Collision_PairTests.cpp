// Tests between two dynamic objects of one layer.

#include "Collision_DynamicObject.h"
#include "Collision_SweptTests.h"

namespace Collision2D {

namespace {

// The shape that owns the sub-record being written: whether it is a circle, and its user id, which
// Write stores in slot 0 of the matching my...UserId array.
struct OwnShape {
    bool circle;
    std::int32_t userId;
};

// The sub-record at the count of `owner`'s current dynamic-geometry list
// named after the other object's shape kind.
ShapeContact& SubRecord(DGEO_C& record, bool otherIsCircle) {
    if (otherIsCircle) return record.circles[static_cast<std::size_t>(record.currentCirclesNumber)];
    return record.lineSegments[static_cast<std::size_t>(record.currentLineSegmentsNumber)];
}

// Commits the sub-record SubRecord returned. The count of the same list moves on by one, and the
// list grows once it reaches its buffer size, so a spare record is again at the count.
void Advance(DGEO_C& record, bool otherIsCircle) {
    if (otherIsCircle)
        record.CommitCircle();
    else
        record.CommitLineSegment();
}

// Fills the slots up to count, each with its point and the one shared normal. Slots past count
// keep older values, and numberOfIntersectedPoints tells readers how many are valid. Penetration
// is written as zero.
void Write(ShapeContact& r, std::int32_t count, const Math::Point2D* points, const Math::Vector2D& normal,
           OwnShape own, std::int32_t otherUserId) {
    r.numberOfIntersectedPoints = count;
    for (std::int32_t i = 0; i < count; ++i) {
        r.contactPoint[i] = points[i];
        r.normal[i] = normal;
    }
    r.penetrationDistance = 0.0f;
    // userId names the other shape. A circle with id 7 writes myCircleUserId[0] = 7 and leaves
    // myLineSegmentUserId as it was.
    r.userId = static_cast<std::uint32_t>(otherUserId);
    (own.circle ? r.myCircleUserId : r.myLineSegmentUserId)[0] = own.userId;
}

// Both objects' sub-records for one meeting pair of shapes; false (nothing
// written) for a meeting without a usable normal, such as two concentric
// circles.
bool RecordMeeting(DynamicObject& a, OwnShape aShape, DynamicObject& b, OwnShape bShape, std::int32_t count,
                   const Math::Point2D* points, const Math::Vector2D& normal) {
    // All points are checked before either record is touched, so a rejected meeting changes
    // neither object's counts.
    for (std::int32_t i = 0; i < count; ++i)
        if (!IsUsableContact(points[i], normal, 0.0f)) return false;
    // Both sub-records go into the dynamic-geometry record at each object's current count. That
    // count is not advanced here, so the meetings of one step add to the same record.
    DGEO_C& ra = a.GetResults().NextDynamicGeometry();
    DGEO_C& rb = b.GetResults().NextDynamicGeometry();
    Write(SubRecord(ra, bShape.circle), count, points, normal, aShape, bShape.userId);
    // b gets the negated normal, so the two records point opposite ways, for example (0,1) for a
    // and (0,-1) for b.
    Write(SubRecord(rb, aShape.circle), count, points, -normal, bShape, aShape.userId);
    // The commits come after both writes because SubRecord indexes by the count that Advance
    // moves.
    Advance(ra, bShape.circle);
    Advance(rb, aShape.circle);
    return true;
}

}  // namespace

// Returns true when at least one pair was recorded. The geometry tested comes from the old arrays
// at the same index, while user ids come from the current frame. Because the loop runs over the
// current frame's list, each old array must hold at least as many entries.
bool DynamicObject::TouchLineSegments(DynamicObject& other, const std::uint8_t&) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    bool any = false;
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i)
        for (std::size_t j = 0; j < other.currentFrame_->lineSegments.size(); ++j) {
            const Math::LineSegment2D& theirs = other.oldLineSegments_[j];
            Math::Point2D points[2];
            Math::LineSegment2D overlap;
            std::int32_t count = 0;
            // A crossing gives one point in points[0]; a collinear overlap gives the two ends of
            // the shared stretch. Any other code gives count 0 and the pair is skipped.
            const int code = oldLineSegments_[i].ClassifyToLineSegment(theirs, points[0], overlap);
            if (code == Math::kCrossing) count = 1;
            if (code == Math::kCollinearOverlap) {
                points[0] = overlap.GetPointA();
                points[1] = overlap.GetPointB();
                count = 2;
            }
            if (!count) continue;
            // The normal for this object comes from the other segment's direction, not from its
            // own.
            const Math::Vector2D normal = LeftNormal(NormalizeOrKeep(theirs.GetPointB() - theirs.GetPointA()));
            // RecordMeeting stands before || so it runs for every meeting; written as any || ...,
            // evaluation would stop recording once any became true.
            any = RecordMeeting(*this, {false, currentFrame_->lineSegments[i]->userId}, other,
                          {false, other.currentFrame_->lineSegments[j]->userId}, count, points, normal) || any;
        }
    return any;
}

bool DynamicObject::TouchLineSegmentsAgainstCircles(DynamicObject& other, const std::uint8_t&) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    bool any = false;
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i)
        for (std::size_t j = 0; j < other.currentFrame_->circles.size(); ++j) {
            const Math::LineSegment2D& mine = oldLineSegments_[i];
            Math::Point2D points[2];
            const int code = mine.ClassifyToCircle(other.oldCircles_[j], points[0], points[1]);
            // Two crossings give two points, and a tangent or a single crossing gives one.
            const std::int32_t count =
                code == Math::kTwoPoints ? 2 : (code == Math::kTouching || code == Math::kOnePoint ? 1 : 0);
            if (!count) continue;
            const Math::Vector2D u = NormalizeOrKeep(mine.GetPointB() - mine.GetPointA());
            any = RecordMeeting(*this, {false, currentFrame_->lineSegments[i]->userId}, other,
                          {true, other.currentFrame_->circles[j]->userId}, count, points, {u.y, -u.x}) || any;
        }
    return any;
}

bool DynamicObject::TouchCirclesAgainstLineSegments(DynamicObject& other, const std::uint8_t&) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    bool any = false;
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i)
        for (std::size_t j = 0; j < other.currentFrame_->lineSegments.size(); ++j) {
            const Math::LineSegment2D& theirs = other.oldLineSegments_[j];
            Math::Point2D points[2];
            const int code = oldCircles_[i].ClassifyToLineSegment(theirs, points[0], points[1]);
            const std::int32_t count =
                code == Math::kTwoPoints ? 2 : (code == Math::kTouching || code == Math::kOnePoint ? 1 : 0);
            if (!count) continue;
            // The normal again comes from the segment, which here belongs to the other object.
            const Math::Vector2D normal = LeftNormal(NormalizeOrKeep(theirs.GetPointB() - theirs.GetPointA()));
            any = RecordMeeting(*this, {true, currentFrame_->circles[i]->userId}, other,
                          {false, other.currentFrame_->lineSegments[j]->userId}, count, points, normal) || any;
        }
    return any;
}

bool DynamicObject::TouchCircles(DynamicObject& other, const std::uint8_t&) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    bool any = false;
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i)
        for (std::size_t j = 0; j < other.currentFrame_->circles.size(); ++j) {
            const Math::Circle2D& mine = oldCircles_[i];
            const Math::Circle2D& theirs = other.oldCircles_[j];
            Math::Point2D points[2];
            const int code = mine.ClassifyToCircle(theirs, points[0], points[1]);
            const std::int32_t count =
                code == Math::kTwoPoints ? 2
                                         : (code == Math::kTouchingOutside || code == Math::kTouchingInside ? 1 : 0);
            if (!count) continue;
            any = RecordMeeting(*this, {true, currentFrame_->circles[i]->userId}, other,
                          {true, other.currentFrame_->circles[j]->userId}, count, points,
                          NormalizeOrKeep(mine.GetCenter() - theirs.GetCenter())) || any;
        }
    return any;
}

}  // namespace Collision2D
