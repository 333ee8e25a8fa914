/*
 * Checks the 2D segment classifiers against segments, circles, rays and lines using case tables
 * that name the result code and the outputs to be written. It then runs the mirror call on the
 * other shape and requires identical codes and outputs. Further tables set the member classifier
 * against the free ClassifyLineSegments, set Tangent's tolerance against ClassifyToCircle, and
 * exercise the direction predicates and AngleBetween on parallel, collinear and zero-length
 * segments.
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

// An empty optional marks an output in which the case expects no value.
struct SegmentCase {
    const char* name;
    LineSegment2D self;
    LineSegment2D other;
    int code;
    OptPoint point;
    OptSegment overlap;
};

TEST(LineSegmentTest, ClassifyToLineSegment) {
    // In the nearly parallel cases, the cross product of the directions is 10 × 0.0002 = 0.002,
    // which is reported as crossing, and 10 × 0.00004 = 0.0004, which counts as parallel and so
    // gives a collinear overlap. For the 2.5-unit pair, cross(A' - A, d) is 0.5 × 2.5 = 1.25, past
    // the collinear limit that 1 stays within.
    const LineSegment2D base = Seg(0, 0, 10, 0);
    // The overlap runs from the shorter segment's endpoint that lies inside the longer to the
    // longer segment's endpoint that lies inside the shorter. For example, other -2→3 against 0→10
    // gives 3→0. When the shorter segment lies wholly inside, it comes back unchanged.
    const SegmentCase cases[] = {
        {"crossing", base, Seg(5, -5, 5, 5), kCrossing, Point2D(5, 0), {}},
        {"crossing at an end point", base, Seg(10, 0, 10, 5), kCrossing, Point2D(10, 0), {}},
        {"crossing nearly parallel, just over the tolerance", base, Seg(0, -0.0001f, 10, 0.0001f), kCrossing,
         Point2D(5, 0), {}},
        {"lines cross beyond the segments", base, Seg(20, -5, 20, 5), kNoContact, {}, {}},
        {"parallel", base, Seg(0, 3, 10, 3), kParallel, {}, {}},
        {"collinear, disjoint", base, Seg(12, 0, 15, 0), kCollinearDisjoint, {}, {}},
        // Equal lengths: this segment counts as the shorter one.
        {"equal lengths overlapping", base, Seg(5, 0, 15, 0), kCollinearOverlap, {}, Seg(10, 0, 5, 0)},
        {"other inside", base, Seg(2, 0, 4, 0), kCollinearOverlap, {}, Seg(2, 0, 4, 0)},
        {"other inside, reversed", base, Seg(4, 0, 2, 0), kCollinearOverlap, {}, Seg(4, 0, 2, 0)},
        {"other shorter, same way, first in", base, Seg(8, 0, 12, 0), kCollinearOverlap, {}, Seg(8, 0, 10, 0)},
        {"other shorter, same way, second in", base, Seg(-2, 0, 3, 0), kCollinearOverlap, {}, Seg(3, 0, 0, 0)},
        {"other shorter, opposite, first in", base, Seg(8, 0, -1, 0), kCollinearOverlap, {}, Seg(8, 0, 0, 0)},
        {"other shorter, opposite, second in", base, Seg(12, 0, 7, 0), kCollinearOverlap, {}, Seg(7, 0, 10, 0)},
        {"this shorter, same way, first in", Seg(8, 0, 12, 0), base, kCollinearOverlap, {}, Seg(8, 0, 10, 0)},
        {"this shorter, same way, second in", Seg(-2, 0, 3, 0), base, kCollinearOverlap, {}, Seg(3, 0, 0, 0)},
        {"this shorter, opposite, first in", Seg(8, 0, -1, 0), base, kCollinearOverlap, {}, Seg(8, 0, 0, 0)},
        {"this shorter, opposite, second in", Seg(12, 0, 7, 0), base, kCollinearOverlap, {}, Seg(7, 0, 10, 0)},
        {"this inside", Seg(3, 0, 1, 0), base, kCollinearOverlap, {}, Seg(3, 0, 1, 0)},
        // A vertical longer segment is measured along y.
        {"vertical overlap", Seg(0, 0, 0, 10), Seg(0, 5, 0, 15), kCollinearOverlap, {}, Seg(0, 10, 0, 5)},
        // cross(A' - A, d) is 1 for a 2-unit segment 0.5 away: still collinear.
        {"short parallel segments 0.5 apart", Seg(0, 0, 2, 0), Seg(0, 0.5f, 2, 0.5f), kCollinearOverlap, {},
         Seg(0, 0, 2, 0)},
        {"2.5-unit parallel segments 0.5 apart", Seg(0, 0, 2.5f, 0), Seg(0, 0.5f, 2.5f, 0.5f), kParallel, {}, {}},
        {"parallel within the tolerance", base, Seg(0, -0.00002f, 10, 0.00002f), kCollinearOverlap, {}, base},
        {"zero-length segment on the other", Seg(3, 0, 3, 0), base, kCollinearDisjoint, {}, {}},
        {"zero-length other far away", base, Seg(5, 5, 5, 5), kParallel, {}, {}},
    };
    // In this table, zero-length segments meet nothing: on base's line they are
    // kCollinearDisjoint, and off it they are kParallel.
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        // The cases give a point only for kCrossing and an overlap only for kCollinearOverlap.
        LineSegment2D overlap(kUnwritten, kUnwritten);
        EXPECT_EQ(c.self.ClassifyToLineSegment(c.other, point, overlap), c.code);
        ExpectPoint(point, c.point, "point");
        ExpectSegment(overlap, c.overlap, "overlap");
    }
}

// For offset parallel segments, the free function keeps kParallel where the member reports
// kCollinearOverlap. The two agree on every other code in the table.
TEST(LineSegmentTest, ClassifyLineSegmentsIsStrictAboutParallelSegments) {
    struct Case {
        const char* name;
        LineSegment2D first, second;
        int code;
        int memberCode;  // ClassifyToLineSegment of the same pair
    };
    const Case cases[] = {
        {"crossing", Seg(0, 0, 10, 0), Seg(5, -5, 5, 5), kCrossing, kCrossing},
        {"no contact", Seg(0, 0, 10, 0), Seg(20, -5, 20, 5), kNoContact, kNoContact},
        {"collinear overlap", Seg(0, 0, 10, 0), Seg(5, 0, 15, 0), kCollinearOverlap, kCollinearOverlap},
        {"collinear disjoint", Seg(0, 0, 10, 0), Seg(12, 0, 15, 0), kCollinearDisjoint, kCollinearDisjoint},
        {"parallel", Seg(0, 0, 10, 0), Seg(0, 3, 10, 3), kParallel, kParallel},
        {"0.5 apart, 2 units long", Seg(0, 0, 2, 0), Seg(0, 0.5f, 2, 0.5f), kParallel, kCollinearOverlap},
        {"0.5 apart, 1 unit long", Seg(0, 0, 1, 0), Seg(-3, 0.5f, 3, 0.5f), kParallel, kCollinearOverlap},
        {"within the tolerance", Seg(0, 0, 10, 0), Seg(0, -0.00002f, 10, 0.00002f), kParallel,
         kCollinearOverlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyLineSegments(c.first, c.second), c.code);
        // point and overlap are only sinks here; the memberCode column is all that is checked.
        Point2D point;
        LineSegment2D overlap;
        EXPECT_EQ(c.first.ClassifyToLineSegment(c.second, point, overlap), c.memberCode);
    }
}

struct CircleCase {
    const char* name;
    LineSegment2D segment;
    int code;
    OptPoint first;
    OptPoint second;
};

TEST(LineSegmentTest, ClassifyToCircle) {
    // Hits come out ordered from the segment's first endpoint to its second, as the reversed case
    // shows. One endpoint inside the circle yields kOnePoint, and a segment wholly inside or of
    // zero length meets nothing.
    const Circle2D unit(Point2D(0, 0), 1);
    const CircleCase cases[] = {
        {"through", Seg(-10, 0, 10, 0), kTwoPoints, Point2D(-1, 0), Point2D(1, 0)},
        {"through, reversed", Seg(10, 0, -10, 0), kTwoPoints, Point2D(1, 0), Point2D(-1, 0)},
        {"from the centre out", Seg(0, 0, 10, 0), kOnePoint, Point2D(1, 0), {}},
        {"from outside to the centre", Seg(-10, 0, 0, 0), kOnePoint, Point2D(-1, 0), {}},
        {"tangent", Seg(-10, 1, 10, 1), kTouching, Point2D(0, 1), {}},
        {"tangent point beyond the segment", Seg(5, 1, 10, 1), kNoContact, {}, {}},
        {"missing the circle", Seg(-10, 2, 10, 2), kNoContact, {}, {}},
        {"pointing at the circle, too short", Seg(2, 0, 10, 0), kNoContact, {}, {}},
        {"wholly inside", Seg(-0.5f, 0, 0.5f, 0), kNoContact, {}, {}},
        {"zero length on the circle", Seg(1, 0, 1, 0), kNoContact, {}, {}},
    };
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D first = kUnwritten;
        Point2D second = kUnwritten;
        EXPECT_EQ(c.segment.ClassifyToCircle(unit, first, second), c.code);
        ExpectPoint(first, c.first, "first");
        ExpectPoint(second, c.second, "second");

        // The circle's form is the same operation.
        Point2D first2 = kUnwritten;
        Point2D second2 = kUnwritten;
        // EXPECT_EQ is used, not a tolerance: the circle-side call must match bit for bit,
        // kUnwritten outputs included.
        EXPECT_EQ(unit.ClassifyToLineSegment(c.segment, first2, second2), c.code);
        EXPECT_EQ(first2, first);
        EXPECT_EQ(second2, second);
    }
}

TEST(LineSegmentTest, TangentAllowsTheToleranceThatClassifyDoesNot) {
    const Circle2D unit(Point2D(0, 0), 1);
    struct Case {
        const char* name;
        LineSegment2D segment;
        bool tangent;
        OptPoint point;
        int classify;
    };
    // For a unit-length horizontal segment at height y, the discriminant is 4 - 4y². So y = 1.0002
    // gives about -0.0016, beyond Tangent's tolerance, while the ±0.0004 cases lie within it. The
    // tangent point is the foot below the centre, (0, y).
    const Case cases[] = {
        {"exactly tangent", Seg(-10, 1, 10, 1), true, Point2D(0, 1), kTouching},
        // Discriminant about -0.0004: no contact, but tangent.
        {"just outside", Seg(-0.5f, 1.00005f, 0.5f, 1.00005f), true, Point2D(0, 1.00005f), kNoContact},
        // Discriminant about +0.0004: two points, but tangent.
        {"just inside", Seg(-0.5f, 0.99995f, 0.5f, 0.99995f), true, Point2D(0, 0.99995f), kTwoPoints},
        {"clear of the tolerance", Seg(-0.5f, 1.0002f, 0.5f, 1.0002f), false, {}, kNoContact},
        {"tangent point beyond the segment", Seg(5, 1, 10, 1), false, {}, kNoContact},
        {"zero length", Seg(0, 1, 0, 1), false, {}, kNoContact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        // Tangent writes its point only in the cases where it returns true.
        EXPECT_EQ(c.segment.Tangent(unit, point), c.tangent);
        ExpectPoint(point, c.point, "point");
        Point2D a;
        Point2D b;
        // ClassifyToCircle ignores that tolerance, so the just-inside segment reports two points.
        EXPECT_EQ(c.segment.ClassifyToCircle(unit, a, b), c.classify);
    }
}

struct RayCase {
    const char* name;
    LineSegment2D segment;
    Ray2D ray;
    int code;
    OptPoint point;
    OptSegment overlap;
};

TEST(LineSegmentTest, ClassifyToRay) {
    const LineSegment2D base = Seg(0, 0, 10, 0);
    auto ray = [](float ox, float oy, float rx, float ry) { return Ray2D(Point2D(ox, oy), Vector2D(rx, ry)); };
    // When the ray's origin lies inside the segment, the overlap runs from the segment end the ray
    // points at back to the origin. From behind the segment it is the whole segment, A to B. An
    // origin on an endpoint pointing away touches only there and counts as kCrossing.
    const RayCase cases[] = {
        {"crossing", base, ray(5, -5, 0, 1), kCrossing, Point2D(5, 0), {}},
        {"crossing at the ray's origin", base, ray(5, 0, 0, 1), kCrossing, Point2D(5, 0), {}},
        {"pointing away", base, ray(5, -5, 0, -1), kNoContact, {}, {}},
        {"passing beyond the segment", base, ray(20, -5, 0, 1), kNoContact, {}, {}},
        {"parallel", base, ray(0, 3, 1, 0), kParallel, {}, {}},
        {"collinear, covering the segment", base, ray(-5, 0, 1, 0), kCollinearOverlap, {}, Seg(0, 0, 10, 0)},
        {"collinear, origin inside, pointing back", base, ray(5, 0, -1, 0), kCollinearOverlap, {},
         Seg(0, 0, 5, 0)},
        {"collinear, origin inside, pointing on", base, ray(5, 0, 1, 0), kCollinearOverlap, {}, Seg(10, 0, 5, 0)},
        {"collinear, origin on A, pointing on", base, ray(0, 0, 1, 0), kCollinearOverlap, {}, Seg(10, 0, 0, 0)},
        {"collinear, ahead of the segment", base, ray(15, 0, 1, 0), kCollinearDisjoint, {}, {}},
        {"collinear, origin on A, pointing away", base, ray(0, 0, -1, 0), kCrossing, Point2D(0, 0), {}},
        {"collinear, origin on B, pointing away", base, ray(10, 0, 1, 0), kCrossing, Point2D(10, 0), {}},
        {"vertical collinear", Seg(0, 0, 0, 10), ray(0, -5, 0, 1), kCollinearOverlap, {}, Seg(0, 0, 0, 10)},
        // Degenerate shapes pass every side test; they meet nothing.
        {"ray without direction on the line", base, ray(20, 0, 0, 0), kCollinearDisjoint, {}, {}},
        {"ray without direction off the line", base, ray(5, 3, 0, 0), kParallel, {}, {}},
        {"zero-length segment off the ray", Seg(3, 5, 3, 5), ray(0, 0, 1, 0), kCollinearDisjoint, {}, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        LineSegment2D overlap(kUnwritten, kUnwritten);
        EXPECT_EQ(c.segment.ClassifyToRay(c.ray, point, overlap), c.code);
        ExpectPoint(point, c.point, "point");
        ExpectSegment(overlap, c.overlap, "overlap");

        // The ray's form is the same operation.
        Point2D point2 = kUnwritten;
        LineSegment2D overlap2(kUnwritten, kUnwritten);
        // The ray-side call must reproduce the code and both outputs exactly.
        EXPECT_EQ(c.ray.ClassifyToLineSegment(c.segment, point2, overlap2), c.code);
        EXPECT_EQ(point2, point);
        EXPECT_EQ(overlap2, overlap);
    }
}

TEST(LineSegmentTest, ClassifyToLine) {
    const LineSegment2D base = Seg(0, 0, 10, 0);
    auto line = [](float px, float py, float lx, float ly) { return Line2D(Point2D(px, py), Vector2D(lx, ly)); };
    struct Case {
        const char* name;
        LineSegment2D segment;
        Line2D line;
        int code;
        OptPoint point;
    };
    // A line counts as crossing at a segment endpoint. A segment lying on the line gives
    // kCollinearOverlap with no point, zero length included, and a zero-length segment off the
    // line is kParallel.
    const Case cases[] = {
        {"crossing", base, line(5, -3, 0, 1), kCrossing, Point2D(5, 0)},
        {"crossing at an end point", base, line(10, 4, 0, -2), kCrossing, Point2D(10, 0)},
        {"line crosses beyond the segment", base, line(20, 0, 1, 1), kNoContact, {}},
        {"parallel", base, line(0, 3, -2, 0), kParallel, {}},
        {"on the line", base, line(-7, 0, 3, 0), kCollinearOverlap, {}},
        {"zero-length segment off the line", Seg(3, 5, 3, 5), line(0, 0, 1, 0), kParallel, {}},
        {"zero-length segment on the line", Seg(3, 0, 3, 0), line(0, 0, 1, 0), kCollinearOverlap, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2D point = kUnwritten;
        EXPECT_EQ(c.segment.ClassifyToLine(c.line, point), c.code);
        ExpectPoint(point, c.point, "point");
        Point2D point2 = kUnwritten;
        // The line-side overload takes only the point output, with no overlap.
        EXPECT_EQ(c.line.ClassifyToLineSegment(c.segment, point2), c.code);
        EXPECT_EQ(point2, point);
    }
}

TEST(LineSegmentTest, DirectionPredicatesAndAngle) {
    const LineSegment2D base = Seg(0, 0, 10, 0);
    struct Case {
        const char* name;
        LineSegment2D other;
        bool perpendicular, parallel, alligned;
        float radians;
    };
    const float pi = static_cast<float>(M_PI);
    // Parallel holds for collinear segments too, while Alligned holds only when the segments share
    // a line. AngleBetween is unsigned, so the reversed collinear segment gives pi, not 0. The
    // tolerance case has a direction cross product of 10 × 0.00004 = 0.0004.
    const Case cases[] = {
        {"perpendicular", Seg(3, 3, 3, 8), true, false, false, pi / 2},
        {"parallel, apart", Seg(3, 1, 8, 1), false, true, false, 0},
        {"collinear", Seg(12, 0, 20, 0), false, true, true, 0},
        {"collinear, reversed", Seg(20, 0, 12, 0), false, true, true, pi},
        {"parallel within the tolerance", Seg(0, 0, 10, 0.00004f), false, true, true, 0},
        {"45 degrees", Seg(0, 0, 2, 2), false, false, false, pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base.Perpendicular(c.other), c.perpendicular);
        EXPECT_EQ(base.Parallel(c.other), c.parallel);
        EXPECT_EQ(base.Alligned(c.other), c.alligned);
        EXPECT_NEAR(base.AngleBetween(c.other), c.radians, 1e-3f);
    }

    // Same directions whose unit vectors round to a dot product just over 1
    // still give an angle, not NaN.
    for (float k = 1; k < 50; k += 0.37f) {
        const LineSegment2D a = Seg(0, 0, 3 * k, 7 * k);
        const LineSegment2D b = Seg(1, 1, 1 + 3 / k, 1 + 7 / k);
        EXPECT_FALSE(std::isnan(a.AngleBetween(b))) << k;
    }
    // A zero-length segment gives an angle of 0 rather than NaN.
    EXPECT_EQ(base.AngleBetween(Seg(4, 4, 4, 4)), 0.0f);
}

}  // namespace
