/*
 * Checks Frustum and BoundingBox: the corners and planes SetFromProjection derives from
 * perspective and orthographic matrices, how Classify sorts axis-aligned boxes against them, and
 * how Transform moves them. Boxes come from MakeBox, which goes through SetFromBoxes. The last
 * tests check SetFromBoxes and MergeBoundingBoxes directly, including the margin and the scratch
 * list that InitializeBoxScratch and ShutdownBoxScratch bracket.
 */
#include "Math_BoundingBox.h"
#include "Math_Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Math;

void ExpectNear(const Vector3D& actual, const Vector3D& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The box spanning low..high, built the way the scene graph builds them.
BoundingBox MakeBox(const Vector3D& low, const Vector3D& high) {
    // Only the corners are filled in, seven at low and one at high. SetFromBoxes then derives the
    // whole box from these extremes.
    BoundingBox seed;
    for (Vector3D& c : seed.corners) c = low;
    seed.corners[0] = high;
    BoundingBox box;
    box.SetFromBoxes({&seed, 1}, 0.0f);
    return box;
}

TEST(FrustumTest, SetFromPerspectiveProjection) {
    // fov 90 gives tan = 1: the near plane is 2 x 1 units wide per unit of
    // depth at aspect 2.
    Frustum frustum;
    const Matrix4 projection = Matrix4::Perspective(90, 2, 1, 100);
    frustum.SetFromProjection(projection);
    EXPECT_EQ(frustum.projection, projection);

    // Corner order is near top-right, near top-left, far top-left, far top-right, then the same
    // four along the bottom. At depth 100 the half-extents are 200 by 100.
    const Vector3D expectedCorners[8] = {{2, 1, -1},     {-2, 1, -1},     {-200, 100, -100}, {200, 100, -100},
                                         {2, -1, -1},    {-2, -1, -1},    {-200, -100, -100}, {200, -100, -100}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(frustum.corners[i], expectedCorners[i], 1e-3f);
    }

    // Normalised planes, inside in front: top, bottom, near, far, right, left.
    const float s2 = 1.0f / std::sqrt(2.0f);
    const float s5 = 1.0f / std::sqrt(5.0f);
    // Each side plane passes through the eye. The right one holds (2, 0, -1), and (-1, 0, -2) /
    // sqrt(5) is perpendicular to that point and points inward.
    const Vector3D normals[6] = {{0, -s2, -s2}, {0, s2, -s2}, {0, 0, -1}, {0, 0, 1}, {-s5, 0, -2 * s5}, {s5, 0, -2 * s5}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(frustum.planes[i].normal, normals[i], 1e-6f);
    }
    // d is minus the dot of the normal with the plane point. The near normal (0, 0, -1) at point
    // (0, 0, -1) gives d = -1, and the far normal (0, 0, 1) at z = -100 gives d = 100.
    EXPECT_NEAR(frustum.planes[Frustum::kNear].d, -1.0f, 1e-5f);
    ExpectNear(frustum.planes[Frustum::kNear].point, {0, 0, -1}, 1e-5f);
    EXPECT_NEAR(frustum.planes[Frustum::kFar].d, 100.0f, 1e-3f);
    ExpectNear(frustum.planes[Frustum::kFar].point, {0, 0, -100}, 1e-3f);
    ExpectNear(frustum.planes[Frustum::kRight].point, {0, 0, 0}, 0);
}

TEST(FrustumTest, ClassifyBoxes) {
    Frustum frustum;
    frustum.SetFromProjection(Matrix4::Perspective(90, 1, 1, 100));
    struct Case {
        const char* name;
        Vector3D low, high;
        int expected;
    };
    // With fov 90 and aspect 1 the side planes are |x| = -z and |y| = -z. Over the straddling box
    // at z -12..-10, the right plane runs from x = 10 to 12, inside the box's x 8..12. A box that
    // holds the whole frustum is expected as kCrossing, not kInside.
    const Case cases[] = {
        {"well inside", {-1, -1, -10}, {1, 1, -8}, kInside},
        {"behind the near plane", {-0.2f, -0.2f, -0.8f}, {0.2f, 0.2f, -0.3f}, kOutside},
        {"behind the camera", {-1, -1, 2}, {1, 1, 4}, kOutside},
        {"beyond the far plane", {-1, -1, -130}, {1, 1, -110}, kOutside},
        {"left of the left plane", {-30, -1, -12}, {-20, 1, -10}, kOutside},
        {"straddling the right plane", {8, -1, -12}, {12, 1, -10}, kCrossing},
        {"straddling the near plane", {-0.2f, -0.2f, -2}, {0.2f, 0.2f, -0.5f}, kCrossing},
        {"enclosing the whole frustum", {-500, -500, -500}, {500, 500, 500}, kCrossing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frustum.Classify(MakeBox(c.low, c.high)), c.expected);
    }
}

TEST(FrustumTest, TransformMovesPlanesAndCornersButNotTheProjection) {
    const Matrix4 projection = Matrix4::Perspective(90, 2, 1, 100);
    Frustum frustum;
    frustum.SetFromProjection(projection);
    const BoundingBox nearBox = MakeBox({-0.5f, -0.5f, -8}, {0.5f, 0.5f, -6});
    EXPECT_EQ(frustum.Classify(nearBox), kInside);

    Frustum moved = frustum;
    // Moving 10 along -z puts the near plane at z = -11, so nearBox now sits between the eye and
    // the near plane. d follows the plane point: -(0, 0, -1)·(0, 0, -11) = -11.
    moved.Transform(Matrix4::Translation(0, 0, -10));
    EXPECT_EQ(moved.projection, projection);
    ExpectNear(moved.corners[0], {2, 1, -11}, 1e-4f);
    ExpectNear(moved.planes[Frustum::kNear].normal, {0, 0, -1}, 1e-6f);
    EXPECT_NEAR(moved.planes[Frustum::kNear].d, -11.0f, 1e-4f);
    EXPECT_EQ(moved.Classify(nearBox), kOutside);
    EXPECT_EQ(moved.Classify(MakeBox({-0.5f, -0.5f, -18}, {0.5f, 0.5f, -16})), kInside);

    // Turned a quarter about z, the wide axis of the view becomes y.
    const BoundingBox wideBox = MakeBox({2.5f, -0.1f, -2}, {2.8f, 0.1f, -1.9f});
    EXPECT_EQ(frustum.Classify(wideBox), kInside);
    Frustum turned = frustum;
    turned.Transform(Matrix4::RotationZ(90));
    EXPECT_EQ(turned.Classify(wideBox), kOutside);
    ExpectNear(turned.corners[0], {-1, 2, -1}, 1e-5f);
}

TEST(FrustumTest, OrthographicProjectionGivesFiniteCorners) {
    Frustum frustum;
    frustum.SetFromProjection(Matrix4::Orthographic(0, 1280, 0, 768));
    // Depth -1..1 in eye space runs from z = 1 (near) to z = -1 (far).
    ExpectNear(frustum.corners[0], {1280, 768, 1}, 1e-3f);
    ExpectNear(frustum.corners[6], {0, 0, -1}, 1e-3f);
    EXPECT_EQ(frustum.Classify(MakeBox({10, 10, -0.5f}, {20, 20, 0.5f})), kInside);
    EXPECT_EQ(frustum.Classify(MakeBox({1300, 10, -0.5f}, {1400, 20, 0.5f})), kOutside);
    // A box spanning x 1270..1290 straddles the right edge at 1280.
    EXPECT_EQ(frustum.Classify(MakeBox({1270, 10, -0.5f}, {1290, 20, 0.5f})), kCrossing);
}

TEST(BoundingBoxTest, SetFromBoxesWithMargin) {
    const BoundingBox a = MakeBox({0, 0, 0}, {1, 2, 3});
    const BoundingBox b = MakeBox({-1, 1, 1}, {0.5f, 4, 2});
    BoundingBox box;
    const BoundingBox list[2] = {a, b};
    // The union without margin is x -1..1, y 0..4, z 0..3. A margin of 1 widens each side to give
    // the corners below, while the centre stays at the middle of the bare union.
    box.SetFromBoxes(list, 1.0f);

    // The centre ignores the margin.
    EXPECT_EQ(box.center, Vector3D(0, 2, 1.5f));
    const Vector3D corners[8] = {{2, 5, 4}, {-2, 5, 4}, {-2, 5, -1}, {2, 5, -1},
                                 {2, -1, 4}, {-2, -1, 4}, {-2, -1, -1}, {2, -1, -1}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.corners[i], corners[i]) << i;

    // Face normals point outward and keep the length of the edge product
    // (width 4, height 6, depth 5).
    const Vector3D normals[6] = {{0, 20, 0}, {0, -20, 0}, {0, 0, 24}, {0, 0, -24}, {30, 0, 0}, {-30, 0, 0}};
    // Planes run top, bottom, +z, -z, +x, -x, and the through array names the corner each plane's
    // point sits on. For example, the -z plane sits on corner 6, (-2, -1, -1).
    const int through[6] = {0, 4, 4, 6, 4, 5};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(box.planes[i].normal, normals[i]);
        EXPECT_EQ(box.planes[i].point, corners[through[i]]);
        EXPECT_EQ(box.center.ClassifyToPlane(box.planes[i]), kBehind);
    }

    // A negative margin counts as none.
    BoundingBox tight;
    // The corners then match the bare union, x -1..1, y 0..4, z 0..3.
    tight.SetFromBoxes(list, -3.0f);
    EXPECT_EQ(tight.corners[0], Vector3D(1, 4, 3));
    EXPECT_EQ(tight.corners[6], Vector3D(-1, 0, 0));

    // An empty list leaves the box alone.
    BoundingBox untouched = a;
    untouched.SetFromBoxes({}, 1.0f);
    EXPECT_EQ(untouched.corners[0], a.corners[0]);
}

