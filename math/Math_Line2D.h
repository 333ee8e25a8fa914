#pragma once
// Math::Line2D: the infinite line through a point along a direction (not
// normalised).

#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Math {

class Circle2D;
class LineSegment2D;
class Ray2D;

class Line2D final : public Core::Scriptable {
public:
    Line2D() = default;
    Line2D(const Point2D& point, const Vector2D& direction) : point_(point), direction_(direction) {}
    Line2D(const Line2D&) = default;
    Line2D& operator=(const Line2D&) = default;
    ~Line2D() = default;

    // A userdata with the metatable "Line2D".
    int PushToLua(lua_State* state) override;

    const Point2D& GetPoint() const { return point_; }
    void SetPoint(const Point2D& p) { point_ = p; }
    const Vector2D& GetDirection() const { return direction_; }
    void SetDirection(const Vector2D& v) { direction_ = v; }

    bool operator==(const Line2D& l) const { return point_ == l.point_ && direction_ == l.direction_; }
    bool operator!=(const Line2D& l) const { return !(*this == l); }

    // kCrossing (point), kCollinearOverlap (the same line), kParallel.
    int ClassifyToLine(const Line2D& other, Point2D& point) const;
    // kNoContact, kTouching (first), kCrossing: both points written (first
    // the one further back along the direction).
    int ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const;
    // kCrossing (point), kNoContact, kCollinearOverlap (the ray on the line),
    // kParallel.
    int ClassifyToRay(const Ray2D& ray, Point2D& point) const;
    // The segment's ClassifyToLine with this line.
    int ClassifyToLineSegment(const LineSegment2D& segment, Point2D& point) const;
    // True, writing the point, when the discriminant is within kTolerance of 0.
    bool Tangent(const Circle2D& circle, Point2D& point) const;

    bool Perpendicular(const Line2D& other) const;
    bool Parallel(const Line2D& other) const;
    // Degrees between the two directions.
    float AngleBetween(const Line2D& other) const;

private:
    Point2D point_;
    Vector2D direction_;
};

}  // namespace Math
