// The swept tests of a dynamic object against another dynamic object of its
// layer, when both or one of them moved. The geometry is that of the tests against static shapes (the other
// object's shape held still for the moment); what differs is where contacts
// go: each contact is its own sub-record of the objects' current
// dynamic-geometry records, and each object's contact is mirrored into the
// other's record.

#include "Collision_DynamicObject.h"
#include "Collision_SweptTests.h"

namespace Collision2D {

using Math::Point2D;
using Math::Vector2D;

namespace {

DGEO_C& CurrentGeometry(DynamicObject& object) {
    CollisionResults& results = object.GetResults();
    return results.dynamicGeometries[static_cast<std::size_t>(results.currentDynamicGeometriesNumber)];
}

// One object's part in one call of a pair test: the sub-list its contacts go
// to (named after the other object's shape kind), its running values, and
// the sub-record rules.
//
// A sub-record counts only once the list is advanced past it, and the list is
// advanced only for a sub-record this call wrote. The spare records past the
// counts still hold whatever an earlier step left there, so a contact found
// later than the sub-step's best fraction (nothing written) must leave the
// counts alone, and the first contact of a call at exactly the best fraction
// goes into the spare record at the count rather than after it.
class PairSide final : public ContactSink {
public:
    PairSide(DynamicObject& object, float& best, bool& found, bool listIsCircles, bool ownIsCircle)
        : dmax(object.GetCollisionThickness()),
          best_(best),
          found_(found),
          geometry_(CurrentGeometry(object)),
          listIsCircles_(listIsCircles),
          ownIsCircle_(ownIsCircle) {}

    // The user ids of the two shapes of the pair under test.
    void SetShapes(std::int32_t own, std::int32_t other) {
        ownUserId_ = own;
        otherUserId_ = other;
    }

    void Timed(float f, const Point2D& p, const Vector2D& n, float penetration) override {
        if (!IsUsableContact(p, n, penetration)) return;
        found_ = true;
        if (!(f <= best_)) return;
        Place(f < best_, f);
        Write(1, &p, n, penetration);
    }
    void TimedPair(float f, const Point2D& p1, const Point2D& p2, const Vector2D& n, float penetration) override {
        if (!IsUsableContact(p1, n, penetration) || !IsUsableContact(p2, n, penetration)) return;
        found_ = true;
        if (!(f <= best_)) return;
        Place(f < best_, f);
        const Point2D points[2] = {p1, p2};
        Write(2, points, n, penetration);
    }
    void Start(float z, const Point2D& p, const Vector2D& n, float penetration) override {
        if (z < dmax) StartAtMost(z, p, n, penetration);
    }
    void StartAtMost(float z, const Point2D& p, const Vector2D& n, float penetration) override {
        if (!(z <= dmax) || !IsUsableContact(p, n, penetration)) return;
        dmax = z;
        found_ = true;
        Place(best_ > 0.0f, 0.0f);
        Write(1, &p, n, penetration);
    }
    void Tangent(const Point2D& p, const Vector2D& n, float penetration) override {
        if (!IsUsableContact(p, n, penetration)) return;
        found_ = true;
        if (best_ < 1.0f) return;
        Place(best_ > 1.0f, 1.0f);
        Write(1, &p, n, penetration);
    }
    void Sliding(const Point2D& p, const Vector2D& n, float penetration) override {
        if (!IsUsableContact(p, n, penetration)) return;
        found_ = true;
        Place(best_ > 1.0f, 1.0f);
        Write(1, &p, n, penetration);
    }
    void MarkFound() override { found_ = true; }
    void Approach() override { approached = true; }
    float DepthLimit() const override { return dmax; }

    bool Found() const { return found_; }
    void SetFound() { found_ = true; }
    void SetBest(float f) { best_ = f; }

    // Counts the sub-record at the count of this side's list.
    void Advance() {
        if (listIsCircles_)
            geometry_.CommitCircle();
        else
            geometry_.CommitLineSegment();
    }

    // Copies the current sub-record into `to`'s list at its count (that list
    // is named after this side's shape kind): the same points, the normals
    // negated, the user ids exchanged. `to` then holds a sub-record of this
    // call.
    void MirrorInto(PairSide& to) {
        const ShapeContact& source = Current();
        ShapeContact& target = to.Current();
        const std::int32_t points = source.numberOfIntersectedPoints < 0   ? 0
                                    : source.numberOfIntersectedPoints > 4 ? 4
                                                                           : source.numberOfIntersectedPoints;
        target.numberOfIntersectedPoints = points;
        for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
            target.contactPoint[i] = source.contactPoint[i];
            target.normal[i] = -source.normal[i];
        }
        target.penetrationDistance = source.penetrationDistance;
        target.userId =
            static_cast<std::uint32_t>(ownIsCircle_ ? source.myCircleUserId[0] : source.myLineSegmentUserId[0]);
        (listIsCircles_ ? target.myCircleUserId : target.myLineSegmentUserId)[0] =
            static_cast<std::int32_t>(source.userId);
        to.written = true;
    }

