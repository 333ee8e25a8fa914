/*
 * Classifies the segment A to B against segments, circles, rays and lines by writing points as A +
 * t·(B - A) and accepting only t in the unit range. Segment against segment runs through
 * ClassifySegments, which the member ClassifyToLineSegment calls with the loose parallel rule and
 * outputs, and the free ClassifyLineSegments with the strict rule and none. Circle tests share
 * CircleQuadratic with Line2D. Load reads both end points into locals and commits them only when
 * the file has not failed, so a short read leaves the segment as it was.
 */
#include "Math_LineSegment2D.h"

#include "Core_File.h"
#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_Ray2D.h"
#include "Math_ShapeMath.h"

#include <cmath>

namespace Math {

using namespace Detail;

namespace {

// Segment against segment. `strictParallel` selects the collision layers'
// rule for parallel segments; the outputs may be null.
int ClassifySegments(const LineSegment2D& self, const LineSegment2D& other, bool strictParallel,
                     Point2D* point, LineSegment2D* overlap) {
    const Point2D& a = self.GetPointA();
    const Point2D& b = self.GetPointB();
    const Point2D& a2 = other.GetPointA();
    const Point2D& b2 = other.GetPointB();
    const Vector2D d = b - a;
    const Vector2D d2 = b2 - a2;
    const Vector2D between = a2 - a;

    const float denominator = CrossProduct(d, d2);
    if (!IsNearZero(denominator)) {
        // t runs along self and u along other; both must be in range. For (0,0)-(2,0) against
        // (1,-1)-(1,1) the denominator is 4, t and u are 0.5, and the point is (1,0).
        const float t = CrossProduct(between, d2) / denominator;
        const float u = CrossProduct(between, d) / denominator;
        if (!InUnitRange(t) || !InUnitRange(u)) return kNoContact;
        if (point) *point = PointAt(a, d, t);
        return kCrossing;
    }

    const float side = CrossProduct(between, d);
    // The unscaled cross is the distance between the lines times the length of d, so under the
    // loose rule an offset of 0.05 is collinear for a segment of length 10 (0.5) but parallel for
    // one of length 100 (5).
    if (strictParallel ? side != 0.0f : std::fabs(side) > 1.0f) return kParallel;

    // Collinear: place the shorter segment on the longer one.
    const float alignment = d.Dot(d2);
    if (alignment == 0.0f) return kCollinearDisjoint;  // a degenerate segment
    const bool otherShorter = d2.Length() < d.Length();
    const LineSegment2D& shorter = otherShorter ? other : self;
    const LineSegment2D& longer = otherShorter ? self : other;
    const Vector2D longDirection = longer.GetDirection();
    // Each end of the shorter segment is placed along the longer one from its A; only ends inside
    // the longer segment can bound the overlap.
    const bool firstIn = InUnitRange(ParameterAlong(shorter.GetPointA(), longer.GetPointA(), longDirection));
    const bool secondIn = InUnitRange(ParameterAlong(shorter.GetPointB(), longer.GetPointA(), longDirection));
    const bool sameWay = alignment > 0.0f;

    LineSegment2D result;
    if (firstIn && secondIn) {
        result = shorter;
    } else if (firstIn) {
        // One end of the shorter lies inside: the overlap runs from it to whichever end of the
        // longer lies beyond it. For self (0,0)-(4,0) and other (3,0)-(6,0), other is shorter, its
        // A is at 0.75 and its B at 1.5, and the directions agree, giving (3,0)-(4,0).
        result = LineSegment2D(shorter.GetPointA(), sameWay ? longer.GetPointB() : longer.GetPointA());
    } else if (secondIn) {
        result = LineSegment2D(shorter.GetPointB(), sameWay ? longer.GetPointA() : longer.GetPointB());
    } else {
        return kCollinearDisjoint;
    }
    if (overlap) *overlap = result;
    return kCollinearOverlap;
}

}  // namespace

int LineSegment2D::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "LineSegment2D"); }

int LineSegment2D::ClassifyToLineSegment(const LineSegment2D& other, Point2D& point, LineSegment2D& overlap) const {
    return ClassifySegments(*this, other, false, &point, &overlap);
}

int ClassifyLineSegments(const LineSegment2D& first, const LineSegment2D& second) {
    return ClassifySegments(first, second, true, nullptr, nullptr);
}

int LineSegment2D::ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const {
    const Vector2D d = GetDirection();
    const CircleQuadratic q(a_, d, circle);
    if (q.Degenerate() || q.discriminant < 0.0f) return kNoContact;
    if (q.discriminant == 0.0f) {
        const float t = q.Double();
        // A tangent point off the segment counts as no contact, and only an exactly zero
        // discriminant reaches here; Tangent uses kTolerance instead.
        if (!InUnitRange(t)) return kNoContact;
        first = PointAt(a_, d, t);
        return kTouching;
    }
    const float t1 = q.Lower();
    const float t2 = q.Upper();
    // Roots come in order, so first is the one nearer A. For (0,0)-(2,0) and the unit circle at
    // the origin the roots are -0.5 and 0.5, so only the upper one counts: kOnePoint at (1,0).
    if (InUnitRange(t1)) {
        first = PointAt(a_, d, t1);
        if (!InUnitRange(t2)) return kOnePoint;
        second = PointAt(a_, d, t2);
        return kTwoPoints;
    }
    if (InUnitRange(t2)) {
        first = PointAt(a_, d, t2);
        return kOnePoint;
    }
    return kNoContact;
}

