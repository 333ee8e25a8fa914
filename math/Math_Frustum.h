#pragma once
// Math::Frustum: the view volume of a camera as six inward-facing planes and
// eight corners, built from the projection matrix and moved into the world.

#include "Math_BoundingBox.h"
#include "Math_Matrix4.h"
#include "Math_Plane.h"
#include "Math_Vector3D.h"

namespace Math {

struct Frustum {
    enum PlaneIndex { kTop, kBottom, kNear, kFar, kRight, kLeft };

    Matrix4 projection;
    Plane planes[6];
    // Near top right, near top left, far top left, far top right, then the
    // same four along the bottom.
    Vector3D corners[8];

    // Stores `matrix` and derives the planes (normalised, inside in front)
    // and the corners in eye space, the camera looking down -z.
    void SetFromProjection(const Matrix4& matrix);
    // Moves the planes and corners by `transform`; the projection stays.
    void Transform(const Matrix4& transform);
    // kInside when no corner of the box is behind any plane, kOutside when
    // all eight are behind one plane, else kCrossing.
    int Classify(const BoundingBox& box) const;
};

}  // namespace Math