    // Writes one sub-record of `count` points with one normal at the count
    // (a resting contact: no rules apply).
    void Write(std::int32_t count, const Point2D* points, const Vector2D& n, float penetration) {
        ShapeContact& r = Current();
        r.numberOfIntersectedPoints = count;
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            r.contactPoint[i] = points[i];
            r.normal[i] = n;
        }
        r.penetrationDistance = penetration;
        r.userId = static_cast<std::uint32_t>(otherUserId_);
        (ownIsCircle_ ? r.myCircleUserId : r.myLineSegmentUserId)[0] = ownUserId_;
        written = true;
    }

    float dmax;
    bool approached = false;
    bool written = false;  // this call wrote a sub-record of this side

private:
    std::int32_t& Count() {
        return listIsCircles_ ? geometry_.currentCirclesNumber : geometry_.currentLineSegmentsNumber;
    }

    ShapeContact& Current() {
        std::int32_t& count = Count();
        if (count < 0) count = 0;
        const std::size_t at = static_cast<std::size_t>(count);
        if (listIsCircles_) {
            if (geometry_.circles.size() <= at) geometry_.circles.resize(at + 1);
            return geometry_.circles[at];
        }
        if (geometry_.lineSegments.size() <= at) geometry_.lineSegments.resize(at + 1);
        return geometry_.lineSegments[at];
    }

    // Before a write: an earlier fraction (`restart`) becomes the best and
    // empties both sub-lists; the same fraction adds a sub-record after this
    // call's last one, or takes the spare at the count when this call has
    // written none yet.
    void Place(bool restart, float f) {
        if (restart) {
            best_ = f;
            geometry_.currentLineSegmentsNumber = 0;
            geometry_.currentCirclesNumber = 0;
        } else if (written) {
            Advance();
        }
    }

    float& best_;
    bool& found_;
    DGEO_C& geometry_;
    bool listIsCircles_;
    bool ownIsCircle_;
    std::int32_t ownUserId_ = 0;
    std::int32_t otherUserId_ = 0;
};

// The finish of a both-moving call. Each object with a sub-record of this
// call gets its list advanced once; an object that touched nothing itself
// gets a copy of the other's contact, with its found flag and best fraction 1
// when it never moved toward the other in this call, and without them when it
// did.
void FinishBothMoving(PairSide& a, PairSide& b) {
    if (a.Found() && a.written && !b.approached && !b.Found()) {
        b.SetBest(1.0f);
        b.SetFound();
        a.MirrorInto(b);
    }
    if (b.Found() && b.written && !a.approached && !a.Found()) {
        a.SetBest(1.0f);
        a.SetFound();
        b.MirrorInto(a);
    }
    if (b.Found() && b.written) {
        if (!a.Found()) {
            b.MirrorInto(a);
            a.Advance();
        }
        b.Advance();
    }
    if (a.Found() && a.written) {
        if (!b.Found()) {
            a.MirrorInto(b);
            b.Advance();
        }
        a.Advance();
    }
}

bool FinishOneMoving(PairSide& a, PairSide& b) {
    if (a.Found() && a.written) {
        a.MirrorInto(b);
        b.Advance();
        a.Advance();
    }
    return a.Found();
}

}  // namespace

// ---- both moved

Box DynamicObject::PlaceMovingSegments(const SubStep& s, float depthLimit) {
    const std::size_t n = currentFrame_->lineSegments.size();
    if (movingSegments_.size() < n) movingSegments_.resize(n);
    const Pose atStart = PoseAtFraction(s.t0), atEnd = PoseAtFraction(s.t1), endOfStep = PoseAtFraction(1.0f);
    Box reaches;
    for (std::size_t i = 0; i < n; ++i) {
        const Math::LineSegment2D& local = *localLineSegments_[i];
        testLineSegments_[i] = Place(local, atEnd);
        MovingSegment& m = movingSegments_[i];
        m.Set(s.c == 1 ? oldLineSegments_[i] : Place(local, atStart), testLineSegments_[i],
              Place(local.GetPointA(), endOfStep), Place(local.GetPointB(), endOfStep), depthLimit);
        if (i == 0)
            reaches = m.reach;
        else
            reaches.Unite(m.reach);
    }
    return reaches;
}

