/*
 * Table-driven checks of how rays and lines classify against the unit circle and against each
 * other, and of their direction predicates and angles. Each case gives the expected code and the
 * outputs it should write. Every output starts at kUnwritten, and ExpectPoint or ExpectSegment
 * confirm that outputs a case leaves empty still hold it. A classification that writes where it
 * should not therefore fails. SCOPED_TRACE labels each failure with the case name, and cases with
 * a zero direction check that degenerate rays and lines still give a defined code.
 */
#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Ray2D.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace Math;
using MathTest::ExpectPoint;
using MathTest::ExpectSegment;
using MathTest::kUnwritten;
using MathTest::Seg;
using OptPoint = std::optional<Point2D>;
using OptSegment = std::optional<LineSegment2D>;
using OptRay = std::optional<Ray2D>;

// The direction is not normalised, so cases can also test direction lengths other than one, such
// as (0, 4).
Ray2D R(float ox, float oy, float rx, float ry) { return Ray2D(Point2D(ox, oy), Vector2D(rx, ry)); }
Line2D L(float px, float py, float lx, float ly) { return Line2D(Point2D(px, py), Vector2D(lx, ly)); }

// Every circle case uses radius 1 about the origin, so expected contact points sit at plus or
// minus 1 on an axis.
const Circle2D kUnit(Point2D(0, 0), 1);

