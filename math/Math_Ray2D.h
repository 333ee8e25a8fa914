#pragma once
// Math::Ray2D: an origin and a direction (not normalised); the points
// origin + s direction with s >= 0.

#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Math {

class Circle2D;
class Line2D;
class LineSegment2D;

class Ray2D final : public Core::Scriptable {
public:
    Ray2D() = default;
    Ray2D(const Point2D& origin, const Vector2D& direction) : origin_(origin), direction_(direction) {}
    Ray2D(const Ray2D&) = default;
    Ray2D& operator=(const Ray2D&) = default;
    ~Ray2D() = default;

    // A userdata with the metatable "Ray2D".
    int PushToLua(lua_State* state) override;

    const Point2D& GetOrigin() const { return origin_; }
    void SetOrigin(const Point2D& p) { origin_ = p; }
    const Vector2D& GetDirection() const { return direction_; }
    void SetDirection(const Vector2D& v) { direction_ = v; }

    bool operator==(const Ray2D& r) const { return origin_ == r.origin_ && direction_ == r.direction_; }
    bool operator!=(const Ray2D& r) const { return !(*this == r); }

    // kNoContact, kOnePoint (first), kTwoPoints (first nearer the origin,
    // then second). A tangent ray meets the circle at one point (kOnePoint).
    int ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const;
    // kCrossing (point; also a shared origin), kNoContact, kParallel,
    // kCollinearDisjoint, kRaysFacing (overlapSegment from this origin to the
    // other's), kRaysSameWay (overlapRay, a copy of the ray ahead).
    int ClassifyToRay(const Ray2D& other, Point2D& point, LineSegment2D& overlapSegment, Ray2D& overlapRay) const;
    // True, writing the point, when the ray is tangent to the circle
    // (discriminant within kTolerance of 0) ahead of its origin.
    bool Tangent(const Circle2D& circle, Point2D& point) const;
    // The segment's ClassifyToRay with this ray.
    int ClassifyToLineSegment(const LineSegment2D& segment, Point2D& point, LineSegment2D& overlap) const;
    // The line's ClassifyToRay with this ray.
    int ClassifyToLine(const Line2D& line, Point2D& point) const;

    bool Perpendicular(const Ray2D& other) const;
    bool Parallel(const Ray2D& other) const;
    // Degrees between the two directions.
    float AngleBetween(const Ray2D& other) const;

private:
    Point2D origin_;
    Vector2D direction_;
};

}  // namespace Math
