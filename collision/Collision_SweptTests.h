#pragma once
// The geometric sub-tests of the swept and resting contact tests, written
// once as kernels over a contact recorder and the mover's pose operations, so
// that the tests against static shapes and the pair tests between dynamic
// objects share them.
//
// Notation: in sub-step c of `steps`, t0 = (c - 1) dt and t1 = c dt. Vectors
// measured from the mover's pivot are moved by its pose operations: back(q,
// s) = R(-da s) q - dP s, fwd(q, s) = R(da s) q + dP s.

#include <cstdint>
#include <limits>

#include "Collision_Results.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Matrix3.h"
#include "Math_Point2D.h"

namespace Collision2D {

class DynamicObject;

// Distances of at most this much decide ties between contact candidates, and
// shorter vectors count as zero (they are left as they are by normalising).
inline constexpr float kContactTolerance = 0.0005f;
// A candidate distance that stands for "none": farther than any real
// distance, so that no travel, however long, reaches it.
inline constexpr float kNoCandidate = std::numeric_limits<float>::infinity();

// The normalised vector, or the vector itself when shorter than the
// tolerance.
Math::Vector2D NormalizeOrKeep(const Math::Vector2D& v);
inline Math::Vector2D LeftNormal(const Math::Vector2D& u) { return {-u.y, u.x}; }
inline float Dot(const Math::Vector2D& a, const Math::Vector2D& b) { return a.x * b.x + a.y * b.y; }

// A contact a record may hold: finite point and penetration, and a finite
// normal that is not zero. Sinks drop any other contact as though it had not
// been found, so that no record carries one.
bool IsUsableContact(const Math::Point2D& p, const Math::Vector2D& n, float penetration);

// One sub-step of a mover's step.
struct SubStep {
    const DynamicObject* mover = nullptr;
    std::int32_t c = 1;      // 1..steps
    std::int32_t steps = 1;
    float dt = 1.0f;
    float t0 = 0.0f;
    float t1 = 1.0f;
    Math::Point2D r0;  // the mover's pivot at t0 and t1
    Math::Point2D r1;
    // back(., dt), worked out once: its rotation and its move.
    Math::Matrix3 backRotation;
    Math::Vector2D backMove;

    // Sub-step `subStep` of the mover's own interpolation steps.
    SubStep(const DynamicObject& object, std::int32_t subStep);
    // Sub-step `subStep` of `stepCount` (pair tests use the larger count of
    // the two objects).
    SubStep(const DynamicObject& object, std::int32_t subStep, std::int32_t stepCount);

    // m = back(X - r1, dt) - (X - r1): how far X seems to travel back over
    // the sub-step, relative to the mover.
    Math::Vector2D Travel(const Math::Point2D& x) const;
    // X's start point, r1 + back(X - r1, dt).
    Math::Point2D StartPoint(const Math::Point2D& x) const;
    // A point of the mover at t1 carried to the end of the step.
    Math::Point2D CarryToEnd(const Math::Point2D& x) const;
    // A point of the mover's start shape (at t0) carried to the end of the
    // step, and by one sub-step.
    Math::Point2D CarryStartToEnd(const Math::Point2D& q) const;
    Math::Point2D CarryStartOneStep(const Math::Point2D& q) const;
};

// Where a sub-test reports what it finds. The sub-test decides the geometry;
// the sink applies the recording rules (which contacts are kept, where their
// points go) and holds the running values of the test: the found flag, the
// earliest fraction and the depth limit.
class ContactSink {
public:
    virtual ~ContactSink() = default;

    // Contact at fraction f of the sub-step.
    virtual void Timed(float f, const Math::Point2D& p, const Math::Vector2D& n, float penetration) = 0;
    // The shapes already touch at t0 with depth z: kept when z < the limit.
    virtual void Start(float z, const Math::Point2D& p, const Math::Vector2D& n, float penetration) = 0;
    // The same, kept when z <= the limit.
    virtual void StartAtMost(float z, const Math::Point2D& p, const Math::Vector2D& n, float penetration) = 0;
    // Contact at fraction 1.
    virtual void Tangent(const Math::Point2D& p, const Math::Vector2D& n, float penetration) = 0;
    // Contact while sliding along: never discarded by an earlier fraction.
    virtual void Sliding(const Math::Point2D& p, const Math::Vector2D& n, float penetration) = 0;
    // Two points at fraction f.
    virtual void TimedPair(float f, const Math::Point2D& p1, const Math::Point2D& p2, const Math::Vector2D& n,
                           float penetration) = 0;
    // A contact was found, whether or not it is kept.
    virtual void MarkFound() = 0;
    // The mover passed a direction test (it moves toward the other shape).
    virtual void Approach() {}
    virtual float DepthLimit() const = 0;
};

// Fills one shape-contact record under the recording rules of the tests
// against static shapes. Every point written also writes the user id of the
// mover's own shape into the array the current sub-test names.
class ContactRecorder final : public ContactSink {
public:
    ContactRecorder(ShapeContact& record, float depthLimit) : dmax(depthLimit), record_(record) {}

    // The mover's shape taking part: its user id goes to myCircleUserId or
    // myLineSegmentUserId.
    void SetOwnShape(bool circle, std::int32_t userId) {
        ownCircle_ = circle;
        ownUserId_ = userId;
    }

