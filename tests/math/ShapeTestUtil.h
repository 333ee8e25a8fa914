#pragma once
// Shared helpers for the 2D shape case tables.

#include "Math_LineSegment2D.h"
#include "Math_Point2D.h"
#include "Math_Ray2D.h"

#include <gtest/gtest.h>

#include <optional>

namespace MathTest {

// Outputs start at this value; an output an operation must not write still
// holds it afterwards.
inline constexpr Math::Point2D kUnwritten(-999.0f, -999.0f);

inline void ExpectPoint(const Math::Point2D& actual, const std::optional<Math::Point2D>& expected,
                        const char* what) {
    SCOPED_TRACE(what);
    if (!expected) {
        EXPECT_EQ(actual, kUnwritten) << "written: " << actual.x << "," << actual.y;
        return;
    }
    EXPECT_NEAR(actual.x, expected->x, 1e-5f);
    EXPECT_NEAR(actual.y, expected->y, 1e-5f);
}

inline void ExpectSegment(const Math::LineSegment2D& actual, const std::optional<Math::LineSegment2D>& expected,
                          const char* what) {
    SCOPED_TRACE(what);
    if (!expected) {
        EXPECT_EQ(actual, Math::LineSegment2D(kUnwritten, kUnwritten));
        return;
    }
    // The order of the end points matters.
    ExpectPoint(actual.GetPointA(), expected->GetPointA(), "overlap A");
    ExpectPoint(actual.GetPointB(), expected->GetPointB(), "overlap B");
}

inline Math::LineSegment2D Seg(float ax, float ay, float bx, float by) { return {ax, ay, bx, by}; }

}  // namespace MathTest