void DynamicObject::PlaceFixedSegments(const SubStep& from, bool atStart, float depthLimit, Box& boxes,
                                       Box& reaches) {
    const std::size_t n = currentFrame_->lineSegments.size();
    if (fixedSegments_.size() < n) fixedSegments_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        FixedSegment& f = fixedSegments_[i];
        f.Set(from, atStart ? movingSegments_[i].start : movingSegments_[i].end, depthLimit);
        if (i == 0) {
            boxes = f.box;
            reaches = f.reach;
        } else {
            boxes.Unite(f.box);
            reaches.Unite(f.reach);
        }
    }
}

namespace {
// The union of the moving segments' start boxes.
Box StartBoxes(const PoolVector<MovingSegment>& segments, std::size_t n) {
    Box boxes = segments[0].startBox;
    for (std::size_t i = 1; i < n; ++i) boxes.Unite(segments[i].startBox);
    return boxes;
}
}  // namespace

void DynamicObject::SweepLineSegmentsBothMoving(DynamicObject& other, std::int32_t c, float& best, float& otherBest,
                                                std::int32_t steps, bool& found, bool& otherFound) {
    if (!currentFrame_ || !other.currentFrame_) return;
    DynamicObject& b = other;
    const SubStep sa(*this, c, steps), sb(b, c, steps);
    testPosition_ = GetPointAtFraction({0, 0}, sa.t1);
    b.testPosition_ = b.GetPointAtFraction({0, 0}, sb.t1);
    PairSide sideA(*this, best, found, false, false);
    PairSide sideB(b, otherBest, otherFound, false, false);
    const std::size_t nA = currentFrame_->lineSegments.size();
    const std::size_t nB = b.currentFrame_->lineSegments.size();
    // Both objects' poses in this sub-step are worked out once for every pair
    // of segments: A moves against B held at its start shape, B against A
    // held at its end shape. A pair out of each other's reach can report
    // nothing but an approach, and is not tested; the approaches are worked
    // out below, where they matter.
    std::size_t pairsB = 0;  // B moves in the pairs before A first finds a contact
    Box boxesB, reachesB, movingReachesB, startBoxesB;
    if (nA > 0) PlaceMovingSegments(sa, sideA.DepthLimit());
    if (nA > 0 && nB > 0) {
        movingReachesB = b.PlaceMovingSegments(sb, sideB.DepthLimit());
        startBoxesB = StartBoxes(b.movingSegments_, nB);
        b.PlaceFixedSegments(sa, true, sideA.DepthLimit(), boxesB, reachesB);
        Box boxesA, reachesA;
        PlaceFixedSegments(sb, false, sideB.DepthLimit(), boxesA, reachesA);
    }
    for (std::size_t i = 0; i < nA && nB > 0; ++i) {
        const MovingSegment& movingA = movingSegments_[i];
        const FixedSegment& heldA = fixedSegments_[i];
        // A's segment against all of B, and all of B against it.
        const bool rowA = movingA.reach.Overlaps(boxesB) || reachesB.Overlaps(movingA.startBox);
        const bool rowB = movingReachesB.Overlaps(heldA.box) || heldA.reach.Overlaps(startBoxesB);
        if (!rowA && !rowB) {
            if (!sideA.Found()) pairsB += nB;
            continue;
        }
        for (std::size_t j = 0; j < nB; ++j) {
            if (rowA && SegmentSweepMayTouch(movingA, b.fixedSegments_[j])) {
                const std::int32_t idA = currentFrame_->lineSegments[i]->userId;
                const std::int32_t idB = b.currentFrame_->lineSegments[j]->userId;
                sideA.SetShapes(idA, idB);
                sideB.SetShapes(idB, idA);
                SweepSegmentAgainstSegment(sa, movingA, b.fixedSegments_[j], sideA);
            }
            if (sideA.Found()) continue;
            ++pairsB;
            if (rowB && SegmentSweepMayTouch(b.movingSegments_[j], heldA)) {
                const std::int32_t idA = currentFrame_->lineSegments[i]->userId;
                const std::int32_t idB = b.currentFrame_->lineSegments[j]->userId;
                sideA.SetShapes(idA, idB);
                sideB.SetShapes(idB, idA);
                SweepSegmentAgainstSegment(sb, b.movingSegments_[j], heldA, sideB);
            }
        }
    }
    // An object's approach decides how the other's contact is copied to it;
    // it is needed only when the other found one and it found none.
    if (sideA.Found() && sideA.written && !sideB.Found() && !sideB.approached) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < nA && k < pairsB; ++i)
            for (std::size_t j = 0; j < nB && k < pairsB; ++j, ++k)
                if (SegmentSweepApproaches(b.movingSegments_[j], fixedSegments_[i])) sideB.Approach();
    }
    if (sideB.Found() && sideB.written && !sideA.Found() && !sideA.approached) {
        for (std::size_t i = 0; i < nA; ++i)
            for (std::size_t j = 0; j < nB; ++j)
                if (SegmentSweepApproaches(movingSegments_[i], b.fixedSegments_[j])) sideA.Approach();
    }
    FinishBothMoving(sideA, sideB);
}

