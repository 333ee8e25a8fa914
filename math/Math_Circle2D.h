#pragma once
// Math::Circle2D: a centre and a radius, and how two circles meet.

#include "Core_Scriptable.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Math {

class LineSegment2D;

class Circle2D final : public Core::Scriptable {
public:
    Circle2D() = default;
    Circle2D(const Point2D& center, float radius) : center_(center), radius_(radius) {}
    Circle2D(const Circle2D&) = default;
    Circle2D& operator=(const Circle2D&) = default;
    ~Circle2D() = default;

    // A userdata with the metatable "Circle2D".
    int PushToLua(lua_State* state) override;

    const Point2D& GetCenter() const { return center_; }
    void SetCenter(const Point2D& c) { center_ = c; }
    float GetRadius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; }

    bool operator==(const Circle2D& c) const { return center_ == c.center_ && radius_ == c.radius_; }
    bool operator!=(const Circle2D& c) const { return !(*this == c); }

    // kContainsCircle, kInside (this inside the other), kCollinearOverlap
    // (identical), kTouchingInside and kTouchingOutside (first), kOutside,
    // kTwoPoints (first to the left of the line from this centre to the
    // other's, then second).
    int ClassifyToCircle(const Circle2D& other, Point2D& first, Point2D& second) const;
    // The segment's ClassifyToCircle with this circle.
    int ClassifyToLineSegment(const LineSegment2D& segment, Point2D& first, Point2D& second) const;

    // 12 bytes: the centre, then the radius.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    Point2D center_;
    float radius_ = 1.0f;
};

Core::File& operator<<(Core::File& file, const Circle2D& circle);
Core::File& operator>>(Core::File& file, Circle2D& circle);

}  // namespace Math
