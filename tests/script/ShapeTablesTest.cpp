// The script tables of the 2D shapes and of the keyboard and mouse, called
// from Lua.

#include "ScriptTestSupport.h"

#include "../support/FakeInputBackend.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Ray2D.h"
#include "Script_Values.h"

namespace {

using Math::Circle2D;
using Math::Line2D;
using Math::LineSegment2D;
using Math::Point2D;
using Math::Ray2D;
using Math::Vector2D;

// Fixture that binds engine objects to names in the master state, so the inherited Do, Number and
// Truth helpers can reach them from Lua source.
class ShapeTablesTest : public ScriptTest {
protected:
    // Pushes the object's script value and stores it under the name. Scripts then call methods on
    // that object itself, not on a copy, which is why setters called from Lua show up in the C++
    // variables.
    void Global(const char* name, Core::Scriptable& object) {
        object.PushToLua(L);
        lua_setglobal(L, name);
    }
};

// Each Classify call returns a code first and then only the points or shapes it wrote. Results
// land in __ globals so that later Truth expressions can inspect them one at a time.
TEST_F(ShapeTablesTest, LineSegment) {
    LineSegment2D seg(0, 0, 10, 0);
    LineSegment2D cross(5, -5, 5, 5);
    LineSegment2D along(5, 0, 15, 0);
    Circle2D unit(Point2D(0, 0), 1);
    Ray2D ray(Point2D(5, -5), Vector2D(0, 1));
    Line2D line(Point2D(3, 3), Vector2D(0, 1));
    Global("seg", seg);
    Global("cross", cross);
    Global("along", along);
    Global("unit", unit);
    Global("ray", ray);
    Global("line", line);

    // seg lies on the x axis from 0 to 10 and cross is vertical at x = 5, so the crossing point is
    // (5, 0).
    Do("__c, __p = seg:ClassifyToLineSegment(cross)");
    EXPECT_EQ(Number("__c"), 0);
    EXPECT_TRUE(Truth("__p.X == 5 and __p.Y == 0 and __p.className == 'Point2D'"));

    // Collinear overlap: a new segment object, usable like any other.
    Do("__c, __p, __o = seg:ClassifyToLineSegment(along)");
    // along overlaps seg from x = 5 to 10, and that overlap comes back as the third value, __o.
    EXPECT_EQ(Number("__c"), 19);
    EXPECT_TRUE(Truth("__p.X == 0 and __p.Y == 0"));  // not written
    EXPECT_TRUE(Truth("__o:GetPointA().X == 10 and __o:GetPointB().X == 5"));
    // The same with two points instead of a segment.
    EXPECT_EQ(Number("seg:ClassifyToLineSegment(CreatePoint(20, -5), CreatePoint(20, 5))"), 1);

    // seg starts at the circle's center, so x = 1 is the only crossing on it; __b stays at the
    // origin.
    Do("__c, __a, __b = seg:ClassifyToCircle(unit)");
    EXPECT_EQ(Number("__c"), 14);
    EXPECT_TRUE(Truth("__a.X == 1 and __b.X == 0"));
    // Tangent returns two values, and the first one is false here.
    EXPECT_TRUE(Truth("select('#', seg:Tangent(unit)) == 2 and seg:Tangent(unit) == false"));
    Do("__c, __p, __o = seg:ClassifyToRay(ray)");
    EXPECT_EQ(Number("__c"), 0);
    EXPECT_TRUE(Truth("__p.X == 5 and __p.Y == 0"));
    EXPECT_EQ(Number("seg:ClassifyToLine(line)"), 0);
    EXPECT_TRUE(Truth("seg:Perpendicular(cross) and not seg:Parallel(cross)"));
    EXPECT_TRUE(Truth("seg:Alligned(along)"));
    // The angle between the perpendicular segments is about pi/2 radians, while the rays and lines
    // below answer 90.
    EXPECT_NEAR(Number("seg:AngleBetween(cross)"), 1.5708, 1e-4);

    // The write reaches the C++ seg, because the global refers to that object and not to a copy.
    Do("seg:SetPointB(CreatePoint(0, 8))");
    EXPECT_EQ(seg.GetPointB(), Point2D(0, 8));
    EXPECT_TRUE(Truth("seg:GetPointB().Y == 8"));

    // Without its argument, or with the wrong class, a method returns nothing.
    EXPECT_EQ(Number("select('#', seg:ClassifyToCircle())"), 0);
    // A ray where a circle is expected yields zero results rather than an error; select('#')
    // counts them.
    EXPECT_EQ(Number("select('#', seg:ClassifyToCircle(ray))"), 0);
    EXPECT_EQ(Number("select('#', seg:Parallel({}))"), 0);
    EXPECT_EQ(Number("select('#', seg:ClassifyToLineSegment(CreatePoint(1, 1)))"), 0);
}

// a and b have radius 1 and centers two apart, so they meet only at (1, 0).
TEST_F(ShapeTablesTest, Circle) {
    Circle2D a(Point2D(0, 0), 1);
    Circle2D b(Point2D(2, 0), 1);
    LineSegment2D seg(-10, 0, 10, 0);
    Global("a", a);
    Global("b", b);
    Global("seg", seg);
    Do("__c, __p = a:ClassifyToCircle(b)");
    EXPECT_EQ(Number("__c"), 28);
    EXPECT_TRUE(Truth("__p.X == 1 and __p.Y == 0"));
    // This overload takes a center point and a radius in place of a circle; without the radius it
    // answers nothing.
    EXPECT_EQ(Number("a:ClassifyToCircle(CreatePoint(0, 0), 3)"), 3);
    EXPECT_EQ(Number("select('#', a:ClassifyToCircle(CreatePoint(0, 0)))"), 0);
    // The segment spans x = -10 to 10 across the unit circle, so both crossings, -1 and 1, lie on
    // it.
    Do("__c, __p, __q = a:ClassifyToLineSegment(seg)");
    EXPECT_EQ(Number("__c"), 15);
    EXPECT_TRUE(Truth("__p.X == -1 and __q.X == 1"));

    // SetRadius('x') and SetRadius() leave the radius at 2.5; only well-typed arguments are
    // applied.
    Do("a:SetRadius(2.5); a:SetCenter(CreatePoint(1, 2)); a:SetRadius('x'); a:SetRadius()");
    EXPECT_FLOAT_EQ(a.GetRadius(), 2.5f);
    EXPECT_EQ(a.GetCenter(), Point2D(1, 2));
    EXPECT_EQ(Number("a:GetRadius()"), 2.5);
    EXPECT_TRUE(Truth("a:GetCenter().Y == 2"));
}

// r1 and r2 point at each other, so their overlap is the segment from 0 to 5. r1 and r3 point the
// same way, so their overlap is the ray from 5.
TEST_F(ShapeTablesTest, RayAndLine) {
    Ray2D r1(Point2D(0, 0), Vector2D(1, 0));
    Ray2D r2(Point2D(5, 0), Vector2D(-1, 0));
    Ray2D r3(Point2D(5, 0), Vector2D(1, 0));
    Ray2D up(Point2D(0, 0), Vector2D(0, 1));
    Circle2D unit(Point2D(0, 0), 1);
    Line2D l1(Point2D(0, 0), Vector2D(1, 0));
    Line2D l2(Point2D(2, -1), Vector2D(0, 1));
    LineSegment2D seg(3, -1, 3, 1);
    // The fixture's Global helper binds all eight objects under these names before the script
    // calls below.
    for (auto [name, object] : {std::pair<const char*, Core::Scriptable*>{"r1", &r1}, {"r2", &r2}, {"r3", &r3},
                                {"up", &up}, {"unit", &unit}, {"l1", &l1}, {"l2", &l2}, {"seg", &seg}}) {
        Global(name, *object);
    }

    Do("__c, __p, __s, __r = r1:ClassifyToRay(r2)");
    EXPECT_EQ(Number("__c"), 22);
    EXPECT_TRUE(Truth("__s:GetPointA().X == 0 and __s:GetPointB().X == 5"));
    Do("__c, __p, __s, __r = r1:ClassifyToRay(r3)");
    EXPECT_EQ(Number("__c"), 23);
    EXPECT_TRUE(Truth("__r:GetOrigin().X == 5 and __r:GetDirection().className == 'Vector2D'"));
    EXPECT_EQ(Number("r1:AngleBetween(up)"), 90);
    EXPECT_TRUE(Truth("r1:Perpendicular(up) and r1:Parallel(r2)"));
    Do("__c, __p, __q = r1:ClassifyToCircle(unit)");
    EXPECT_EQ(Number("__c"), 14);
    EXPECT_TRUE(Truth("__p.X == 1"));
    EXPECT_EQ(Number("r1:ClassifyToLineSegment(seg)"), 0);
    EXPECT_EQ(Number("r1:ClassifyToLine(l2)"), 0);

    Do("__c, __p, __q = l1:ClassifyToCircle(unit)");
    EXPECT_EQ(Number("__c"), 0);  // not 15: a line writes both points
    EXPECT_TRUE(Truth("__p.X == -1 and __q.X == 1"));
    Do("__c, __p = l1:ClassifyToLine(l2)");
    EXPECT_EQ(Number("__c"), 0);
    EXPECT_TRUE(Truth("__p.X == 2 and __p.Y == 0"));
    EXPECT_EQ(Number("l1:ClassifyToRay(r3)"), 19);
    EXPECT_EQ(Number("l1:ClassifyToLineSegment(seg)"), 0);
    EXPECT_EQ(Number("l1:AngleBetween(l2)"), 90);
    EXPECT_TRUE(Truth("l1:Perpendicular(l2) and not l1:Parallel(l2)"));
    Do("__t, __p = l1:Tangent(CreatePoint(0, 0))");  // not a circle
    EXPECT_TRUE(Truth("__t == nil"));

    // Ray: a missing direction is the zero vector; Line: it is ignored.
    Do("r1:SetDirection(CreateVector(0, 2)); up:SetDirection(); l1:SetDirection(); l2:SetDirection(CreateVector(3, 4))");
    EXPECT_EQ(r1.GetDirection(), Vector2D(0, 2));
    EXPECT_EQ(up.GetDirection(), Vector2D(0, 0));
    EXPECT_EQ(l1.GetDirection(), Vector2D(1, 0));
    EXPECT_EQ(l2.GetDirection(), Vector2D(3, 4));
    // Origin and point setters also write through to the C++ objects.
    Do("r1:SetOrigin(CreatePoint(7, 7)); l1:SetPoint(CreatePoint(8, 8))");
    EXPECT_EQ(r1.GetOrigin(), Point2D(7, 7));
    EXPECT_TRUE(Truth("l1:GetPoint().X == 8 and l2:GetDirection().Y == 4"));
}

// Every ClassifyToLineSegment call on collinear segments creates a new script-owned segment, so
// 2000 calls leave 1999 of them unreferenced for the collector.
TEST_F(ShapeTablesTest, ShapesMadeByScriptsAreCollected) {
    LineSegment2D seg(0, 0, 10, 0);
    LineSegment2D along(5, 0, 15, 0);
    Global("seg", seg);
    Global("along", along);
    Do("for i = 1, 2000 do local c, p, o = seg:ClassifyToLineSegment(along); __keep = o end; collectgarbage()");
    // The last one is still referenced and intact after the collection.
    EXPECT_TRUE(Truth("__keep:GetPointA().X == 10"));
    // Copied into a script thread, it stays alive as long as the copy does.
    auto script = CreateLuaScript();
    lua_State* T = script->GetState();
    lua_getglobal(L, "__keep");
    // The copy reports one value copied, and the copied value refers to the same segment as
    // __keep.
    ASSERT_EQ(CopyScriptValues(L, T, 0, 1), 1);
    lua_pop(L, 1);
    // Once the master's reference is dropped and collected, only the copy on T keeps the segment
    // alive.
    Do("__keep = nil; collectgarbage()");
    Core::Scriptable* copy = Core::ToScriptObject(T, 1);
    ASSERT_NE(copy, nullptr);
    // The recovered pointer must still be a live segment holding the overlap's first endpoint.
    EXPECT_EQ(dynamic_cast<LineSegment2D*>(copy)->GetPointA(), Point2D(10, 0));
    lua_settop(T, 0);
}

// The keyboard is updated once with two keys held, and the mouse is updated past its release wait
// before button 2 is pressed. Both Updates after the press are needed before the state checks.
TEST_F(ShapeTablesTest, KeyboardAndMouse) {
    FakeInputBackend fake;
    Input::KeyboardImp keyboard(Input::InputMode::Local);
    keyboard.CancelResetWait();
    fake.held[static_cast<unsigned char>('A')] = 1;
    fake.held[static_cast<unsigned char>('1')] = 1;
    keyboard.Update();
    Input::MouseImp mouse(Input::InputMode::Local);
    mouse.SetWindowHandle(&fake);
    fake.cursorX = 150;
    fake.cursorY = 260;
    for (int i = 0; i < 3; ++i) mouse.Update();  // past the release wait
    fake.buttons[2] = true;
    mouse.Update();
    mouse.Update();
    Global("kb", keyboard);
    Global("mouse", mouse);

    EXPECT_TRUE(Truth("kb:IsPressed(53) and kb:IsDown(44) and not kb:IsTriggered(22) and kb:AnyKey()"));
    EXPECT_EQ(Number("kb:GetPressed()"), 44);
    EXPECT_EQ(Number("kb:GetKeyAsChar(53)"), 'a');
    // Calling without a key number answers nothing, and an out-of-range key answers false.
    EXPECT_EQ(Number("select('#', kb:IsPressed())"), 0);
    EXPECT_TRUE(Truth("kb:IsUp(500) == false"));
    // After a further Update with the same keys still held, GetTriggered reports nothing.
    keyboard.Update();
    EXPECT_EQ(Number("select('#', kb:GetTriggered())"), 0);

    // The position scripts see differs from the fake cursor's raw 150, 260; the test fixes the
    // converted values.
    EXPECT_TRUE(Truth("mouse:GetPosition().X == 50 and mouse:GetPosition().Y == 419"));
    EXPECT_EQ(Number("mouse:GetPositionY()"), 419);
    EXPECT_TRUE(Truth("mouse:IsInWindow() and mouse:IsPressed(2) and not mouse:IsPressed(7)"));
    EXPECT_TRUE(Truth("mouse:IsCursorVisible() and not mouse:IsMoved()"));
    EXPECT_EQ(Number("select('#', mouse:IsDown())"), 0);
    // A keyboard method on the mouse answers nothing.
    EXPECT_EQ(Number("select('#', kb.AnyKey(mouse))"), 0);
}

}  // namespace
