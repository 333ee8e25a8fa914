#pragma once
// Math::LineSegment2D: the segment from end point A to end point B, and how
// it meets other segments, circles, rays and lines. Result codes are those of
// Math_Common.h; every output parameter is written only where stated.

#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Math {

class Circle2D;
class Line2D;
class Ray2D;

class LineSegment2D final : public Core::Scriptable {
public:
    LineSegment2D() = default;
    LineSegment2D(const Point2D& a, const Point2D& b) : a_(a), b_(b) {}
    LineSegment2D(float ax, float ay, float bx, float by) : a_(ax, ay), b_(bx, by) {}
    LineSegment2D(const LineSegment2D&) = default;
    LineSegment2D& operator=(const LineSegment2D&) = default;
    ~LineSegment2D() = default;

    // A userdata with the metatable "LineSegment2D".
    int PushToLua(lua_State* state) override;

    const Point2D& GetPointA() const { return a_; }
    const Point2D& GetPointB() const { return b_; }
    void SetPointA(const Point2D& p) { a_ = p; }
    void SetPointB(const Point2D& p) { b_ = p; }
    // d = B - A.
    Vector2D GetDirection() const { return b_ - a_; }
    float Length() const { return GetDirection().Length(); }

    bool operator==(const LineSegment2D& s) const { return a_ == s.a_ && b_ == s.b_; }
    bool operator!=(const LineSegment2D& s) const { return !(*this == s); }

    // kCrossing (point), kNoContact, kCollinearOverlap (overlap), kParallel,
    // kCollinearDisjoint. Parallel segments count as collinear while the
    // unscaled cross(A' - A, d) is at most 1, so short segments close
    // together overlap; ClassifyLineSegments is strict about it.
    // The overlap runs from an end point of the shorter segment (the other
    // one when strictly shorter, else this one) along its direction.
    int ClassifyToLineSegment(const LineSegment2D& other, Point2D& point, LineSegment2D& overlap) const;
    // kNoContact, kTouching (first), kOnePoint (first), kTwoPoints (first
    // nearer A, then second).
    int ClassifyToCircle(const Circle2D& circle, Point2D& first, Point2D& second) const;
    // kCrossing (point; also an end point on the origin), kNoContact,
    // kCollinearOverlap (overlap), kParallel, kCollinearDisjoint.
    int ClassifyToRay(const Ray2D& ray, Point2D& point, LineSegment2D& overlap) const;
    // kCrossing (point), kNoContact, kCollinearOverlap (on the line), kParallel.
    int ClassifyToLine(const Line2D& line, Point2D& point) const;
    // True, writing the point, when the segment is tangent to the circle
    // (discriminant within kTolerance of 0) at a point of the segment.
    bool Tangent(const Circle2D& circle, Point2D& point) const;

    bool Perpendicular(const LineSegment2D& other) const;
    bool Parallel(const LineSegment2D& other) const;
    // Parallel, and the other segment's A exactly on this segment's line.
    bool Alligned(const LineSegment2D& other) const;
    // Radians between the two directions.
    float AngleBetween(const LineSegment2D& other) const;

    // 16 bytes: A, then B.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    Point2D a_;
    Point2D b_;
};

// ClassifyToLineSegment without outputs for the collision layers, with one
// difference: parallel segments are collinear only when cross(A' - A, d) is
// exactly 0.
int ClassifyLineSegments(const LineSegment2D& first, const LineSegment2D& second);

Core::File& operator<<(Core::File& file, const LineSegment2D& segment);
Core::File& operator>>(Core::File& file, LineSegment2D& segment);

}  // namespace Math
