#pragma once
// Math::Point2D: a 2D position. Same layout as Math::Vector2D; points and
// vectors combine the way positions and displacements do.

#include "Math_Vector2D.h"

namespace Core {
class File;
}

namespace Math {

class Circle2D;
class Line2D;
class Ray2D;

struct Point2D {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Point2D() = default;
    constexpr Point2D(float x_, float y_) : x(x_), y(y_) {}

    Point2D& operator+=(const Vector2D& v) { x += v.x; y += v.y; return *this; }
    Point2D& operator-=(const Vector2D& v) { x -= v.x; y -= v.y; return *this; }

    bool operator==(const Point2D& p) const { return x == p.x && y == p.y; }
    bool operator!=(const Point2D& p) const { return !(*this == p); }

    // kOutside when farther from the centre than the radius, kInside when
    // nearer, kCrossing when exactly on the circle.
    int ClassifyToCircle(const Circle2D& circle) const;

    // Foot of the perpendicular from this point onto the line through
    // `linePoint` along `direction`: foot = P + D (D . (this - P)) / (D . D).
    // Returns the distance from this point to the foot. With a zero direction
    // the foot is not written and the distance is measured to what it held.
    float ProjectToLine(const Point2D& linePoint, const Vector2D& direction, Point2D& foot) const;
    float ProjectToLine(const Line2D& line, Point2D& foot) const;
    float ProjectToLine(const Ray2D& ray, Point2D& foot) const;

    // 8 bytes: x, y.
    void Save(Core::File& file) const;
    void Load(Core::File& file);
};

inline Vector2D operator-(const Point2D& a, const Point2D& b) { return {a.x - b.x, a.y - b.y}; }
inline Point2D operator+(const Point2D& p, const Vector2D& v) { return {p.x + v.x, p.y + v.y}; }
inline Point2D operator-(const Point2D& p, const Vector2D& v) { return {p.x - v.x, p.y - v.y}; }

Core::File& operator<<(Core::File& file, const Point2D& p);
Core::File& operator>>(Core::File& file, Point2D& p);

}  // namespace Math
