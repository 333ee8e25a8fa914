/*
 * Classifies a ray against circles, other rays, segments and lines, returning a contact code and
 * writing contact points through reference parameters. Circle tests solve Detail::CircleQuadratic
 * for the ray parameter and keep only roots with t >= 0. Segment and line tests are handed to
 * those classes with this ray.
 */
#include "Math_Ray2D.h"

#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_ShapeMath.h"

namespace Math {

using namespace Detail;

int Ray2D::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Ray2D"); }

int Ray2D::ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const {
    const CircleQuadratic q(origin_, direction_, circle);
    if (q.Degenerate() || q.discriminant < 0.0f) return kNoContact;
    // An exactly zero discriminant is a double root, so the ray touches the circle once.
    if (q.discriminant == 0.0f) {
        const float t = q.Double();
        if (t < 0.0f) return kNoContact;
        first = PointAt(origin_, direction_, t);
        return kOnePoint;
    }
    const float t1 = q.Lower();
    const float t2 = q.Upper();
    if (t1 >= 0.0f) {
        first = PointAt(origin_, direction_, t1);
        second = PointAt(origin_, direction_, t2);
        return t2 < 0.0f ? kOnePoint : kTwoPoints;
    }
    // When the lower root is behind the origin and the upper one ahead, the origin is inside the
    // circle and the ray leaves it at t2.
    if (t2 >= 0.0f) {
        first = PointAt(origin_, direction_, t2);
        return kOnePoint;
    }
    return kNoContact;
}

bool Ray2D::Tangent(const Circle2D& circle, Point2D& point) const {
    const CircleQuadratic q(origin_, direction_, circle);
    if (q.Degenerate() || !IsNearZero(q.discriminant)) return false;
    const float t = q.Double();
    if (t < 0.0f) return false;
    point = PointAt(origin_, direction_, t);
    return true;
}

int Ray2D::ClassifyToRay(const Ray2D& other, Point2D& point, LineSegment2D& overlapSegment, Ray2D& overlapRay) const {
    const Point2D& o1 = origin_;
    const Vector2D& r1 = direction_;
    const Point2D& o2 = other.origin_;
    const Vector2D& r2 = other.direction_;
    const Vector2D between = o2 - o1;

    const float denominator = CrossProduct(r1, r2);
    if (!IsNearZero(denominator)) {
        // This solves o1 + s r1 = o2 + u r2 with cross products. Both parameters must be
        // non-negative for the point to lie on both rays.
        const float s = CrossProduct(between, r2) / denominator;
        const float u = CrossProduct(between, r1) / denominator;
        if (s < 0.0f || u < 0.0f) return kNoContact;
        point = PointAt(o1, r1, s);
        return kCrossing;
    }

    // The rays are parallel but offset: between is not along r1, so they lie on different lines.
    if (CrossProduct(between, r1) != 0.0f) return kParallel;

    // A ray without direction passes the side test above whatever its
    // origin; its parameters would be 0/0.
    if (IsZero(r1) || IsZero(r2)) return kCollinearDisjoint;

    const float p = ParameterAlong(o1, o2, r2);  // this origin along the other ray
    const float q = ParameterAlong(o2, o1, r1);  // the other origin along this ray
    const Ray2D* ahead;
    // Example: this ray from (0, 0) along (1, 0), the other from (2, 0) along (-1, 0). Here p = 2,
    // so this origin lies on the other ray, and the opposed directions give kRaysFacing with
    // segment (0, 0)-(2, 0).
    if (p > 0.0f) {
        ahead = this;
    } else if (q > 0.0f) {
        ahead = &other;
    } else if (p < 0.0f && q < 0.0f) {
        return kCollinearDisjoint;
    } else {
        // If neither origin lies strictly ahead on the other ray and they are not both behind, one
        // parameter is 0, so the origins coincide.
        point = (p == 0.0f) ? o1 : o2;
        return kCrossing;
    }
    if (r1.Dot(r2) > 0.0f) {
        overlapRay = *ahead;
        return kRaysSameWay;
    }
    overlapSegment = LineSegment2D(o1, o2);
    return kRaysFacing;
}

int Ray2D::ClassifyToLineSegment(const LineSegment2D& segment, Point2D& point, LineSegment2D& overlap) const {
    return segment.ClassifyToRay(*this, point, overlap);
}

int Ray2D::ClassifyToLine(const Line2D& line, Point2D& point) const { return line.ClassifyToRay(*this, point); }

bool Ray2D::Perpendicular(const Ray2D& other) const { return IsNearZero(direction_.Dot(other.direction_)); }

bool Ray2D::Parallel(const Ray2D& other) const { return IsNearZero(CrossProduct(direction_, other.direction_)); }

float Ray2D::AngleBetween(const Ray2D& other) const {
    // Clamping keeps a rounded dot product just above 1 from making acos return NaN.
    return ClampedArcCosine(Normalized(direction_).Dot(Normalized(other.direction_))) * kRadiansToDegrees;
}

}  // namespace Math
