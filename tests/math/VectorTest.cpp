/*
 * Checks the value types' layout at compile time, then their arithmetic, normalisation, tolerance
 * tests, point and plane classification, and plane setup. The static_asserts require each plain
 * type to have no virtual table, to be trivially copyable with standard layout, and to have an
 * exact size. The four 2D shapes must instead be polymorphic. The tests pin edge cases where
 * similar calls differ: Normalize against Normalized near zero, 2D against 3D normalisation, and
 * projection onto a line with no direction.
 */
#include "Math_Circle2D.h"
#include "Math_Color.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Matrix3.h"
#include "Math_Matrix4.h"
#include "Math_Plane.h"
#include "Math_Point2D.h"
#include "Math_Quaternion.h"
#include "Math_Ray2D.h"
#include "Math_Sphere.h"
#include "Math_Vector2D.h"
#include "Math_Vector3D.h"
#include "Math_Vector4D.h"
#include "Math_BoundingBox.h"
#include "Math_Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

using namespace Math;

// Size is the exact byte count, so an added field or padding changes sizeof and fails at compile
// time.
template <typename T, std::size_t Size>
constexpr bool IsPlainValue() {
    return !std::is_polymorphic_v<T> && std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
           sizeof(T) == Size;
}

// Other modules copy these types into saved records and GPU arrays; a virtual
// table or padding would break that.
static_assert(IsPlainValue<Point2D, 8>());
static_assert(IsPlainValue<Vector2D, 8>());
static_assert(IsPlainValue<Vector3D, 12>());
static_assert(IsPlainValue<Vector4D, 16>());
static_assert(IsPlainValue<Quaternion, 16>());
static_assert(IsPlainValue<Color, 16>());
static_assert(IsPlainValue<Matrix4, 64>());
static_assert(IsPlainValue<Matrix3, 36>());
static_assert(IsPlainValue<Plane, 40>());
static_assert(IsPlainValue<Sphere, 16>());
// 12 + 8*12 + 6*40 gives 348 bytes, built from Vector3D's 12 and Plane's 40; Frustum's sum gives
// 400.
static_assert(IsPlainValue<BoundingBox, 12 + 8 * 12 + 6 * 40>());
static_assert(IsPlainValue<Frustum, 64 + 6 * 40 + 8 * 12>());
// The shapes carry the script interface.
static_assert(std::is_polymorphic_v<LineSegment2D> && std::is_polymorphic_v<Circle2D> &&
              std::is_polymorphic_v<Ray2D> && std::is_polymorphic_v<Line2D>);

TEST(ValueTypes, Defaults) {
    EXPECT_EQ(Point2D(), Point2D(0, 0));
    EXPECT_EQ(Vector3D(), Vector3D(0, 0, 0));
    // Sphere and Circle2D default to radius 1, not 0.
    EXPECT_EQ(Sphere().radius, 1.0f);
    EXPECT_EQ(Sphere().center, Vector3D());
    EXPECT_EQ(Matrix4(), Matrix4::Identity());
    const float identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(Matrix3(), Matrix3(identity3));
    EXPECT_EQ(Circle2D().GetRadius(), 1.0f);
    EXPECT_EQ(Frustum().projection, Matrix4());
    // A default Frustum's planes have zero normals.
    EXPECT_EQ(Frustum().planes[0].normal, Vector3D());
}

TEST(Vector2DTest, PointAndVectorArithmetic) {
    const Point2D p(1, 2);
    const Point2D q(4, 6);
    EXPECT_EQ(q - p, Vector2D(3, 4));
    EXPECT_EQ(p + Vector2D(3, 4), q);
    EXPECT_EQ(q - Vector2D(3, 4), p);
    Point2D r = p;
    r += Vector2D(1, 1);
    r -= Vector2D(0, 2);
    EXPECT_EQ(r, Point2D(2, 1));
    EXPECT_EQ(-Vector2D(1, -2), Vector2D(-1, 2));
    EXPECT_EQ(Vector2D(1, 2) * 3.0f, 3.0f * Vector2D(1, 2));
    EXPECT_EQ(Vector2D(3, 6) / 3.0f, Vector2D(1, 2));
    EXPECT_EQ(Vector2D(4, 1) - Vector2D(1, 1), Vector2D(3, 0));
    EXPECT_FLOAT_EQ(Vector2D(3, 4).Length(), 5.0f);
    EXPECT_EQ(Vector2D(2, 3).Dot(Vector2D(4, 5)), DotProduct(Vector2D(2, 3), Vector2D(4, 5)));
    EXPECT_EQ(DotProduct(Vector2D(2, 3), Vector2D(4, 5)), 23.0f);
    // Equality is exact in both components.
    EXPECT_NE(Vector2D(1, 2), Vector2D(1, 2.0000002f));
    // Even a one-ulp difference in one component makes two points unequal.
    EXPECT_TRUE(Point2D(1, 2) != Point2D(1.0000001f, 2));
    Vector2D z(5, 6);
    z.SetZero();
    EXPECT_EQ(z, Vector2D());
}

