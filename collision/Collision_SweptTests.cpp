/*
 * Sweeps one moving shape against one fixed circle or segment over a single substep, and collects
 * the contacts in a recorder. SubStep fixes the substep's fractions and pivots, and it maps points
 * between the substep's start, its end and the end of the frame through the mover's pose. Each
 * sweep test finds the fraction of the substep at which the shapes meet, or how deep they already
 * overlap at its start, and reports it through a ContactSink. ContactRecorder keeps only the
 * earliest fraction. At that fraction it holds up to four points, each with a normal and the own
 * shape's user id, plus the penetration of the last point put.
 */
#include "Collision_SweptTests.h"

#include <cmath>

#include "Collision_DynamicObject.h"
#include "Math_Ray2D.h"

namespace Collision2D {

using Math::Point2D;
using Math::Vector2D;

namespace {

float Length(const Vector2D& v) { return v.Length(); }
float Distance(const Point2D& a, const Point2D& b) { return (a - b).Length(); }
Point2D Add(const Point2D& p, const Vector2D& v) { return {p.x + v.x, p.y + v.y}; }
Vector2D AsVector(const Point2D& p) { return {p.x, p.y}; }
Point2D AsPoint(const Vector2D& v) { return {v.x, v.y}; }
// Lengths under kContactTolerance count as zero, so a point that barely moves casts no ray.
bool IsZero(const Vector2D& v) { return Length(v) < kContactTolerance; }
float Max0(float v) { return v > 0.0f ? v : 0.0f; }

// The first point where a ray from `origin` along `direction` meets the
// circle; kNoContact for a zero direction (no ray to cast).
int CastAtCircle(const Point2D& origin, const Vector2D& direction, const Math::Circle2D& circle, Point2D& first) {
    if (IsZero(direction)) return Math::kNoContact;
    Point2D second;
    return Math::Ray2D(origin, direction).ClassifyToCircle(circle, first, second);
}

// A collinear overlap comes back as its own code, with the overlap span discarded; callers act on
// the code and the single point.
int CastAtSegment(const Point2D& origin, const Vector2D& direction, const Math::LineSegment2D& segment,
                  Point2D& point) {
    if (IsZero(direction)) return Math::kNoContact;
    Math::LineSegment2D overlap;
    return segment.ClassifyToRay(Math::Ray2D(origin, direction), point, overlap);
}

}  // namespace

// Normalizes a copy and leaves the argument as given.
Vector2D NormalizeOrKeep(const Vector2D& v) {
    Vector2D n = v;
    n.Normalize();
    return n;
}

// Every recorder entry checks this first: a contact is kept only when its point, normal and
// penetration are finite and its normal is not the zero vector.
bool IsUsableContact(const Point2D& p, const Vector2D& n, float penetration) {
    return IsFinite(p) && IsFinite(n) && IsFinite(penetration) && (n.x != 0.0f || n.y != 0.0f);
}

// ---- SubStep

SubStep::SubStep(const DynamicObject& object, std::int32_t subStep)
    : SubStep(object, subStep, object.GetInterpolationSteps()) {}

// A stepCount of zero or less is treated as one step. For example, stepCount 4 and subStep 3 give
// dt = 0.25, t0 = 0.5 and t1 = 0.75. The pivots r0 and r1 are the mover's pivots at those two
// fractions.
SubStep::SubStep(const DynamicObject& object, std::int32_t subStep, std::int32_t stepCount)
    : mover(&object), c(subStep) {
    steps = stepCount > 0 ? stepCount : 1;
    dt = 1.0f / static_cast<float>(steps);
    t0 = static_cast<float>(c - 1) * dt;
    t1 = static_cast<float>(c) * dt;
    r0 = object.GetPivotAtFraction(t0);
    r1 = object.GetPivotAtFraction(t1);
    // As the mover's back(q, dt) works them out.
    backRotation = Math::Matrix3::Rotation(-object.GetDeltaOrientation() * dt);
    backMove = -object.GetDeltaPosition() * dt;
}

namespace {
// R q + move, evaluated as the mover's pose operations do.
Vector2D Back(const SubStep& s, const Vector2D& q) {
    // Applies the upper-left 2x2 entries of the matrix as the turn, then adds backMove.
    const Math::Matrix3& r = s.backRotation;
    return {r.m[0] * q.x + r.m[1] * q.y + s.backMove.x, r.m[3] * q.x + r.m[4] * q.y + s.backMove.y};
}
}  // namespace

// The offset from x, taken as a point at the end of the substep, to where undoing one substep of
// the mover's turn about r1 and its move puts it. With no turn this is -GetDeltaPosition() * dt
// for any point. The tests use it as a path: backwards for own points, and as relative motion for
// fixed points.
Vector2D SubStep::Travel(const Point2D& x) const {
    const Vector2D q = x - r1;
    return Back(*this, q) - q;
}

Point2D SubStep::StartPoint(const Point2D& x) const { return Add(r1, Back(*this, x - r1)); }

// Carries a point at the substep's end through the rest of the frame, (steps - c) * dt; with 4
// steps and c = 3 that is 0.25. Penetrations are measured at the end of the frame this way.
Point2D SubStep::CarryToEnd(const Point2D& x) const {
    return Add(r1, AsVector(mover->AdvancePointByFraction(AsPoint(x - r1), static_cast<float>(steps - c) * dt)));
}

// Does the same from the substep's start about r0, covering (steps - c + 1) * dt, which is 0.5 in
// that example.
Point2D SubStep::CarryStartToEnd(const Point2D& q) const {
    return Add(r0, AsVector(mover->AdvancePointByFraction(AsPoint(q - r0), static_cast<float>(steps - c + 1) * dt)));
}

// Carries a point at the substep's start through this one substep only.
Point2D SubStep::CarryStartOneStep(const Point2D& q) const {
    return Add(r0, AsVector(mover->AdvancePointByFraction(AsPoint(q - r0), dt)));
}

// ---- ContactRecorder

void ContactRecorder::Put(std::int32_t slot, const Point2D& p, const Vector2D& n) {
    // Writes slot i of the point, normal and own-user-id arrays; ownCircle_ chooses between the
    // circle and segment id arrays.
    const std::size_t i = static_cast<std::size_t>(slot);
    record_.contactPoint[i] = p;
    record_.normal[i] = n;
    (ownCircle_ ? record_.myCircleUserId : record_.myLineSegmentUserId)[i] = ownUserId_;
}

// Raises the point count, capped at 4. For example, 3 + 2 gives 4, so the Put calls that follow
// overwrite the last slots.
void ContactRecorder::Step(std::int32_t added) {
    std::int32_t& n = record_.numberOfIntersectedPoints;
    n = n + added > 4 ? 4 : n + added;
}

// Keeps the earliest fraction: a smaller f restarts the list at one point, and an equal f appends
// one. A later f, or one that is not a number, still sets found but adds no point, so a record can
// be found with no points.
void ContactRecorder::Timed(float f, const Point2D& p, const Vector2D& n, float penetration) {
    if (!IsUsableContact(p, n, penetration)) return;
    found = true;
    if (!(f <= best)) return;
    if (f < best) {
        best = f;
        record_.numberOfIntersectedPoints = 1;
    } else {
        Step(1);
    }
    Put(record_.numberOfIntersectedPoints - 1, p, n);
    record_.penetrationDistance = penetration;
}

// Records an overlap already present at the start of the substep, at depth z. It needs z strictly
// below dmax, while StartAtMost also accepts an equal depth.
void ContactRecorder::Start(float z, const Point2D& p, const Vector2D& n, float penetration) {
    if (!(z < dmax) || !IsUsableContact(p, n, penetration)) return;
    StartAtMost(z, p, n, penetration);
}

// Lowers dmax to z and makes fraction 0 the best. A held later fraction is dropped for this single
// point, and a held 0 gets one more point. The count is raised to at least one so the Put slot is
// never negative.
void ContactRecorder::StartAtMost(float z, const Point2D& p, const Vector2D& n, float penetration) {
    if (!(z <= dmax) || !IsUsableContact(p, n, penetration)) return;
    dmax = z;
    found = true;
    if (best > 0.0f) {
        best = 0.0f;
        record_.numberOfIntersectedPoints = 1;
    } else if (best == 0.0f) {
        Step(1);
    }
    if (record_.numberOfIntersectedPoints < 1) record_.numberOfIntersectedPoints = 1;
    Put(record_.numberOfIntersectedPoints - 1, p, n);
    record_.penetrationDistance = penetration;
}

// Records a graze at fraction 1 of the substep. It is ignored once an earlier fraction is held,
// restarts the list when a later one is held, and appends at an equal 1.
void ContactRecorder::Tangent(const Point2D& p, const Vector2D& n, float penetration) {
    if (!IsUsableContact(p, n, penetration)) return;
    found = true;
    if (best < 1.0f) return;
    if (best > 1.0f) {
        best = 1.0f;
        record_.numberOfIntersectedPoints = 1;
    } else {
        Step(1);
    }
    Put(record_.numberOfIntersectedPoints - 1, p, n);
    record_.penetrationDistance = penetration;
}

// Like Tangent, but it does not check for an earlier fraction: when one is held, the point is
// appended to that list and best stays as it is.
void ContactRecorder::Sliding(const Point2D& p, const Vector2D& n, float penetration) {
    if (!IsUsableContact(p, n, penetration)) return;
    found = true;
    if (best > 1.0f) {
        best = 1.0f;
        record_.numberOfIntersectedPoints = 1;
    } else {
        Step(1);
    }
    Put(record_.numberOfIntersectedPoints - 1, p, n);
    record_.penetrationDistance = penetration;
}

// Records two points at one fraction; both must be usable or neither is put. A smaller f restarts
// the list with exactly these two points.
void ContactRecorder::TimedPair(float f, const Point2D& p1, const Point2D& p2, const Vector2D& n, float penetration) {
    if (!IsUsableContact(p1, n, penetration) || !IsUsableContact(p2, n, penetration)) return;
    found = true;
    if (!(f <= best)) return;
    if (f < best) {
        best = f;
        record_.numberOfIntersectedPoints = 2;
    } else {
        Step(2);
    }
    Put(record_.numberOfIntersectedPoints - 2, p1, n);
    Put(record_.numberOfIntersectedPoints - 1, p2, n);
    record_.penetrationDistance = penetration;
}

// Used by the touch tests: the point carries no fraction and zero penetration, and the 4-point cap
// still applies.
void ContactRecorder::Append(const Point2D& p, const Vector2D& n) {
    if (!IsUsableContact(p, n, 0.0f)) return;
    Step(1);
    Put(record_.numberOfIntersectedPoints - 1, p, n);
    record_.penetrationDistance = 0.0f;
}

void ContactRecorder::AppendTwo(const Point2D& p1, const Point2D& p2, const Vector2D& n) {
    if (!IsUsableContact(p1, n, 0.0f) || !IsUsableContact(p2, n, 0.0f)) return;
    Step(2);
    Put(record_.numberOfIntersectedPoints - 2, p1, n);
    Put(record_.numberOfIntersectedPoints - 1, p2, n);
    record_.penetrationDistance = 0.0f;
}

// ---- against a fixed circle

void SweepSegmentAgainstCircle(const SubStep& s, const Math::LineSegment2D& end, const Math::Circle2D& circle,
                               ContactSink& rec) {
    const Point2D& a1 = end.GetPointA();
    const Point2D& b1 = end.GetPointB();
    const Point2D& k = circle.GetCenter();
    const float radius = circle.GetRadius();
    // u and ns are the end segment's direction and its left normal. h becomes the foot of the
    // circle centre on the segment's line, at distance dK.
    const Vector2D u = NormalizeOrKeep(b1 - a1);
    const Vector2D ns = LeftNormal(u);
    Point2D h = a1;  // a degenerate segment has no line: its foot stays at A1
    const float dK = k.ProjectToLine(a1, u, h);

    // The line passes within the radius and the foot lies strictly between the ends, so the
    // segment's face meets the circle.
    if (radius > dK && Dot(a1 - h, b1 - h) < 0.0f) {
        // Face contact.
        const Vector2D m = s.Travel(h);
        const float travel = Length(m);
        const Vector2D mHat = NormalizeOrKeep(m);
        if (Dot(ns, mHat) > 0.0f) return;
        rec.Approach();
        Point2D p;
        // Casts from h back along its path; anything but a single hit ends the test.
        if (CastAtCircle(h, mHat, circle, p) != Math::kOnePoint) return;
        const float e = Distance(h, p);
        const Vector2D n = NormalizeOrKeep(p - k);
        // The penetration is how far h, carried to the end of the frame, lies past p along -n.
        const float penetration = Max0(Dot(p - s.CarryToEnd(h), n));
        // e is how far back the circle boundary lies, so the contact fraction is (travel - e) /
        // travel; for example, travel 2 and e 0.5 give 0.75. A back path shorter than e means h
        // was already inside at the start.
        if (travel >= e)
            rec.Timed((travel - e) / travel, p, n, penetration);
        else
            rec.Start(Max0(Dot(p - h, n)), p, n, penetration);
    } else if (radius > dK) {
        // End contact.
        float d[2] = {kNoCandidate, kNoCandidate};
        // For each end, d is the distance from its start position to where it meets the circle and
        // l is its travel length. kNoCandidate marks an end with no contact.
        float l[2] = {0.0f, 0.0f};
        Point2D px[2];
        const Point2D* ends[2] = {&a1, &b1};
        for (int i = 0; i < 2; ++i) {
            const Point2D& x = *ends[i];
            const int where = x.ClassifyToCircle(circle);
            // Only ends classed kInside or kCrossing against the circle are tested.
            if (where != Math::kInside && where != Math::kCrossing) continue;
            const Vector2D m = s.Travel(x);
            l[i] = Length(m);
            const Vector2D mHat = NormalizeOrKeep(m);
            if (Dot(ns, mHat) > 0.0f) continue;
            rec.Approach();
            if (where == Math::kInside) {
                Point2D p;
                if (CastAtCircle(x, mHat, circle, p) == Math::kOnePoint) {
                    // An inside end meets the boundary on its back path, so d is measured from its
                    // start position. A kCrossing end takes d = l, which gives fraction 1.
                    d[i] = Distance(s.StartPoint(x), p);
                    px[i] = p;
                }
            } else {
                d[i] = l[i];
                px[i] = x;
            }
        }
        // The end met sooner wins, and a tie goes to B.
        const int taken = d[1] <= d[0] ? 1 : 0;
        if (d[taken] == kNoCandidate) return;
        const Point2D& x = *ends[taken];
        const Vector2D n = NormalizeOrKeep(px[taken] - k);
        const float penetration = Max0(Dot(px[taken] - s.CarryToEnd(x), n));
        // The contact is timed at d / l when it lies within the travel; otherwise the end was
        // already in the circle at the start.
        if (l[taken] >= d[taken])
            rec.Timed(d[taken] / l[taken], px[taken], n, penetration);
        else
            rec.Start(Dot(px[taken] - x, n), px[taken], n, penetration);
    } else if (radius == dK && Dot(b1 - h, a1 - h) <= 0.0f) {
        // The line is exactly tangent with the foot on the segment, ends included; this graze is
        // recorded at fraction 1 through Tangent.
        const Vector2D mHat = NormalizeOrKeep(s.Travel(h));
        if (Dot(ns, mHat) > 0.0f) return;
        rec.Approach();
        const Vector2D n = NormalizeOrKeep(h - k);
        rec.Tangent(h, n, Max0(Dot(h - s.CarryToEnd(h), n)));
    }
}

// Only the start and end centres move the circle, and the radius comes from start. oldCentre and
// endCentre place the circle at the start and end of the frame for the penetration.
void SweepCircleAgainstCircle(const SubStep&, const Math::Circle2D& start, const Math::Circle2D& end,
                              const Point2D& oldCentre, const Point2D& endCentre, const Math::Circle2D& circle,
                              ContactSink& rec) {
    const Point2D& c0 = start.GetCenter();
    const Point2D& c1 = end.GetCenter();
    const Point2D& k = circle.GetCenter();
    const float r = start.GetRadius();
    const float radius = circle.GetRadius();
    const float sum = radius + r;
    const Vector2D o = k - c0;
    const Vector2D v = c1 - c0;
    const float travel = Length(v);
    const Vector2D vHat = NormalizeOrKeep(v);
    if (IsZero(v)) {
        // No travel, no path to project on: only an overlap already there.
        rec.Approach();
        // The overlap depth is sum - gap. The contact lies on the fixed circle's surface on the
        // side facing the mover.
        const float gap = Length(o);
        if (gap > sum) return;
        const Vector2D n = NormalizeOrKeep(c0 - k);
        const Point2D contact = Add(k, n * radius);
        rec.Start(sum - gap, contact, n, Max0(Dot(-n, Add(oldCentre, n * -r) - contact)));
        return;
    }
    // A fixed centre behind the direction of travel cannot be met.
    if (Dot(NormalizeOrKeep(o), vHat) < 0.0f) return;
    rec.Approach();
    Point2D t = c0;
    // t is the point on the path's line nearest k: along is the distance to t and p is the miss
    // distance.
    c0.ProjectToLine(k, LeftNormal(vHat), t);
    const float along = Distance(c0, t);
    const float p = Distance(k, t);
    if (p > sum) return;
    // w backs off from t to where the centres are sum apart. For example, sum 3, p 0 and along 5
    // give w = 3 and x = 2, so a travel of 4 meets at fraction 0.5.
    const float w = std::sqrt(sum * sum - p * p);
    const float x = along - w;
    const Point2D touching = Add(t, vHat * -w);
    const Vector2D n = NormalizeOrKeep(touching - k);
    const Point2D contact = Add(k, n * radius);
    // A negative x means the circles already overlap at the start of the substep; a touch beyond
    // the travel is not recorded.
    if (x < 0.0f)
        rec.Start(sum - Length(o), contact, n, Max0(Dot(-n, Add(oldCentre, n * -r) - contact)));
    else if (travel >= x)
        rec.Timed(x / travel, contact, n, Max0(Dot(-n, Add(endCentre, n * -r) - contact)));
}

// ---- against a fixed segment

namespace {

// crossed is set only for a hit within the travel; distance / travel then gives the hit's fraction
// of the substep.
struct EndEvent {
    bool crossed = false;
    Point2D point;        // where it meets the other segment
    float distance = 0;   // to that point
    float travel = 0;
};

// Distances that differ by no more than kContactTolerance count as equal.
bool Tie(float x, float y) { return std::fabs(x - y) <= kContactTolerance; }

}  // namespace

// Builds a box around p and q, each padded by its reach plus 0.001 plus 1e-4 of its coordinates'
// size. For example, p = (100, 0) with reach 2 gets 2 + 0.001 + 102 * 1e-4 = 2.0112.
void Box::SetAround(const Point2D& p, float reachP, const Point2D& q, float reachQ) {
    auto room = [](const Point2D& x, float reach) {
        return reach + 0.001f + (std::fabs(x.x) + std::fabs(x.y) + reach) * 1e-4f;
    };
    const float rp = room(p, reachP), rq = room(q, reachQ);
    minX = p.x - rp < q.x - rq ? p.x - rp : q.x - rq;
    maxX = p.x + rp > q.x + rq ? p.x + rp : q.x + rq;
    minY = p.y - rp < q.y - rq ? p.y - rp : q.y - rq;
    maxY = p.y + rp > q.y + rq ? p.y + rp : q.y + rq;
}

void Box::Unite(const Box& b) {
    if (b.minX < minX) minX = b.minX;
    if (b.maxX > maxX) maxX = b.maxX;
    if (b.minY < minY) minY = b.minY;
    if (b.maxY > maxY) maxY = b.maxY;
}

void EndTravel::Set(const Vector2D& v) {
    travel = v;
    length = Length(v);
    direction = NormalizeOrKeep(v);
}

namespace {
// Returns the larger of the travel and the depth limit; a negative limit counts as zero.
float Reach(float travel, float depthLimit) {
    const float depth = depthLimit > 0.0f ? depthLimit : 0.0f;
    return travel > depth ? travel : depth;
}
}  // namespace

// Stores the start shape's left normal, each end's travel from the start shape to the end shape, a
// box around the start ends, and a box around all each end can reach.
void MovingSegment::Set(const Math::LineSegment2D& startShape, const Math::LineSegment2D& endShape,
                        const Point2D& endA, const Point2D& endB, float depthLimit) {
    start = startShape;
    end = endShape;
    endOfStepA = endA;
    endOfStepB = endB;
    const Point2D& a0 = start.GetPointA();
    const Point2D& b0 = start.GetPointB();
    normal = LeftNormal(NormalizeOrKeep(b0 - a0));
    a.Set(end.GetPointA() - a0);
    b.Set(end.GetPointB() - b0);
    startBox.SetAround(a0, 0.0f, b0, 0.0f);
    reach.SetAround(a0, Reach(a.length, depthLimit), b0, Reach(b.length, depthLimit));
}

// The fixed ends take their travel from SubStep::Travel, and the boxes are padded the same way as
// MovingSegment's.
void FixedSegment::Set(const SubStep& s, const Math::LineSegment2D& fixed, float depthLimit) {
    segment = fixed;
    const Point2D& pa = segment.GetPointA();
    const Point2D& pb = segment.GetPointB();
    direction = NormalizeOrKeep(pb - pa);
    normal = LeftNormal(direction);
    a.Set(s.Travel(pa));
    b.Set(s.Travel(pb));
    box.SetAround(pa, 0.0f, pb, 0.0f);
    reach.SetAround(pa, Reach(a.length, depthLimit), pb, Reach(b.length, depthLimit));
}

// True if any end passes the direction filter that SweepSegmentAgainstSegment applies to it. That
// is an own end moving against the fixed normal and along its own normal, or a fixed end whose
// travel is not against the fixed normal.
bool SegmentSweepApproaches(const MovingSegment& m, const FixedSegment& f) {
    const Vector2D& n = f.normal;
    auto own = [&](const EndTravel& e) { return Dot(n, e.direction) <= 0.0f && Dot(m.normal, e.direction) >= 0.0f; };
    return own(m.a) || own(m.b) || !(Dot(n, f.a.direction) < 0.0f) || !(Dot(n, f.b.direction) < 0.0f);
}

void SweepSegmentAgainstSegment(const SubStep& s, const Math::LineSegment2D& start, const Math::LineSegment2D& end,
                                const Point2D& endOfStepA, const Point2D& endOfStepB,
                                const Math::LineSegment2D& fixed, ContactSink& rec) {
    // Builds both records with the sink's depth limit, then runs the shared test.
    const float depth = rec.DepthLimit();
    MovingSegment moving;
    moving.Set(start, end, endOfStepA, endOfStepB, depth);
    FixedSegment still;
    still.Set(s, fixed, depth);
    SweepSegmentAgainstSegment(s, moving, still, rec);
}

void SweepSegmentAgainstSegment(const SubStep& s, const MovingSegment& moving, const FixedSegment& still,
                                ContactSink& rec) {
    const Math::LineSegment2D& fixed = still.segment;
    const Math::LineSegment2D& start = moving.start;
    const Point2D& endOfStepA = moving.endOfStepA;
    const Point2D& endOfStepB = moving.endOfStepB;
    const Point2D& a = fixed.GetPointA();
    const Point2D& b = fixed.GetPointB();
    const Vector2D& d = still.direction;
    const Vector2D& n = still.normal;
    const Point2D& a0 = start.GetPointA();
    const Point2D& b0 = start.GetPointB();
    const Vector2D& nm = moving.normal;

    // The mover's own ends.
    auto ownEnd = [&](const Point2D& x0, const Point2D& x1, const Point2D& xe, const EndTravel& t, EndEvent& ev) {
        // Each own end casts from its start along its travel. A crossing within the travel is only
        // marked here and is timed after the ends are seen. A collinear overlap slides only when
        // the end lies strictly inside the fixed segment. Otherwise an end within the depth limit
        // behind the line becomes a start contact.
        ev.travel = t.length;
        const Vector2D& vHat = t.direction;
        if (!(Dot(n, vHat) <= 0.0f && Dot(nm, vHat) >= 0.0f)) return;
        rec.Approach();
        Point2D p;
        const int code = CastAtSegment(x0, vHat, fixed, p);
        if (code == Math::kCrossing) {
            ev.point = p;
            ev.distance = Distance(p, x0);
            if (ev.travel >= ev.distance) {
                rec.MarkFound();
                ev.crossed = true;
            }
        } else if (code == Math::kCollinearOverlap) {
            // The penetration is how far the end's position at the end of the frame, xe, lies
            // below the fixed line.
            if (Dot(a - x0, b - x0) < 0.0f) rec.Sliding(x1, n, Max0(Dot(-n, xe - a)));
        } else {
            Point2D q;
            if (CastAtSegment(x0, n, fixed, q) == Math::kCrossing && Distance(x0, q) <= rec.DepthLimit())
                rec.StartAtMost(Distance(x0, q), q, n, Max0(Dot(-n, xe - q)));
        }
    };
    EndEvent endA, endB, fixedA, fixedB;
    ownEnd(a0, moving.end.GetPointA(), endOfStepA, moving.a, endA);
    ownEnd(b0, moving.end.GetPointB(), endOfStepB, moving.b, endB);

    // The fixed segment's ends, seen travelling relative to the mover.
    auto fixedEnd = [&](const Point2D& y, const EndTravel& t, bool restingSide, EndEvent& ev) {
        // A fixed end travelling by SubStep::Travel casts at the mover's start segment. A crossing
        // whose direction is exactly parallel to the fixed segment slides instead of being timed.
        // The normal cast for a start contact runs only on restingSide, which is tested against
        // the mover's start end along d.
        ev.travel = t.length;
        const Vector2D& wHat = t.direction;
        if (Dot(n, wHat) < 0.0f) return;
        rec.Approach();
        if (Dot(nm, wHat) <= 0.0f) {
            Point2D q;
            if (CastAtSegment(y, wHat, start, q) == Math::kCrossing) {
                ev.point = q;
                ev.distance = Distance(q, y);
                if (ev.travel >= ev.distance) {
                    const float along = Dot(wHat, d);
                    if (along == 1.0f || along == -1.0f) {
                        rec.Sliding(s.CarryStartOneStep(q), -nm, Max0(Dot(-nm, s.CarryStartToEnd(q) - y)));
                    } else {
                        rec.MarkFound();
                        ev.crossed = true;
                        return;
                    }
                }
            }
        }
        if (restingSide) {
            Point2D q;
            if (CastAtSegment(y, nm, start, q) == Math::kCrossing && Distance(q, y) <= rec.DepthLimit())
                rec.StartAtMost(Distance(q, y), y, -nm, Max0(Dot(nm, s.CarryStartToEnd(q) - y)));
        }
    };
    // A fixed end is tested only when this order's paired own end did not cross: fixed B follows
    // own A, and fixed A follows own B.
    if (!endA.crossed) fixedEnd(b, still.b, Dot(d, b0 - b) < 0.0f, fixedB);
    if (!endB.crossed) fixedEnd(a, still.a, Dot(d, a0 - a) > 0.0f, fixedA);

    // Measures how far an own end's position at the end of the frame lies below the fixed line,
    // from its hit point.
    auto penetrationOfEnd = [&](const EndEvent& ev, const Point2D& xe) { return Max0(Dot(-n, xe - ev.point)); };
    auto timedEnd = [&](const EndEvent& ev, const Point2D& xe) {
        rec.Timed(ev.distance / ev.travel, ev.point, n, penetrationOfEnd(ev, xe));
    };
    auto timedFixed = [&](const EndEvent& ev, const Point2D& y) {
        rec.Timed(ev.distance / ev.travel, y, -nm, Max0(Dot(nm, s.CarryStartToEnd(ev.point) - y)));
    };
    // Picks one event in this order: both own ends, own A with fixed A, own A, own B with fixed B,
    // own B, both fixed ends, then one fixed end. Within a pair the shorter distance wins. A tie
    // is put as two points at the first event's fraction.
    if (endA.crossed && endB.crossed) {
        if (Tie(endA.distance, endB.distance))
            rec.TimedPair(endA.distance / endA.travel, endA.point, endB.point, n, penetrationOfEnd(endA, endOfStepA));
        else if (endA.distance < endB.distance)
            timedEnd(endA, endOfStepA);
        else
            timedEnd(endB, endOfStepB);
    } else if (endA.crossed && fixedA.crossed) {
        if (Tie(endA.distance, fixedA.distance))
            rec.TimedPair(endA.distance / endA.travel, endA.point, a, n, penetrationOfEnd(endA, endOfStepA));
        else if (endA.distance < fixedA.distance)
            timedEnd(endA, endOfStepA);
        else
            timedFixed(fixedA, a);
    } else if (endA.crossed) {
        timedEnd(endA, endOfStepA);
    } else if (endB.crossed && fixedB.crossed) {
        if (Tie(endB.distance, fixedB.distance))
            rec.TimedPair(endB.distance / endB.travel, endB.point, b, n, penetrationOfEnd(endB, endOfStepB));
        else if (endB.distance < fixedB.distance)
            timedEnd(endB, endOfStepB);
        else
            timedFixed(fixedB, b);
    } else if (endB.crossed) {
        timedEnd(endB, endOfStepB);
    } else if (fixedA.crossed && fixedB.crossed) {
        if (Tie(fixedA.distance, fixedB.distance))
            rec.TimedPair(fixedA.distance / fixedA.travel, a, b, n,
                          Max0(Dot(-n, s.CarryStartToEnd(fixedA.point) - a)));
        else if (fixedA.distance < fixedB.distance)
            timedFixed(fixedA, a);
        else
            timedFixed(fixedB, b);
    } else if (fixedA.crossed) {
        timedFixed(fixedA, a);
    } else if (fixedB.crossed) {
        timedFixed(fixedB, b);
    }
}

// lead is the start circle's point on the -n side of the fixed segment, and leadAtEnd is that
// point on the circle at the end of the frame.
void SweepCircleAgainstSegment(const SubStep& s, const Math::Circle2D& start, const Math::Circle2D& end,
                               const Point2D& endCentre, const Math::LineSegment2D& fixed, ContactSink& rec) {
    const Point2D& a = fixed.GetPointA();
    const Point2D& b = fixed.GetPointB();
    const Vector2D d = NormalizeOrKeep(b - a);
    const Vector2D n = LeftNormal(d);
    const Point2D& c0 = start.GetCenter();
    const Point2D& c1 = end.GetCenter();
    const float r = start.GetRadius();
    const Point2D lead = Add(c0, n * -r);
    const Point2D leadAtEnd = Add(endCentre, n * -r);
    const Vector2D v = c1 - c0;
    const float travel = Length(v);
    const Vector2D vHat = NormalizeOrKeep(v);

    // When the motion runs against or along the segment's face, the lead point is cast along the
    // path first. A crossing or collinear overlap then ends the test whether or not it lies within
    // the travel.
    if (Dot(n, vHat) <= 0.0f) {
        rec.Approach();
        Point2D p;
        const int code = CastAtSegment(lead, vHat, fixed, p);
        if (code == Math::kCrossing) {
            const float distance = Distance(p, lead);
            if (travel >= distance) rec.Timed(distance / travel, p, n, Max0(Dot(leadAtEnd - p, -n)));
            return;
        }
        if (code == Math::kCollinearOverlap) {
            const float da = Distance(a, lead), db = Distance(b, lead);
            const float nearest = da < db ? da : db;
            // The collinear case times the nearer fixed end, with the normal from lead towards the
            // start centre and no penetration.
            if (travel >= nearest) rec.Timed(nearest / travel, lead, NormalizeOrKeep(c0 - lead), 0.0f);
            return;
        }
        Point2D q;
        // A lead point that a cast along n puts behind the segment is a start contact; its
        // penetration is the distance that ProjectToLine gives for leadAtEnd.
        if (CastAtSegment(lead, n, fixed, q) == Math::kCrossing) {
            Point2D foot = leadAtEnd;
            const float below = leadAtEnd.ProjectToLine(a, d, foot);
            rec.Start(Distance(lead, q), lead, n, below);
        }
        // Only a cast that met nothing goes on to test the fixed ends.
        if (code != Math::kNoContact) return;
    }

    // The fixed segment's ends against the circle.
    float dist[2] = {kNoCandidate, kNoCandidate};
    float lengths[2] = {0, 0};
    Vector2D directions[2];
    bool facing[2] = {false, false};
    const Point2D* ends[2] = {&a, &b};
    // Each fixed end travels by SubStep::Travel. Ends whose travel does not face n are skipped and
    // keep kNoCandidate.
    for (int i = 0; i < 2; ++i) {
        const Vector2D w = s.Travel(*ends[i]);
        lengths[i] = Length(w);
        directions[i] = NormalizeOrKeep(w);
        facing[i] = Dot(n, directions[i]) >= 0.0f;
        if (!facing[i]) continue;
        rec.Approach();
        Point2D p;
        if (CastAtCircle(*ends[i], directions[i], start, p) != Math::kNoContact) dist[i] = Distance(p, *ends[i]);
    }
    // The nearer end wins, and a tie goes to B. It is timed when within its travel, with the
    // normal from the end to the circle centre at that fraction.
    const int taken = dist[1] <= dist[0] ? 1 : 0;
    const Point2D& y = *ends[taken];
    if (dist[taken] != kNoCandidate && lengths[taken] >= dist[taken]) {
        const float f = dist[taken] / lengths[taken];
        const Point2D at = Add(c0, v * f);
        const Vector2D normal = NormalizeOrKeep(at - y);
        rec.Timed(f, y, normal, Max0(Dot(y - Add(endCentre, normal * -r), normal)));
    } else if (facing[taken]) {
        // Otherwise a facing end is cast back against its travel, and a hit closer than the depth
        // limit is a start contact.
        Point2D p;
        if (CastAtCircle(y, -directions[taken], start, p) == Math::kOnePoint && Distance(p, y) < rec.DepthLimit()) {
            const Vector2D normal = NormalizeOrKeep(c0 - y);
            rec.Start(Distance(p, y), y, normal, Max0(Dot(y - Add(endCentre, normal * -r), normal)));
        }
    }
}

}  // namespace Collision2D