void DynamicObject::SweepLineSegmentsAgainstCirclesBothMoving(DynamicObject& other, std::int32_t c, float& best,
                                                              float& otherBest, std::int32_t steps, bool& found,
                                                              bool& otherFound) {
    if (!currentFrame_ || !other.currentFrame_) return;
    DynamicObject& b = other;
    const SubStep sa(*this, c, steps), sb(b, c, steps);
    testPosition_ = GetPointAtFraction({0, 0}, sa.t1);
    b.testPosition_ = b.GetPointAtFraction({0, 0}, sb.t1);
    PairSide sideA(*this, best, found, true, false);
    PairSide sideB(b, otherBest, otherFound, false, true);
    const Pose atEndA = PoseAtFraction(sa.t1);
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i) {
        testLineSegments_[i] = Place(*localLineSegments_[i], atEndA);
        for (std::size_t j = 0; j < b.currentFrame_->circles.size(); ++j) {
            const Math::Circle2D startB = sb.c == 1 ? b.oldCircles_[j] : b.CircleAtFraction(j, sb.t0);
            b.testCircles_[j] = b.CircleAtFraction(j, sb.t1);
            const std::int32_t idA = currentFrame_->lineSegments[i]->userId;
            const std::int32_t idB = b.currentFrame_->circles[j]->userId;
            sideA.SetShapes(idA, idB);
            sideB.SetShapes(idB, idA);
            SweepSegmentAgainstCircle(sa, testLineSegments_[i], startB, sideA);
            if (sideA.Found()) continue;
            SweepCircleAgainstSegment(sb, startB, b.testCircles_[j],
                                      b.GetPointAtFraction(b.localCircles_[j]->GetCenter(), 1.0f),
                                      testLineSegments_[i], sideB);
        }
    }
    FinishBothMoving(sideA, sideB);
}

void DynamicObject::SweepCirclesBothMoving(DynamicObject& other, std::int32_t c, float& best, float& otherBest,
                                           std::int32_t steps, bool& found, bool& otherFound) {
    if (!currentFrame_ || !other.currentFrame_) return;
    DynamicObject& b = other;
    const SubStep sa(*this, c, steps), sb(b, c, steps);
    PairSide sideA(*this, best, found, true, true);
    PairSide sideB(b, otherBest, otherFound, true, true);
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i) {
        const Math::Circle2D startA = sa.c == 1 ? oldCircles_[i] : CircleAtFraction(i, sa.t0);
        testCircles_[i] = CircleAtFraction(i, sa.t1);
        // A's timed contacts measure their depth from A's circle at t0.
        const Point2D fromA = GetPointAtFraction(localCircles_[i]->GetCenter(), sa.t0);
        for (std::size_t j = 0; j < b.currentFrame_->circles.size(); ++j) {
            const Math::Circle2D startB = sb.c == 1 ? b.oldCircles_[j] : b.CircleAtFraction(j, sb.t0);
            b.testCircles_[j] = b.CircleAtFraction(j, sb.t1);
            const std::int32_t idA = currentFrame_->circles[i]->userId;
            const std::int32_t idB = b.currentFrame_->circles[j]->userId;
            sideA.SetShapes(idA, idB);
            sideB.SetShapes(idB, idA);
            SweepCircleAgainstCircle(sa, startA, testCircles_[i], oldCircles_[i].GetCenter(), fromA, startB, sideA);
            if (sideA.Found()) continue;
            SweepCircleAgainstCircle(sb, startB, b.testCircles_[j], b.oldCircles_[j].GetCenter(),
                                     b.testCircles_[j].GetCenter(), testCircles_[i], sideB);
        }
    }
    FinishBothMoving(sideA, sideB);
}

// ---- only this object moved