bool LineSegment2D::Tangent(const Circle2D& circle, Point2D& point) const {
    const Vector2D d = GetDirection();
    const CircleQuadratic q(a_, d, circle);
    if (q.Degenerate() || !IsNearZero(q.discriminant)) return false;
    const float t = q.Double();
    if (!InUnitRange(t)) return false;
    point = PointAt(a_, d, t);
    return true;
}

int LineSegment2D::ClassifyToRay(const Ray2D& ray, Point2D& point, LineSegment2D& overlap) const {
    const Vector2D d = GetDirection();
    const Point2D& o = ray.GetOrigin();
    const Vector2D& r = ray.GetDirection();
    const Vector2D fromA = o - a_;

    const float denominator = CrossProduct(d, r);
    if (!IsNearZero(denominator)) {
        const float s = CrossProduct(fromA, d) / denominator;  // along the ray
        const float t = CrossProduct(fromA, r) / denominator;  // along the segment
        // s exactly 0, the ray's origin lying on the segment, still counts as a crossing.
        if (s < 0.0f || !InUnitRange(t)) return kNoContact;
        point = PointAt(a_, d, t);
        return kCrossing;
    }

    // The side test is exact, unlike the tolerance on the denominator: nearly parallel but offset
    // inputs are kParallel.
    if (CrossProduct(fromA, d) != 0.0f) return kParallel;

    // A zero-length segment or a ray without direction passes every side
    // test above; its parameters would be 0/0.
    if (IsZero(d) || IsZero(r)) return kCollinearDisjoint;

    // p and q place A and B along the ray from its origin, positive ahead of it. For the segment
    // (1,0)-(3,0) and a ray from (2,0) along (1,0), p is -1 and q is 1, so the overlap runs from B
    // to the origin.
    const float p = ParameterAlong(a_, o, r);
    const float q = ParameterAlong(b_, o, r);
    if (p > 0.0f && q >= 0.0f) {
        overlap = LineSegment2D(a_, b_);
    } else if (p > 0.0f && q < 0.0f) {
        overlap = LineSegment2D(a_, o);
    } else if (p <= 0.0f && q > 0.0f) {
        overlap = LineSegment2D(b_, o);
    } else if (p < 0.0f && q < 0.0f) {
        return kCollinearDisjoint;
    } else {
        // Reached only when one end sits exactly on the origin and the other is not ahead of it;
        // that end is the single contact point.
        point = (p == 0.0f) ? a_ : b_;
        return kCrossing;
    }
    return kCollinearOverlap;
}

int LineSegment2D::ClassifyToLine(const Line2D& line, Point2D& point) const {
    const Vector2D d = GetDirection();
    const Point2D& p = line.GetPoint();
    const Vector2D& l = line.GetDirection();

    const float denominator = CrossProduct(d, l);
    if (IsNearZero(denominator)) {
        // A zero-length segment lies on the line only when its point does;
        // the side test against its own (zero) direction would always say so.
        const float side = IsZero(d) ? CrossProduct(a_ - p, l) : CrossProduct(p - a_, d);
        return side != 0.0f ? kParallel : kCollinearOverlap;
    }
    // t is the crossing's parameter along the segment, from A + t·d = p + s·l crossed with l.
    const float t = CrossProduct(p - a_, l) / denominator;
    if (!InUnitRange(t)) return kNoContact;
    point = PointAt(a_, d, t);
    return kCrossing;
}

bool LineSegment2D::Perpendicular(const LineSegment2D& other) const {
    return IsNearZero(GetDirection().Dot(other.GetDirection()));
}

bool LineSegment2D::Parallel(const LineSegment2D& other) const {
    return IsNearZero(CrossProduct(GetDirection(), other.GetDirection()));
}

bool LineSegment2D::Alligned(const LineSegment2D& other) const {
    // Unlike Parallel, the on-the-line test for the other segment's A is exact.
    return Parallel(other) && CrossProduct(other.a_ - a_, GetDirection()) == 0.0f;
}

float LineSegment2D::AngleBetween(const LineSegment2D& other) const {
    Vector2D u = GetDirection();
    Vector2D v = other.GetDirection();
    u.Normalize();
    v.Normalize();
    const float lengths = u.Length() * v.Length();
    if (lengths == 0.0f) return 0.0f;  // a zero-length segment has no direction
    return ClampedArcCosine(u.Dot(v) / lengths);
}

void LineSegment2D::Save(Core::File& file) const {
    a_.Save(file);
    b_.Save(file);
}

void LineSegment2D::Load(Core::File& file) {
    Point2D a;
    Point2D b;
    a.Load(file);
    b.Load(file);
    // Nothing is assigned on a failed read, so the segment keeps its previous end points.
    if (file.HasFailed()) return;
    a_ = a;
    b_ = b;
}

Core::File& operator<<(Core::File& file, const LineSegment2D& segment) {
    segment.Save(file);
    return file;
}

Core::File& operator>>(Core::File& file, LineSegment2D& segment) {
    segment.Load(file);
    return file;
}

}  // namespace Math
