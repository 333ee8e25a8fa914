#pragma once
// Tolerances, angle conversions and the classification result codes shared by
// the 2D shapes, the 3D planes and the collision engine.

namespace Math {

// Decides "near zero" for lengths, determinants, cross products and plane
// coefficients. Every other comparison is exact: the collision rules depend
// on it.
inline constexpr float kTolerance = 0.0005f;
// Decides whether a 3D point lies on a plane (distance to the plane's point).
inline constexpr float kPlaneTolerance = 0.05f;

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kHalfDegreesToRadians = 0.008726646f;
inline constexpr float kRadiansToDegrees = 57.29578f;

// target - tolerance <= value <= target + tolerance.
inline bool IsWithinTolerance(float value, float target, float tolerance) {
    return target - tolerance <= value && value <= target + tolerance;
}

inline bool IsNearZero(float value) { return IsWithinTolerance(value, 0.0f, kTolerance); }

// Classification results. The numbers are stored in collision contact records
// and seen by scripts, so they never change.
enum Classification : int {
    kCrossing = 0,            // one crossing point (a line and a circle: two)
    kNoContact = 1,
    kOutside = 2,             // point outside a circle, or separate circles
    kInside = 3,              // point inside a circle, or this circle inside the other
    kInFront = 8,             // 3D point in front of a plane
    kBehind = 9,              // 3D point behind a plane
    kTouching = 13,           // tangent to a circle
    kOnePoint = 14,
    kTwoPoints = 15,
    kCollinearOverlap = 19,   // also identical circles, a segment on a line, identical lines
    kParallel = 20,           // parallel and apart
    kCollinearDisjoint = 21,
    kRaysFacing = 22,         // collinear rays facing each other
    kRaysSameWay = 23,        // collinear rays pointing the same way
    kContainsCircle = 26,     // the other circle lies inside this one
    kTouchingInside = 27,
    kTouchingOutside = 28,
};

}  // namespace Math