bool DynamicObject::SweepLineSegmentsOneMoving(DynamicObject& other, std::int32_t c, float& best) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    const SubStep s(*this, c);
    testPosition_ = GetPointAtFraction({0, 0}, s.t1);
    bool found = false, otherFound = false;
    float otherBest = 2.0f;
    PairSide sideA(*this, best, found, false, false);
    PairSide sideB(other, otherBest, otherFound, false, false);
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i) {
        const Math::LineSegment2D start = s.c == 1 ? oldLineSegments_[i] : LineSegmentAtFraction(i, s.t0);
        testLineSegments_[i] = LineSegmentAtFraction(i, s.t1);
        const Point2D endOfStepA = GetPointAtFraction(localLineSegments_[i]->GetPointA(), 1.0f);
        const Point2D endOfStepB = GetPointAtFraction(localLineSegments_[i]->GetPointB(), 1.0f);
        for (std::size_t j = 0; j < other.currentFrame_->lineSegments.size(); ++j) {
            sideA.SetShapes(currentFrame_->lineSegments[i]->userId, other.currentFrame_->lineSegments[j]->userId);
            SweepSegmentAgainstSegment(s, start, testLineSegments_[i], endOfStepA, endOfStepB,
                                       other.oldLineSegments_[j], sideA);
        }
    }
    return FinishOneMoving(sideA, sideB);
}

bool DynamicObject::SweepLineSegmentsAgainstCirclesOneMoving(DynamicObject& other, std::int32_t c, float& best) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    const SubStep s(*this, c);
    testPosition_ = GetPointAtFraction({0, 0}, s.t1);
    bool found = false, otherFound = false;
    float otherBest = 2.0f;
    PairSide sideA(*this, best, found, true, false);
    PairSide sideB(other, otherBest, otherFound, false, true);
    for (std::size_t i = 0; i < currentFrame_->lineSegments.size(); ++i) {
        testLineSegments_[i] = LineSegmentAtFraction(i, s.t1);
        for (std::size_t j = 0; j < other.currentFrame_->circles.size(); ++j) {
            sideA.SetShapes(currentFrame_->lineSegments[i]->userId, other.currentFrame_->circles[j]->userId);
            SweepSegmentAgainstCircle(s, testLineSegments_[i], other.oldCircles_[j], sideA);
        }
    }
    return FinishOneMoving(sideA, sideB);
}

bool DynamicObject::SweepCirclesAgainstLineSegmentsOneMoving(DynamicObject& other, std::int32_t c, float& best) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    const SubStep s(*this, c);
    bool found = false, otherFound = false;
    float otherBest = 2.0f;
    PairSide sideA(*this, best, found, false, true);
    PairSide sideB(other, otherBest, otherFound, true, false);
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i) {
        const Math::Circle2D start = s.c == 1 ? oldCircles_[i] : CircleAtFraction(i, s.t0);
        testCircles_[i] = CircleAtFraction(i, s.t1);
        const Point2D endCentre = GetPointAtFraction(localCircles_[i]->GetCenter(), 1.0f);
        for (std::size_t j = 0; j < other.currentFrame_->lineSegments.size(); ++j) {
            sideA.SetShapes(currentFrame_->circles[i]->userId, other.currentFrame_->lineSegments[j]->userId);
            SweepCircleAgainstSegment(s, start, testCircles_[i], endCentre, other.oldLineSegments_[j], sideA);
        }
    }
    return FinishOneMoving(sideA, sideB);
}

bool DynamicObject::SweepCirclesOneMoving(DynamicObject& other, std::int32_t c, float& best) {
    if (!currentFrame_ || !other.currentFrame_) return false;
    const SubStep s(*this, c);
    bool found = false, otherFound = false;
    float otherBest = 2.0f;
    PairSide sideA(*this, best, found, true, true);
    PairSide sideB(other, otherBest, otherFound, true, true);
    for (std::size_t i = 0; i < currentFrame_->circles.size(); ++i) {
        const Math::Circle2D start = s.c == 1 ? oldCircles_[i] : CircleAtFraction(i, s.t0);
        testCircles_[i] = CircleAtFraction(i, s.t1);
        const Point2D endCentre = GetPointAtFraction(localCircles_[i]->GetCenter(), 1.0f);
        for (std::size_t j = 0; j < other.currentFrame_->circles.size(); ++j) {
            sideA.SetShapes(currentFrame_->circles[i]->userId, other.currentFrame_->circles[j]->userId);
            SweepCircleAgainstCircle(s, start, testCircles_[i], oldCircles_[i].GetCenter(), endCentre,
                                     other.oldCircles_[j], sideA);
        }
    }
    return FinishOneMoving(sideA, sideB);
}

}  // namespace Collision2D
