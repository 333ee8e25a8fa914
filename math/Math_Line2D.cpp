/*
 * Classifies an infinite line against lines, rays and circles by solving point + s·direction
 * against the other shape with 2D cross products, and against circles through the shared
 * CircleQuadratic; segment cases go to LineSegment2D. Parallelism is judged with kTolerance on the
 * cross product of the directions, but the follow-up test for lying on the same line is exact.
 */
#include "Math_Line2D.h"

#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Ray2D.h"
#include "Math_ShapeMath.h"

namespace Math {

using namespace Detail;

int Line2D::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Line2D"); }

int Line2D::ClassifyToLine(const Line2D& other, Point2D& point) const {
    const Vector2D between = other.point_ - point_;
    const float denominator = CrossProduct(direction_, other.direction_);
    if (IsNearZero(denominator)) return CrossProduct(between, direction_) != 0.0f ? kParallel : kCollinearOverlap;
    // s places the crossing on this line: through (0,0) along (1,0) against (2,-1) along (0,1),
    // the denominator is 1, s is 2 and the point is (2,0).
    const float s = CrossProduct(between, other.direction_) / denominator;
    point = PointAt(point_, direction_, s);
    return kCrossing;
}

int Line2D::ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const {
    const CircleQuadratic q(point_, direction_, circle);
    // A line without direction has no points to write (they would be NaN).
    if (q.Degenerate() || q.discriminant < 0.0f) return kNoContact;
    // Only an exactly zero discriminant counts as touching; a near-zero one gives two very close
    // crossing points here, whereas Tangent accepts it.
    if (q.discriminant == 0.0f) {
        first = PointAt(point_, direction_, q.Double());
        return kTouching;
    }
    first = PointAt(point_, direction_, q.Lower());
    second = PointAt(point_, direction_, q.Upper());
    return kCrossing;
}

bool Line2D::Tangent(const Circle2D& circle, Point2D& point) const {
    const CircleQuadratic q(point_, direction_, circle);
    if (q.Degenerate() || !IsNearZero(q.discriminant)) return false;
    point = PointAt(point_, direction_, q.Double());
    return true;
}

int Line2D::ClassifyToRay(const Ray2D& ray, Point2D& point) const {
    const Point2D& o = ray.GetOrigin();
    const Vector2D& r = ray.GetDirection();
    const float denominator = CrossProduct(r, direction_);
    if (IsNearZero(denominator)) return CrossProduct(o - point_, direction_) != 0.0f ? kParallel : kCollinearOverlap;
    const float s = CrossProduct(point_ - o, direction_) / denominator;
    // s is the parameter along the ray, so a crossing behind its origin is no contact; s exactly
    // 0, the origin itself, still counts.
    if (s < 0.0f) return kNoContact;
    point = PointAt(o, r, s);
    return kCrossing;
}

int Line2D::ClassifyToLineSegment(const LineSegment2D& segment, Point2D& point) const {
    return segment.ClassifyToLine(*this, point);
}

bool Line2D::Perpendicular(const Line2D& other) const { return IsNearZero(direction_.Dot(other.direction_)); }

bool Line2D::Parallel(const Line2D& other) const { return IsNearZero(CrossProduct(direction_, other.direction_)); }

float Line2D::AngleBetween(const Line2D& other) const {
    return ClampedArcCosine(Normalized(direction_).Dot(Normalized(other.direction_))) * kRadiansToDegrees;
}

}  // namespace Math