TEST(Vector2DTest, NormalizeAndNormalizedDisagreeNearZero) {
    struct Case {
        Vector2D input;
        Vector2D normalizeGives;   // in place, tolerance 0.0005
        Vector2D normalizedGives;  // new vector, exact zero only
    };
    // (0.0003, 0) comes back unchanged from Normalize but as (1, 0) from Normalized. Only the zero
    // vector gives zero from both.
    const Case cases[] = {
        {{0.0003f, 0}, {0.0003f, 0}, {1, 0}},
        {{0.0005f, 0}, {0.0005f, 0}, {1, 0}},  // the tolerance is inclusive
        {{0, -0.0006f}, {0, -1}, {0, -1}},
        {{0, 0}, {0, 0}, {0, 0}},
        {{3, 4}, {0.6f, 0.8f}, {0.6f, 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.x << "," << c.input.y);
        Vector2D v = c.input;
        v.Normalize();
        EXPECT_FLOAT_EQ(v.x, c.normalizeGives.x);
        EXPECT_FLOAT_EQ(v.y, c.normalizeGives.y);
        const Vector2D n = Normalized(c.input);
        EXPECT_FLOAT_EQ(n.x, c.normalizedGives.x);
        EXPECT_FLOAT_EQ(n.y, c.normalizedGives.y);
    }
}

TEST(Vector2DTest, IsWithinToleranceIncludesBothBounds) {
    EXPECT_TRUE(IsWithinTolerance(1.5f, 1.0f, 0.5f));
    EXPECT_TRUE(IsWithinTolerance(0.5f, 1.0f, 0.5f));
    EXPECT_FALSE(IsWithinTolerance(1.5001f, 1.0f, 0.5f));
    EXPECT_FALSE(IsWithinTolerance(0.4999f, 1.0f, 0.5f));
    EXPECT_TRUE(IsNearZero(-0.0005f));
    // The bound is inclusive and applies to either sign: -0.0005 passes, 0.00051 does not.
    EXPECT_FALSE(IsNearZero(0.00051f));
}

TEST(Point2DTest, ClassifyToCircle) {
    const Circle2D circle(Point2D(1, 1), 2.0f);
    EXPECT_EQ(Point2D(4, 1).ClassifyToCircle(circle), kOutside);
    EXPECT_EQ(Point2D(1.5f, 1).ClassifyToCircle(circle), kInside);
    // A point exactly on the circle, at distance 2 from (1, 1), classifies as kCrossing.
    EXPECT_EQ(Point2D(1, 3).ClassifyToCircle(circle), kCrossing);
}

TEST(Point2DTest, ProjectToLine) {
    const Point2D p(3, 4);
    Point2D foot(-9, -9);
    // Direction not normalised: the foot does not depend on its length.
    EXPECT_FLOAT_EQ(p.ProjectToLine(Point2D(0, 1), Vector2D(5, 0), foot), 3.0f);
    EXPECT_EQ(foot, Point2D(3, 1));

    const Line2D diagonal(Point2D(0, 0), Vector2D(2, 2));
    EXPECT_FLOAT_EQ(Point2D(2, 0).ProjectToLine(diagonal, foot), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(foot.x, 1.0f);
    EXPECT_FLOAT_EQ(foot.y, 1.0f);

    // Behind a ray's origin the foot still lies on the ray's line.
    const Ray2D ray(Point2D(0, 0), Vector2D(1, 0));
    // (-2, 1) projects to (-2, 0), behind the origin, at distance 1.
    EXPECT_FLOAT_EQ(Point2D(-2, 1).ProjectToLine(ray, foot), 1.0f);
    EXPECT_EQ(foot, Point2D(-2, 0));
}

TEST(Point2DTest, ProjectToLineWithZeroDirectionKeepsTheFoot) {
    // Every form leaves the foot alone rather than writing 0/0, and measures
    // to what it held.
    const Point2D p(3, 4);
    Point2D foot(0, 0);
    // With no direction, the distance is measured to the foot's old value: (3, 4) to (0, 0) is 5.
    EXPECT_FLOAT_EQ(p.ProjectToLine(Line2D(Point2D(7, 7), Vector2D()), foot), 5.0f);
    EXPECT_EQ(foot, Point2D(0, 0));
    EXPECT_FLOAT_EQ(p.ProjectToLine(Ray2D(Point2D(7, 7), Vector2D()), foot), 5.0f);
    EXPECT_FLOAT_EQ(p.ProjectToLine(Point2D(7, 7), Vector2D(), foot), 5.0f);
    EXPECT_EQ(foot, Point2D(0, 0));
}

TEST(Vector3DTest, ArithmeticAndCrossProduct) {
    Vector3D v(1, 2, 3);
    v += Vector3D(1, 1, 1);
    EXPECT_EQ(v, Vector3D(2, 3, 4));
    EXPECT_EQ(v - Vector3D(2, 2, 2), Vector3D(0, 1, 2));
    EXPECT_EQ(v * 2.0f, Vector3D(4, 6, 8));
    EXPECT_EQ(CrossProduct(1, 0, 0, 0, 1, 0), Vector3D(0, 0, 1));
    EXPECT_EQ(CrossProduct(0, 1, 0, 1, 0, 0), Vector3D(0, 0, -1));
    EXPECT_EQ(CrossProduct(Vector3D(2, 3, 4), Vector3D(5, 6, 7)), Vector3D(-3, 6, -3));

    Vector3D n(0, 3, 4);
    n.Normalize();
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    Vector3D zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vector3D());
    Vector3D tiny(0.0001f, 0, 0);  // only exactly 0 is left alone in 3D
    tiny.Normalize();
    // Unlike the 2D Normalize, a length of 0.0001 is scaled up to 1.
    EXPECT_FLOAT_EQ(tiny.x, 1.0f);
}

TEST(Vector3DTest, ClassifyToPlane) {
    Plane plane;
    // Set takes a point and a normal; here the normal (0, 0, 2) is not unit length.
    plane.Set(Vector3D(0, 0, -5), Vector3D(0, 0, 2));
    struct Case {
        Vector3D point;
        int expected;
    };
    const Case cases[] = {
        // Within 0.05 of the stored point counts as on the plane, although
        // the point is in front of it.
        {{0, 0, -4.96f}, kCrossing},
        {{0.03f, 0, -5.03f}, kCrossing},
        {{0, 0, -4.94f}, kInFront},
        {{0, 0, -5.06f}, kBehind},
        {{100, -20, 3}, kInFront},
        {{100, -20, -50}, kBehind},
        // Far from the stored point but exactly on the surface.
        {{100, -20, -5}, kCrossing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_EQ(c.point.ClassifyToPlane(plane), c.expected);
    }
}

TEST(PlaneTest, SetFromCoefficientsChoosesAPointOnAnAxis) {
    struct Case {
        float a, b, c, d;
        Vector3D point;
    };
    // Set chooses its point on the z axis at -d/c unless c is near zero, then on the y axis at
    // -d/b, then on the x axis at -d/a. For (0, 0, 2, 4) that gives (0, 0, -2); with all three
    // near zero the old point stays.
    const Case cases[] = {
        {0, 0, 2, 4, {0, 0, -2}},
        {1, 1, 0.0004f, 3, {0, -3, 0}},  // c near zero: the y axis
        {2, 0.0005f, 0, 4, {-2, 0, 0}},
        {0.0001f, 0, 0, 4, {9, 9, 9}},   // all near zero: the point is kept
    };
    for (const Case& c : cases) {
        Plane plane;
        plane.point = {9, 9, 9};
        plane.Set(c.a, c.b, c.c, c.d);
        EXPECT_EQ(plane.point, c.point);
        EXPECT_EQ(plane.normal, Vector3D(c.a, c.b, c.c));
        EXPECT_EQ(plane.d, c.d);
    }

    Plane plane;
    plane.Set(Vector3D(1, 2, 3), Vector3D(0, 2, 0));
    EXPECT_EQ(plane.b, 2.0f);
    // d is minus the dot product of normal and point: -(0*1 + 2*2 + 0*3) = -4.
    EXPECT_EQ(plane.d, -4.0f);
    EXPECT_EQ(plane.normal, Vector3D(0, 2, 0));  // kept, not normalised
}

}  // namespace
