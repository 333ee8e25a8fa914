#pragma once
// Helpers shared by the 2D shape classifications (not part of the public
// interface).

#include "Math_Circle2D.h"
#include "Math_Point2D.h"

#include <algorithm>
#include <cmath>

namespace Math::Detail {

// Parameter of q along `direction` from `start`: by x, or by y when the x
// component is near zero.
inline float ParameterAlong(const Point2D& q, const Point2D& start, const Vector2D& direction) {
    const Vector2D offset = q - start;
    return IsNearZero(direction.x) ? offset.y / direction.y : offset.x / direction.x;
}

inline Point2D PointAt(const Point2D& start, const Vector2D& direction, float t) {
    return {start.x + direction.x * t, start.y + direction.y * t};
}

inline bool IsZero(const Vector2D& v) { return v.x == 0.0f && v.y == 0.0f; }

// |start + t direction - centre|^2 = r^2 as a t^2 + b t + c = 0.
struct CircleQuadratic {
    float a;
    float b;
    float discriminant;

    CircleQuadratic(const Point2D& start, const Vector2D& direction, const Circle2D& circle) {
        const Vector2D fromCenter = start - circle.GetCenter();
        const float r = circle.GetRadius();
        a = direction.Dot(direction);
        b = 2.0f * direction.Dot(fromCenter);
        const float c = fromCenter.Dot(fromCenter) - r * r;
        discriminant = b * b - 4.0f * a * c;
    }

    // A zero direction has no quadratic: every t would divide 0 by 0.
    bool Degenerate() const { return a == 0.0f; }
    float Double() const { return -b / (2.0f * a); }
    float Lower() const { return (-b - std::sqrt(discriminant)) / (2.0f * a); }
    float Upper() const { return (-b + std::sqrt(discriminant)) / (2.0f * a); }
};

inline bool InUnitRange(float t) { return t >= 0.0f && t <= 1.0f; }

// acos of a cosine that rounding may have pushed just past +-1.
inline float ClampedArcCosine(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)); }

}  // namespace Math::Detail
