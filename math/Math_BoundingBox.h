#pragma once
// Math::BoundingBox: an axis-aligned box kept as its centre, its 8 corners and
// its 6 outward face planes, and the merging of boxes for the scene graph.

#include "Math_Plane.h"
#include "Math_Vector3D.h"

#include <cstddef>
#include <span>

namespace Math {

struct BoundingBox {
    Vector3D center;
    // With X, Y, Z the maxima and x, y, z the minima: (X,Y,Z), (x,Y,Z),
    // (x,Y,z), (X,Y,z), (X,y,Z), (x,y,Z), (x,y,z), (X,y,z).
    Vector3D corners[8];
    // Top (+y), bottom (-y), front (+z), back (-z), right (+x), left (-x);
    // normals not normalised.
    Plane planes[6];

    // The box around every corner of `boxes`, grown by `margin` on every side
    // (a negative margin counts as 0). The centre is that of the boxes without
    // the margin. An empty list leaves the box unchanged.
    void SetFromBoxes(std::span<const BoundingBox> boxes, float margin);
};

// Creates and frees the two-entry scratch list that MergeBoundingBoxes works
// in. The engine main calls them at the start and end of the run.
void InitializeBoxScratch();
void ShutdownBoxScratch();

// The box around `a` and `b`, grown by `margin`. Main thread only: it works
// in the process-wide scratch list.
BoundingBox MergeBoundingBoxes(const BoundingBox& a, const BoundingBox& b, float margin);

}  // namespace Math