TEST(RayTest, ClassifyToCircle) {
    struct Case {
        const char* name;
        Ray2D ray;
        int code;
        OptPoint first, second;
    };
    // Point order follows the ray: from (-10, 0) heading east, first is (-1, 0) and second is (1,
    // 0). A ray starting inside the circle meets it once, at its exit. A ray whose origin lies
    // past the circle in its direction meets nothing.
    const Case cases[] = {
        {"through", R(-10, 0, 1, 0), kTwoPoints, Point2D(-1, 0), Point2D(1, 0)},
        {"through, long direction", R(0, -10, 0, 4), kTwoPoints, Point2D(0, -1), Point2D(0, 1)},
        {"from the centre", R(0, 0, 1, 0), kOnePoint, Point2D(1, 0), {}},
        {"circle behind", R(10, 0, 1, 0), kNoContact, {}, {}},
        // A tangent ray meets the circle at one point.
        {"tangent ahead", R(-10, 1, 1, 0), kOnePoint, Point2D(0, 1), {}},
        {"tangent behind", R(10, 1, 1, 0), kNoContact, {}, {}},
        {"missing", R(-10, 2, 1, 0), kNoContact, {}, {}},
        {"without direction", R(1, 0, 0, 0), kNoContact, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D first = kUnwritten;
        Point2D second = kUnwritten;
        EXPECT_EQ(c.ray.ClassifyToCircle(kUnit, first, second), c.code);
        ExpectPoint(first, c.first, "first");
        ExpectPoint(second, c.second, "second");
    }
}

TEST(RayTest, Tangent) {
    struct Case {
        const char* name;
        Ray2D ray;
        bool tangent;
        OptPoint point;
    };
    // The tolerance case sits at y 1.00005, just outside the radius, yet still counts as tangent.
    // The point it reports is the foot (0, 1.00005), not a point on the circle.
    const Case cases[] = {
        {"ahead", R(-10, 1, 1, 0), true, Point2D(0, 1)},
        {"within the tolerance", R(-0.5f, 1.00005f, 1, 0), true, Point2D(0, 1.00005f)},
        {"behind", R(10, 1, 1, 0), false, {}},
        {"crossing", R(-10, 0, 1, 0), false, {}},
        {"without direction", R(0, 1, 0, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        EXPECT_EQ(c.ray.Tangent(kUnit, point), c.tangent);
        ExpectPoint(point, c.point, "point");
    }
}

TEST(RayTest, ClassifyToRay) {
    struct Case {
        const char* name;
        Ray2D self, other;
        int code;
        OptPoint point;
        OptSegment segment;
        OptRay ray;
    };
    const Ray2D east = R(0, 0, 1, 0);
    // Only the facing cases write the overlap segment, which runs from this ray's origin to the
    // other's. Only the same-way cases write a ray: the one whose origin lies further along, with
    // its own direction length kept, as in (5, 0, 2, 0). Rays sharing an origin report that origin
    // as a crossing whichever way they point.
    const Case cases[] = {
        {"crossing", east, R(5, -5, 0, 1), kCrossing, Point2D(5, 0), {}, {}},
        {"crossing at the other's origin", east, R(5, 0, 0, 2), kCrossing, Point2D(5, 0), {}, {}},
        {"other points away", east, R(5, 5, 0, 1), kNoContact, {}, {}, {}},
        {"this points away", R(0, 0, -1, 0), R(5, -5, 0, 1), kNoContact, {}, {}, {}},
        {"parallel", east, R(0, 3, 1, 0), kParallel, {}, {}, {}},
        {"facing", east, R(5, 0, -1, 0), kRaysFacing, {}, Seg(0, 0, 5, 0), {}},
        {"facing, seen from the other", R(5, 0, -1, 0), east, kRaysFacing, {}, Seg(5, 0, 0, 0), {}},
        {"same way, other ahead", east, R(5, 0, 1, 0), kRaysSameWay, {}, {}, R(5, 0, 1, 0)},
        {"same way, this ahead", R(5, 0, 2, 0), east, kRaysSameWay, {}, {}, R(5, 0, 2, 0)},
        {"same way, vertical", R(0, 0, 0, 1), R(0, 5, 0, 3), kRaysSameWay, {}, {}, R(0, 5, 0, 3)},
        {"back to back", R(0, 0, -1, 0), R(5, 0, 1, 0), kCollinearDisjoint, {}, {}, {}},
        {"shared origin, opposite", R(3, 3, 1, 0), R(3, 3, -1, 0), kCrossing, Point2D(3, 3), {}, {}},
        {"shared origin, same way", R(3, 3, 1, 0), R(3, 3, 2, 0), kCrossing, Point2D(3, 3), {}, {}},
        // A ray without direction passes the side test; it meets nothing.
        {"this without direction", R(7, 7, 0, 0), east, kCollinearDisjoint, {}, {}, {}},
        {"other without direction, off the line", east, R(7, 7, 0, 0), kParallel, {}, {}, {}},
        {"other without direction, on the line", east, R(7, 0, 0, 0), kCollinearDisjoint, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        LineSegment2D segment(kUnwritten, kUnwritten);
        // The ray output is compared whole, so its sentinel also has an unusual direction.
        // Equality then shows that origin and direction were both left alone.
        const Ray2D unwrittenRay(kUnwritten, Vector2D(-999, -999));
        Ray2D ray = unwrittenRay;
        EXPECT_EQ(c.self.ClassifyToRay(c.other, point, segment, ray), c.code);
        ExpectPoint(point, c.point, "point");
        ExpectSegment(segment, c.segment, "overlap segment");
        EXPECT_EQ(ray, c.ray ? *c.ray : unwrittenRay);
    }
}

TEST(RayTest, DirectionPredicatesAndAngle) {
    const Ray2D east = R(0, 0, 1, 0);
    EXPECT_TRUE(east.Perpendicular(R(5, 5, 0, -3)));
    EXPECT_FALSE(east.Parallel(R(5, 5, 0, -3)));
    EXPECT_TRUE(east.Parallel(R(5, 5, -4, 0)));
    // Parallel allows a tolerance: direction (1, 0.0004) counts as parallel to east, while (1,
    // 0.0006) does not.
    EXPECT_TRUE(east.Parallel(R(5, 5, 1, 0.0004f)));
    EXPECT_FALSE(east.Parallel(R(5, 5, 1, 0.0006f)));
    EXPECT_NEAR(east.AngleBetween(R(5, 5, 0, -3)), 90.0f, 1e-3f);
    EXPECT_NEAR(east.AngleBetween(R(5, 5, -4, 0)), 180.0f, 1e-3f);
    EXPECT_NEAR(east.AngleBetween(R(1, 1, 7, 7)), 45.0f, 1e-3f);
    // Directions (3, 7) and (0.3, 0.7) point the same way, so rounding can put the computed cosine
    // just past 1. The angle must still come out as a number.
    EXPECT_FALSE(std::isnan(R(0, 0, 3, 7).AngleBetween(R(0, 0, 0.3f, 0.7f))));
}

TEST(LineTest, ClassifyToLine) {
    struct Case {
        const char* name;
        Line2D self, other;
        int code;
        OptPoint point;
    };
    const Line2D x = L(0, 0, 1, 0);
    // Lines have no ends, so lines that cross behind both defining points still report that
    // crossing. The same line, given with a different point and a reversed direction, counts as
    // overlap.
    const Case cases[] = {
        {"crossing", x, L(5, -5, 0, 2), kCrossing, Point2D(5, 0)},
        {"crossing behind both points", L(10, 10, 1, 1), L(-10, 10, 1, -1), kCrossing, Point2D(0, 0)},
        {"parallel", x, L(0, 3, -4, 0), kParallel, {}},
        {"the same line", x, L(7, 0, -4, 0), kCollinearOverlap, {}},
        {"parallel within the tolerance", x, L(0, 3, 10, 0.0004f), kParallel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        EXPECT_EQ(c.self.ClassifyToLine(c.other, point), c.code);
        ExpectPoint(point, c.point, "point");
    }
}

TEST(LineTest, ClassifyToCircleWritesBothPointsWithoutBounds) {
    struct Case {
        const char* name;
        Line2D line;
        int code;
        OptPoint first, second;
    };
    // A line is unbounded, so it reports both points even when its defining point lies past the
    // circle. Both defining points give the same order, (-1, 0) then (1, 0).
    const Case cases[] = {
        // Two points give 0 for a line, not 15.
        {"crossing", L(-10, 0, 1, 0), kCrossing, Point2D(-1, 0), Point2D(1, 0)},
        {"crossing, point past the circle", L(10, 0, 1, 0), kCrossing, Point2D(-1, 0), Point2D(1, 0)},
        {"tangent", L(5, 1, 1, 0), kTouching, Point2D(0, 1), {}},
        {"missing", L(0, 2, 1, 0), kNoContact, {}, {}},
        {"without direction", L(1, 0, 0, 0), kNoContact, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D first = kUnwritten;
        Point2D second = kUnwritten;
        EXPECT_EQ(c.line.ClassifyToCircle(kUnit, first, second), c.code);
        ExpectPoint(first, c.first, "first");
        ExpectPoint(second, c.second, "second");
    }
}

TEST(LineTest, Tangent) {
    struct Case {
        const char* name;
        Line2D line;
        bool tangent;
        OptPoint point;
    };
    // Unlike a ray's, a line's tangent point may lie behind its defining point. At y 0.99995, just
    // inside the circle, the line still counts as tangent and reports the foot.
    const Case cases[] = {
        {"tangent", L(-10, 1, 1, 0), true, Point2D(0, 1)},
        {"tangent point behind the line's point", L(10, -1, 2, 0), true, Point2D(0, -1)},
        {"within the tolerance", L(-0.5f, 0.99995f, 1, 0), true, Point2D(0, 0.99995f)},
        {"crossing", L(0, 0, 1, 0), false, {}},
        {"without direction", L(0, 1, 0, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        EXPECT_EQ(c.line.Tangent(kUnit, point), c.tangent);
        ExpectPoint(point, c.point, "point");
    }
}

TEST(LineTest, ClassifyToRay) {
    struct Case {
        const char* name;
        Line2D line;
        Ray2D ray;
        int code;
        OptPoint point;
    };
    const Line2D x = L(0, 0, 1, 0);
    // A ray without direction is judged by its origin alone: on the line it gives overlap, off the
    // line it gives parallel.
    const Case cases[] = {
        {"crossing", x, R(5, -5, 0, 1), kCrossing, Point2D(5, 0)},
        {"crossing at the origin", x, R(5, 0, 1, 1), kCrossing, Point2D(5, 0)},
        {"pointing away", x, R(5, -5, 0, -1), kNoContact, {}},
        {"parallel", x, R(0, 3, 1, 0), kParallel, {}},
        {"on the line", x, R(3, 0, -1, 0), kCollinearOverlap, {}},
        {"ray without direction on the line", x, R(3, 0, 0, 0), kCollinearOverlap, {}},
        {"ray without direction off the line", x, R(3, 1, 0, 0), kParallel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        EXPECT_EQ(c.line.ClassifyToRay(c.ray, point), c.code);
        ExpectPoint(point, c.point, "point");
        Point2D point2 = kUnwritten;
        // Classification is symmetric: asking the ray about the line gives the same code and the
        // same point, including leaving the point unwritten.
        EXPECT_EQ(c.ray.ClassifyToLine(c.line, point2), c.code);
        EXPECT_EQ(point2, point);
    }
}

TEST(LineTest, DirectionPredicatesAndAngle) {
    const Line2D x = L(0, 0, 2, 0);
    EXPECT_TRUE(x.Perpendicular(L(1, 1, 0, 5)));
    EXPECT_TRUE(x.Parallel(L(1, 1, -3, 0)));
    EXPECT_FALSE(x.Parallel(L(1, 1, 1, 1)));
    EXPECT_NEAR(x.AngleBetween(L(1, 1, 0, 5)), 90.0f, 1e-3f);
    // Angles are measured between directions, not undirected lines, so the x axis and (-1, 1) give
    // 135 degrees rather than 45.
    EXPECT_NEAR(x.AngleBetween(L(1, 1, -1, 1)), 135.0f, 1e-3f);
}

}  // namespace