    void Timed(float f, const Math::Point2D& p, const Math::Vector2D& n, float penetration) override;
    void Start(float z, const Math::Point2D& p, const Math::Vector2D& n, float penetration) override;
    void StartAtMost(float z, const Math::Point2D& p, const Math::Vector2D& n, float penetration) override;
    void Tangent(const Math::Point2D& p, const Math::Vector2D& n, float penetration) override;
    void Sliding(const Math::Point2D& p, const Math::Vector2D& n, float penetration) override;
    void TimedPair(float f, const Math::Point2D& p1, const Math::Point2D& p2, const Math::Vector2D& n,
                   float penetration) override;
    void MarkFound() override { found = true; }
    float DepthLimit() const override { return dmax; }

    // Resting tests: one or two more points, penetration 0.
    void Append(const Math::Point2D& p, const Math::Vector2D& n);
    void AppendTwo(const Math::Point2D& p1, const Math::Point2D& p2, const Math::Vector2D& n);

    std::int32_t Count() const { return record_.numberOfIntersectedPoints; }
    ShapeContact& Record() { return record_; }

    float best = 2.0f;
    bool found = false;
    float dmax;

private:
    void Put(std::int32_t slot, const Math::Point2D& p, const Math::Vector2D& n);
    void Step(std::int32_t added);  // n := min(n + added, 4)

    ShapeContact& record_;
    bool ownCircle_ = false;
    std::int32_t ownUserId_ = static_cast<std::int32_t>(NoUserId);
};

// ---- sub-tests against a fixed circle (centre K, radius R)

// A segment of the mover (its end shape A1B1) against a fixed circle.
void SweepSegmentAgainstCircle(const SubStep& s, const Math::LineSegment2D& end, const Math::Circle2D& circle,
                               ContactSink& sink);
// A circle of the mover (start and end shape) against a fixed circle; `oldCentre`
// is its centre at the start of the whole step, `endCentre` at its end.
void SweepCircleAgainstCircle(const SubStep& s, const Math::Circle2D& start, const Math::Circle2D& end,
                              const Math::Point2D& oldCentre, const Math::Point2D& endCentre,
                              const Math::Circle2D& circle, ContactSink& sink);

// ---- sub-tests against a fixed one-sided segment

// A segment of the mover against a fixed segment: `start` and `end` are its
// shapes at t0 and t1, `startEnd` and `endEnd` its end points at the end of
// the step (Ae, Be).
void SweepSegmentAgainstSegment(const SubStep& s, const Math::LineSegment2D& start, const Math::LineSegment2D& end,
                                const Math::Point2D& endOfStepA, const Math::Point2D& endOfStepB,
                                const Math::LineSegment2D& fixed, ContactSink& sink);

// The same test over values worked out once per sub-step, for the pair sweeps
// that test every segment of one object against every segment of another.

// An axis-aligned box.
struct Box {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The box of the squares of half-side `reach` about p and q, widened by
    // room for the rounding of the ray casts (in proportion to the values).
    void SetAround(const Math::Point2D& p, float reachP, const Math::Point2D& q, float reachQ);
    void Unite(const Box& b);
    // False only when the boxes are apart along an axis (true for values
    // that are not numbers).
    bool Overlaps(const Box& b) const {
        return !(maxX < b.minX || b.maxX < minX || maxY < b.minY || b.maxY < minY);
    }
};

// One end of a moving segment over a sub-step, or a fixed segment's end seen
// travelling relative to a mover: the travel, its length and direction.
struct EndTravel {
    Math::Vector2D travel;
    float length = 0;
    Math::Vector2D direction;
    void Set(const Math::Vector2D& v);
};

// A mover's segment in one sub-step, in world space.
struct MovingSegment {
    Math::LineSegment2D start, end;          // at t0 and t1
    Math::Point2D endOfStepA, endOfStepB;    // its ends at the end of the step
    Math::Vector2D normal;                   // left normal of the start shape
    EndTravel a, b;                          // start to end, per end
    Box startBox;  // both boxes with room for rounding
    Box reach;     // where its start ends can meet a fixed segment (see below)
    // `depthLimit` is the largest depth limit the sink may have.
    void Set(const Math::LineSegment2D& startShape, const Math::LineSegment2D& endShape, const Math::Point2D& endA,
             const Math::Point2D& endB, float depthLimit);
};

// A fixed segment in world space, its ends seen travelling relative to the
// mover of sub-step `s`.
struct FixedSegment {
    Math::LineSegment2D segment;
    Math::Vector2D direction, normal;
    EndTravel a, b;
    Box box;
    Box reach;  // where its ends can meet the mover's start shape
    void Set(const SubStep& s, const Math::LineSegment2D& fixed, float depthLimit);
};

void SweepSegmentAgainstSegment(const SubStep& s, const MovingSegment& moving, const FixedSegment& fixed,
                                ContactSink& sink);
// Whether the test could report anything but an approach (a conservative
// bound). A moving end meets the fixed segment along its travel, slides along
// it or rests within the depth limit of it; a fixed end meets the start shape
// along its relative travel or rests within the depth limit of it. So nothing
// is found unless the fixed segment lies within the moving ends' reach or the
// start shape within the fixed ends' reach.
inline bool SegmentSweepMayTouch(const MovingSegment& moving, const FixedSegment& fixed) {
    return moving.reach.Overlaps(fixed.box) || fixed.reach.Overlaps(moving.startBox);
}
// Whether the test would report an approach. It is the same whether or not
// it finds anything: an end that meets the other segment has approached it.
bool SegmentSweepApproaches(const MovingSegment& moving, const FixedSegment& fixed);
// A circle of the mover against a fixed segment; `endCentre` is its centre at
// the end of the step.
void SweepCircleAgainstSegment(const SubStep& s, const Math::Circle2D& start, const Math::Circle2D& end,
                               const Math::Point2D& endCentre, const Math::LineSegment2D& fixed,
                               ContactSink& sink);

}  // namespace Collision2D
