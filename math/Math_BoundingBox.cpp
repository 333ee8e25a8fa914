/*
 * Builds axis-aligned boxes around other boxes. SetFromBoxes scans every corner of every input for
 * per-axis minima and maxima, takes the centre from those extremes, writes the eight corners from
 * the extremes pushed out by the margin, then sets each of the six face planes from three of those
 * corners. MergeBoundingBoxes copies its two inputs into a two-entry list (the process-wide
 * scratch list once InitializeBoxScratch has run, else a local array) and passes it to
 * SetFromBoxes.
 */
#include "Math_BoundingBox.h"

#include "Core_Base.h"

#include <algorithm>

namespace Math {

namespace {

BoundingBox* g_scratch = nullptr;  // two entries, between Initialize and Shutdown

// The outward normal of a face: the cross product of two of its edges.
Vector3D FaceNormal(const Vector3D& origin, const Vector3D& first, const Vector3D& second) {
    // The normal's length is the face area and its sign follows the argument order: for the top
    // face, (0,0,z-Z) cross (x-X,0,0) gives (0,(z-Z)(x-X),0), positive y because both factors are
    // negative.
    return CrossProduct(first - origin, second - origin);
}

}  // namespace

void BoundingBox::SetFromBoxes(std::span<const BoundingBox> boxes, float margin) {
    if (boxes.empty()) return;
    if (margin < 0.0f) margin = 0.0f;

    Vector3D low = boxes[0].corners[0];
    Vector3D high = low;
    for (const BoundingBox& box : boxes) {
        for (const Vector3D& c : box.corners) {
            low.x = std::min(low.x, c.x);
            low.y = std::min(low.y, c.y);
            low.z = std::min(low.z, c.z);
            high.x = std::max(high.x, c.x);
            high.y = std::max(high.y, c.y);
            high.z = std::max(high.z, c.z);
        }
    }

    center = {(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, (low.z + high.z) / 2.0f};

    // For example low.x -1, high.x 3 and margin 0.5 give x -1.5 and X 3.5, while the centre's x
    // stays 1.
    const float X = high.x + margin, x = low.x - margin;
    const float Y = high.y + margin, y = low.y - margin;
    const float Z = high.z + margin, z = low.z - margin;
    corners[0] = {X, Y, Z};
    corners[1] = {x, Y, Z};
    corners[2] = {x, Y, z};
    corners[3] = {X, Y, z};
    corners[4] = {X, y, Z};
    corners[5] = {x, y, Z};
    corners[6] = {x, y, z};
    corners[7] = {X, y, z};

    const Vector3D* k = corners;
    planes[0].Set(k[0], FaceNormal(k[0], k[3], k[1]));  // top
    planes[1].Set(k[4], FaceNormal(k[4], k[5], k[7]));  // bottom
    planes[2].Set(k[4], FaceNormal(k[4], k[0], k[5]));  // front
    planes[3].Set(k[6], FaceNormal(k[6], k[2], k[7]));  // back
    planes[4].Set(k[4], FaceNormal(k[4], k[7], k[0]));  // right
    planes[5].Set(k[5], FaceNormal(k[5], k[1], k[6]));  // left
}

void InitializeBoxScratch() {
    if (g_scratch == nullptr) g_scratch = ENGINE_NEW BoundingBox[2];
}

void ShutdownBoxScratch() {
    delete[] g_scratch;
    g_scratch = nullptr;
}

BoundingBox MergeBoundingBoxes(const BoundingBox& a, const BoundingBox& b, float margin) {
    // Outside Initialize..Shutdown a local list stands in for the scratch one.
    BoundingBox local[2];
    BoundingBox* list = g_scratch != nullptr ? g_scratch : local;
    list[0] = a;
    list[1] = b;
    BoundingBox merged;
    merged.SetFromBoxes(std::span<const BoundingBox>(list, 2), margin);
    return merged;
}

}  // namespace Math