TEST(BoundingBoxTest, MergeBoundingBoxes) {
    const BoundingBox a = MakeBox({0, 0, 0}, {1, 1, 1});
    const BoundingBox b = MakeBox({5, -2, 0}, {6, 0, 0.5f});
    // Before the scratch list exists (tools, tests) it still works.
    const BoundingBox early = MergeBoundingBoxes(a, b, 0.5f);
    InitializeBoxScratch();
    const BoundingBox merged = MergeBoundingBoxes(a, b, 0.5f);
    // Merging a box with itself, by reference, through the scratch list.
    const BoundingBox self = MergeBoundingBoxes(merged, merged, 0.0f);
    ShutdownBoxScratch();
    // The union is x 0..6, y -2..1, z 0..1, and 0.5 on each side gives these corners. The centre
    // (3, -0.5, 0.5) again ignores the margin.
    EXPECT_EQ(merged.corners[0], Vector3D(6.5f, 1.5f, 1.5f));
    EXPECT_EQ(merged.corners[6], Vector3D(-0.5f, -2.5f, -0.5f));
    EXPECT_EQ(merged.center, Vector3D(3, -0.5f, 0.5f));
    // The results are copies returned by value, so they can be compared after ShutdownBoxScratch.
    // All three paths must agree corner for corner.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(early.corners[i], merged.corners[i]);
        EXPECT_EQ(self.corners[i], merged.corners[i]);
    }
}

}  // namespace
