#include "Math_Circle2D.h"

#include "Core_File.h"
#include "Math_LineSegment2D.h"

#include <cmath>

namespace Math {

int Circle2D::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Circle2D"); }

int Circle2D::ClassifyToCircle(const Circle2D& other, Point2D& first, Point2D& second) const {
    const float r1 = radius_;
    const float r2 = other.radius_;
    const Vector2D between = other.center_ - center_;
    const float distanceSquared = between.Dot(between);
    const float distance = std::sqrt(distanceSquared);

    if (r2 + distance < r1) return kContainsCircle;
    if (distance + r1 < r2) return kInside;
    if (center_ == other.center_ && r1 == r2) return kCollinearOverlap;

    const float difference = r1 - r2;
    const float sum = r1 + r2;
    int result;
    if (distanceSquared == difference * difference) {
        result = kTouchingInside;
    } else if (distanceSquared > sum * sum) {
        return kOutside;
    } else if (distanceSquared == sum * sum) {
        result = kTouchingOutside;
    } else {
        result = kTwoPoints;
    }

    // Centres too close for their distance to be measured: the circles
    // coincide as far as floats can tell, and the direction between them
    // would be 0/0.
    if (distance == 0.0f) return kCollinearOverlap;

    const float k = (distanceSquared + r1 * r1 - r2 * r2) / (2.0f * distance);
    const Vector2D u = between / distance;
    const Point2D base = center_ + u * k;
    if (result != kTwoPoints) {
        first = base;
        return result;
    }
    // Rounding can put k a hair beyond r1 for circles that barely touch; the
    // two points then meet instead of becoming NaN.
    const float hSquared = r1 * r1 - k * k;
    const float h = hSquared > 0.0f ? std::sqrt(hSquared) : 0.0f;
    const Vector2D n(-u.y, u.x);
    first = base + n * h;
    second = base - n * h;
    return kTwoPoints;
}

int Circle2D::ClassifyToLineSegment(const LineSegment2D& segment, Point2D& first, Point2D& second) const {
    return segment.ClassifyToCircle(*this, first, second);
}

void Circle2D::Save(Core::File& file) const {
    center_.Save(file);
    file << radius_;
}

void Circle2D::Load(Core::File& file) {
    Point2D center;
    float radius = 0.0f;
    center.Load(file);
    file >> radius;
    if (file.HasFailed()) return;
    center_ = center;
    radius_ = radius;
}

Core::File& operator<<(Core::File& file, const Circle2D& circle) {
    circle.Save(file);
    return file;
}

Core::File& operator>>(Core::File& file, Circle2D& circle) {
    circle.Load(file);
    return file;
}

}  // namespace Math
