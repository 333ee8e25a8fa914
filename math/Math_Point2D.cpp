/*
 * Tests points against circles and lines, and saves or loads the two coordinates through
 * Core::File. The Line2D and Ray2D projections forward to the point-and-direction form.
 */
#include "Math_Point2D.h"

#include "Core_File.h"
#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_Ray2D.h"

#include <cmath>

namespace Math {

int Point2D::ClassifyToCircle(const Circle2D& circle) const {
    // The comparisons are exact floats, so only a distance exactly equal to the radius gives
    // kCrossing.
    const float distance = (*this - circle.GetCenter()).Length();
    if (distance > circle.GetRadius()) return kOutside;
    if (distance < circle.GetRadius()) return kInside;
    return kCrossing;
}

float Point2D::ProjectToLine(const Point2D& linePoint, const Vector2D& direction, Point2D& foot) const {
    const float lengthSquared = direction.Dot(direction);
    // A zero direction has no line to project onto; writing P + D * 0/0 would
    // hand NaN to the caller.
    if (lengthSquared != 0.0f) {
        const float along = direction.Dot(*this - linePoint);
        // Example: the point (3, 4) and a line through the origin along (2, 0) give D . D = 4 and
        // along = 6. The foot is (3, 0), and the returned distance is 4.
        foot.x = linePoint.x + direction.x * along / lengthSquared;
        foot.y = linePoint.y + direction.y * along / lengthSquared;
    }
    return (*this - foot).Length();
}

float Point2D::ProjectToLine(const Line2D& line, Point2D& foot) const {
    return ProjectToLine(line.GetPoint(), line.GetDirection(), foot);
}

float Point2D::ProjectToLine(const Ray2D& ray, Point2D& foot) const {
    return ProjectToLine(ray.GetOrigin(), ray.GetDirection(), foot);
}

void Point2D::Save(Core::File& file) const { file << x << y; }

void Point2D::Load(Core::File& file) {
    Point2D read;
    file >> read.x >> read.y;
    // A failed read leaves the point as it was, because the values go into a copy first.
    if (!file.HasFailed()) *this = read;
}

Core::File& operator<<(Core::File& file, const Point2D& p) {
    p.Save(file);
    return file;
}

Core::File& operator>>(Core::File& file, Point2D& p) {
    p.Load(file);
    return file;
}

}  // namespace Math
