/*
 * Checks Circle2D against other circles and against points, using tables of cases that name the
 * result code and the crossing points ClassifyToCircle must write. A second test moves one circle
 * through a band of float steps around each tangent distance and stops at the first NaN output.
 */
#include "Math_Circle2D.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace Math;
using MathTest::ExpectPoint;
using MathTest::kUnwritten;
using OptPoint = std::optional<Point2D>;

Circle2D C(float x, float y, float r) { return Circle2D(Point2D(x, y), r); }

TEST(CircleTest, ClassifyToCircle) {
    // For unit circles whose centres are 1 apart, the crossing points lie at x = 0.5 and y =
    // ±sqrt(1 - 0.25).
    const float h = std::sqrt(0.75f);
    struct Case {
        const char* name;
        Circle2D self, other;
        int code;
        OptPoint first, second;
    };
    const Case cases[] = {
        {"touching outside", C(0, 0, 1), C(2, 0, 1), kTouchingOutside, Point2D(1, 0), {}},
        {"touching outside, vertical", C(0, 0, 1), C(0, 3, 2), kTouchingOutside, Point2D(0, 1), {}},
        // First point to the left of the line from this centre to the other's.
        {"crossing", C(0, 0, 1), C(1, 0, 1), kTwoPoints, Point2D(0.5f, h), Point2D(0.5f, -h)},
        {"crossing, seen from the other", C(1, 0, 1), C(0, 0, 1), kTwoPoints, Point2D(0.5f, -h), Point2D(0.5f, h)},
        {"crossing, vertical", C(0, 0, 5), C(0, 8, 5), kTwoPoints, Point2D(-3, 4), Point2D(3, 4)},
        {"other inside, concentric", C(0, 0, 3), C(0, 0, 1), kContainsCircle, {}, {}},
        {"other inside, off centre", C(0, 0, 3), C(1, 0, 1), kContainsCircle, {}, {}},
        {"this inside", C(0, 0, 1), C(0, 0, 3), kInside, {}, {}},
        {"identical", C(2, 3, 1.5f), C(2, 3, 1.5f), kCollinearOverlap, {}, {}},
        {"touching inside", C(0, 0, 3), C(2, 0, 1), kTouchingInside, Point2D(3, 0), {}},
        {"touching inside, this the smaller", C(2, 0, 1), C(0, 0, 3), kTouchingInside, Point2D(3, 0), {}},
        {"apart", C(0, 0, 1), C(5, 0, 1), kOutside, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start as kUnwritten, so a case that expects no point can see whether the
        // call left them alone.
        Point2D first = kUnwritten;
        Point2D second = kUnwritten;
        EXPECT_EQ(c.self.ClassifyToCircle(c.other, first, second), c.code);
        ExpectPoint(first, c.first, "first");
        ExpectPoint(second, c.second, "second");
    }
}

TEST(CircleTest, NearlyTouchingCirclesNeverGiveNaN) {
    // Walk the second circle through the tangent positions a few float steps
    // at a time, inside and outside: rounding between the distance and its
    // square must not push the crossing points into NaN.
    for (float r1 : {1.0f, 3.0f, 7.3f, 100.0f}) {
        for (float r2 : {0.5f, 1.0f, 2.9f}) {
            // Outer tangency is at r1 + r2 and inner tangency at |r1 - r2|. With r1 = r2 = 1 the
            // inner one is 0, and nextafter towards 0 stays at 0, so that walk covers only the
            // smallest subnormal distances.
            for (float tangent : {r1 + r2, std::fabs(r1 - r2)}) {
                for (float angle = 0; angle < 6.3f; angle += 0.7f) {
                    float distance = tangent;
                    // The walk takes eight steps back, then sixteen forward with each forward step
                    // made before the test, so the distances run from seven float steps below the
                    // tangent to eight above.
                    for (int step = 0; step < 8; ++step) distance = std::nextafter(distance, 0.0f);
                    for (int step = 0; step < 16; ++step) {
                        distance = std::nextafter(distance, 1000.0f);
                        const Circle2D a(Point2D(0.3f, -1.1f), r1);
                        const Circle2D b(Point2D(0.3f + distance * std::cos(angle), -1.1f + distance * std::sin(angle)),
                                         r2);
                        Point2D first;
                        Point2D second;
                        a.ClassifyToCircle(b, first, second);
                        ASSERT_FALSE(std::isnan(first.x) || std::isnan(first.y) || std::isnan(second.x) ||
                                     std::isnan(second.y))
                            << r1 << " " << r2 << " " << distance << " " << angle;
                    }
                }
            }
        }
    }
}

TEST(CircleTest, AccessorsAndPointClassification) {
    Circle2D circle;
    EXPECT_EQ(circle.GetCenter(), Point2D());
    EXPECT_EQ(circle.GetRadius(), 1.0f);
    circle.SetCenter(Point2D(2, 2));
    circle.SetRadius(0.5f);
    // With centre (2, 2) and radius 0.5, the point 0.5 away lies on the circle and counts as
    // kCrossing, while the point 0.6 away is outside.
    EXPECT_EQ(Point2D(2.5f, 2).ClassifyToCircle(circle), kCrossing);
    EXPECT_EQ(Point2D(2.6f, 2).ClassifyToCircle(circle), kOutside);
    EXPECT_EQ(Point2D(2, 2).ClassifyToCircle(circle), kInside);
}

}  // namespace
