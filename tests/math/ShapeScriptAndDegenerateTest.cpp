/*
 * Checks that the four shape types push themselves to Lua carrying their own named metatable, and
 * that degenerate input never makes an operation write a non-finite point. The degenerate test
 * builds ordinary shapes plus, at five places, zero-length segments, rays and lines with zero
 * direction, and circles of radius 0 and 1. It then runs each pairwise operation and checks the
 * returned code against the codes that operation may give.
 */
#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Ray2D.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace Math;

TEST(ShapeScriptTest, ShapesPushThemselvesWithTheirMetatables) {
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    LineSegment2D segment;
    Circle2D circle;
    Ray2D ray;
    Line2D line;
    struct Entry {
        Core::Scriptable* object;
        const char* metatable;
    };
    const Entry entries[] = {{&segment, "LineSegment2D"}, {&circle, "Circle2D"}, {&ray, "Ray2D"}, {&line, "Line2D"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.metatable);
        EXPECT_EQ(e.object->PushToLua(state), 1);
        // The pushed value must map back to the very object that pushed it.
        EXPECT_EQ(Core::ToScriptObject(state, -1), e.object);
        ASSERT_TRUE(lua_getmetatable(state, -1));
        luaL_getmetatable(state, e.metatable);
        // The stack holds the object, its metatable and the registry's metatable for the name; a
        // raw comparison ignores any __eq.
        EXPECT_TRUE(lua_rawequal(state, -1, -2));
        // Pops all three values so the next entry starts from an empty stack.
        lua_pop(state, 3);
        // Pushing to Lua leaves the object without a script attached.
        EXPECT_EQ(e.object->GetScript(), nullptr);
    }
    lua_close(state);
}

bool IsFinite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Every operation on zero-length segments, rays and lines without direction,
// coincident and zero-radius circles gives one of its codes and writes no NaN.
TEST(DegenerateShapeTest, NoNaNEscapes) {
    const std::vector<Point2D> places = {{0, 0}, {3, 0}, {0, 1}, {1, 0}, {5, 5}};
    std::vector<LineSegment2D> segments = {LineSegment2D(0, 0, 10, 0), LineSegment2D(0, 0, 0, 10)};
    std::vector<Ray2D> rays = {Ray2D({0, 0}, {1, 0}), Ray2D({0, 0}, {0, 1})};
    std::vector<Line2D> lines = {Line2D({0, 0}, {1, 0}), Line2D({0, 0}, {0, 1})};
    std::vector<Circle2D> circles = {Circle2D({0, 0}, 1), Circle2D({1, 0}, 1)};
    for (const Point2D& p : places) {
        segments.emplace_back(p, p);
        rays.emplace_back(p, Vector2D());
        lines.emplace_back(p, Vector2D());
        circles.emplace_back(p, 0.0f);
        circles.emplace_back(p, 1.0f);
    }

    // allowed lists the codes this operation may give. Each listed point must be finite, whether
    // the operation wrote it or left its default.
    auto check = [](int code, std::set<int> allowed, std::initializer_list<Point2D> points) {
        EXPECT_TRUE(allowed.count(code)) << "code " << code;
        for (const Point2D& p : points) EXPECT_TRUE(IsFinite(p)) << p.x << "," << p.y;
    };

    for (const LineSegment2D& s : segments) {
        for (const LineSegment2D& t : segments) {
            Point2D p;
            LineSegment2D o;
            check(s.ClassifyToLineSegment(t, p, o), {0, 1, 19, 20, 21}, {p, o.GetPointA(), o.GetPointB()});
            check(ClassifyLineSegments(s, t), {0, 1, 19, 20, 21}, {});
            EXPECT_TRUE(std::isfinite(s.AngleBetween(t)));
        }
        for (const Circle2D& c : circles) {
            Point2D a;
            Point2D b;
            check(s.ClassifyToCircle(c, a, b), {1, 13, 14, 15}, {a, b});
            s.Tangent(c, a);
            // Tangent's result goes unchecked; passing code 1 with allowed {1} runs only the
            // finiteness check on the point it may have written.
            check(1, {1}, {a});
        }
        for (const Ray2D& r : rays) {
            Point2D p;
            LineSegment2D o;
            check(s.ClassifyToRay(r, p, o), {0, 1, 19, 20, 21}, {p, o.GetPointA(), o.GetPointB()});
        }
        for (const Line2D& l : lines) {
            Point2D p;
            check(s.ClassifyToLine(l, p), {0, 1, 19, 20}, {p});
        }
    }
    for (const Ray2D& r : rays) {
        for (const Ray2D& q : rays) {
            Point2D p;
            LineSegment2D o;
            Ray2D ahead;
            check(r.ClassifyToRay(q, p, o, ahead), {0, 1, 20, 21, 22, 23},
                  {p, o.GetPointA(), o.GetPointB(), ahead.GetOrigin()});
            EXPECT_TRUE(std::isfinite(r.AngleBetween(q)));
        }
        for (const Circle2D& c : circles) {
            Point2D a;
            Point2D b;
            check(r.ClassifyToCircle(c, a, b), {1, 14, 15}, {a, b});
            r.Tangent(c, a);
            check(1, {1}, {a});
        }
    }
    for (const Line2D& l : lines) {
        for (const Line2D& m : lines) {
            Point2D p;
            check(l.ClassifyToLine(m, p), {0, 19, 20}, {p});
        }
        for (const Ray2D& r : rays) {
            Point2D p;
            check(l.ClassifyToRay(r, p), {0, 1, 19, 20}, {p});
        }
        for (const Circle2D& c : circles) {
            Point2D a;
            Point2D b;
            check(l.ClassifyToCircle(c, a, b), {0, 1, 13}, {a, b});
            l.Tangent(c, a);
            check(1, {1}, {a});
        }
    }
    for (const Circle2D& c : circles) {
        for (const Circle2D& d : circles) {
            Point2D a;
            Point2D b;
            // Coincident, zero-radius and ordinary circles must all yield one of these seven
            // codes.
            check(c.ClassifyToCircle(d, a, b), {2, 3, 15, 19, 26, 27, 28}, {a, b});
        }
    }
}

}  // namespace
