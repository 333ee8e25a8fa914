// The collision engine seen from Lua: a layer with static shapes and a
// dynamic object built and stepped by a script, values the engine would
// refuse stopped at the tables, copies the script owns, dead handles for
// destroyed objects, long lists, and the sweep of every method.

#include "../kivo/KivoScriptSweep.h"
#include "../script/ScriptTestSupport.h"
#include "CollisionTestSupport.h"
#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Script_Binding.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Collision2D;

// The engine and the objects a script has made but not yet handed to it.
struct World {
    // The objects a script has made stay owned by these lists until AddObject hands them to the
    // engine. Hand then releases and erases them, so no object is owned twice.
    CollisionEngine engine;
    std::vector<std::unique_ptr<StaticCollisionCircle>> circles;
    std::vector<std::unique_ptr<StaticCollisionLineSegment>> segments;
    std::vector<std::unique_ptr<DynamicObject>> objects;
};
// Set in SetUp and cleared in TearDown: the free Lua functions below can reach the fixture's world
// only through this pointer.
World* g_world = nullptr;

// luaL_checknumber raises a Lua error on a non-number, so a bad script argument stops the call
// before anything is made.
float Arg(lua_State* L, int index) { return static_cast<float>(luaL_checknumber(L, index)); }

// Test-side creators: the tables themselves create nothing.
int AddLayer(lua_State* L) {
    const int index = g_world->engine.AddLayer();
    return Script::Binding::PushObject(L, g_world->engine.GetLayer(index));
}

// One creator per list: each call makes a default object, keeps it in that list and hands the
// script a handle to it.
template <typename T, std::vector<std::unique_ptr<T>> World::*List>
int New(lua_State* L) {
    (g_world->*List).push_back(std::make_unique<T>());
    return Script::Binding::PushObject(L, (g_world->*List).back().get());
}

template <typename T, std::vector<std::unique_ptr<T>> World::*List>
bool Hand(lua_State* L, int layer, const Math::Point2D& at, CollisionObjectId& id) {
    // Argument 1 is the object. A null result leaves the loop unrun and returns false, so the next
    // Hand in the chain gets its turn.
    T* object = Script::GetObject<T>(L, 1);
    for (auto it = (g_world->*List).begin(); object && it != (g_world->*List).end(); ++it) {
        if (it->get() != object) continue;
        // When the engine refuses the object (id 0), it stays in the list, yet true is still
        // returned because the object was found.
        id = g_world->engine.AddObject(object, layer, at);
        // The engine owns the object now: releasing before erasing keeps the vector from deleting
        // it.
        if (id) it->release(), (g_world->*List).erase(it);
        return true;
    }
    return false;
}

// AddObject(object, layer [, x, y]) -> id (0 when refused).
int AddObject(lua_State* L) {
    const int layer = static_cast<int>(luaL_checknumber(L, 2));
    const Math::Point2D at(static_cast<float>(luaL_optnumber(L, 3, 0)), static_cast<float>(luaL_optnumber(L, 4, 0)));
    CollisionObjectId id = 0;
    // The || chain stops at the first list that holds the object. An object found in no list
    // leaves id at 0, which is what the script gets.
    Hand<StaticCollisionCircle, &World::circles>(L, layer, at, id) ||
        Hand<StaticCollisionLineSegment, &World::segments>(L, layer, at, id) ||
        Hand<DynamicObject, &World::objects>(L, layer, at, id);
    lua_pushnumber(L, id);
    return 1;
}

int Circle(lua_State* L) {
    // The shape is pushed as a copy the script owns, so changing it never reaches an engine
    // object.
    return Script::Binding::PushOwnedCopy(L, Math::Circle2D({Arg(L, 1), Arg(L, 2)}, Arg(L, 3)));
}

int Segment(lua_State* L) {
    return Script::Binding::PushOwnedCopy(L, Math::LineSegment2D(Arg(L, 1), Arg(L, 2), Arg(L, 3), Arg(L, 4)));
}

int Step(lua_State* L) {
    g_world->engine.Update(Arg(L, 1));
    return 0;
}

class CollisionScriptTables : public ScriptTest {
protected:
    void SetUp() override {
        // Resetting the globals before and after each test keeps one test from seeing what another
        // left, such as MaximumInterpolationValue.
        CollisionTest::ResetGlobals();
        g_world = &world;
        ScriptTest::SetUp();
        // If the base SetUp failed, L may not be usable, so nothing is registered.
        if (HasFatalFailure()) return;
        lua_register(L, "AddLayer", &AddLayer);
        lua_register(L, "NewStaticCircle", (&New<StaticCollisionCircle, &World::circles>));
        lua_register(L, "NewStaticLineSegment", (&New<StaticCollisionLineSegment, &World::segments>));
        lua_register(L, "NewDynamicObject", (&New<DynamicObject, &World::objects>));
        lua_register(L, "AddObject", &AddObject);
        lua_register(L, "Circle", &Circle);
        lua_register(L, "Segment", &Segment);
        lua_register(L, "Step", &Step);
        // One frame: a circle of radius 5 about the origin, a short segment
        // across it and a hot spot at its foot.
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(KivRect(5, -5, 5, -5), false);
        // 21 and 11 are the user ids the tests read back later: ScriptBuiltWorldSteps expects
        // their sum, 32.
        frame->AddCircle({0, 0}, 5, 21, false);
        frame->AddLineSegment({-2, 0}, {2, 0}, 11, false);
        frame->AddHotSpot({0, -5}, false);
        animation->AddCollisionFrame(frame);
        // The frame and animation now belong to the actor, which TearDown frees with
        // DestroyCollisionActor.
        actor->AddCollisionAnimation(animation);
        Global("actor", actor);
        Global("engine", &world.engine);
    }
    void TearDown() override {
        // The engine is cleared first, while the actor that its objects took their collision data
        // from still exists.
        world.engine.Clear();
        DestroyCollisionActor(actor);
        ScriptTest::TearDown();
        g_world = nullptr;
        CollisionTest::ResetGlobals();
    }

    void Global(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // A dynamic object with the actor in layer 0 at `at`, as a script sets
    // one up; its id in the global "id", the object in "o".
    void ScriptedObject(const std::string& at) {
        // The old position is set to the start point, so a later SetPosition and Step move the
        // object from `at` to the new point.
        Do("o = NewDynamicObject(); o:AddCollisionData(actor); o:SetCollisionType(true); o:SetCanCollid(0, true) "
           "id = AddObject(o, 0, " + at + "); o:SetOldPosition(CreatePoint(" + at + "))");
    }

    World world;
    CollisionActor* actor = new CollisionActor();
};

// A layer, a static shape and a dynamic object made by a script, stepped
// once; the contact and the world shapes read back through the tables.
TEST_F(CollisionScriptTables, ScriptBuiltWorldSteps) {
    // from is where the object is added and to is where SetPosition puts it before one step.
    // Against the circle of radius 10 at (50, 100), the frame's radius 5 reaches 15: a stop at 45
    // is 5 away and hits, 20 is 30 away and misses, and 42 overlaps at 8. The segment at x 40 is
    // crossed by 0 to 45 and never reached by 0 to 140.
    const struct {
        const char* name;
        const char* statics;  // Lua making `s` and handing it to layer 0
        const char* from;
        const char* to;
        bool collides;
    } rows[] = {
        {"circle hit", "s = NewStaticCircle(); s:SetCircle(Circle(50, 100, 10))", "0, 100", "45, 100", true},
        {"circle missed", "s = NewStaticCircle(); s:SetCircle(Circle(50, 100, 10))", "0, 100", "20, 100", false},
        {"circle at rest", "s = NewStaticCircle(); s.circle = Circle(50, 100, 10)", "42, 100", "42, 100", true},
        {"circle at rest, not tested", "s = NewStaticCircle(); s.circle = Circle(50, 100, 10)", "42, 100",
         "42, 100", false},
        {"segment crossed", "s = NewStaticLineSegment(); s:SetLineSegment(Segment(40, 80, 40, 120))", "0, 100",
         "45, 100", true},
        {"segment passed by", "s = NewStaticLineSegment(); s.lineSegment = Segment(40, 80, 40, 120)", "0, 100",
         "0, 140", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty engine, so the counts below cover only that row's shapes.
        world.engine.Clear();
        Do("layer = AddLayer()");
        Do(std::string(row.statics) + "; s:SetUserId(7); s:SetZCollision(0); sid = AddObject(s, 0)");
        EXPECT_NE(Number("sid"), 0);
        ScriptedObject(row.from);
        EXPECT_NE(Number("id"), 0);
        // Objects at rest meet static shapes only when updated on idle.
        Do(std::string("o:SetUpdateOnIdle(") + (row.collides ? "true" : "false") + ")");
        Do(std::string("o:SetPosition(CreatePoint(") + row.to + ")) Step(1 / 60)");
        EXPECT_EQ(Truth("engine:ObjectInCollision(id)"), row.collides);

        const bool circle = std::string(row.statics).find("Circle") != std::string::npos;
        // Counts are combined as circles + 10 × segments, so a lone static circle gives 1 and a
        // lone segment gives 10.
        EXPECT_EQ(Number("#layer:GetCircles() + 10 * #layer:GetLineSegments()"), circle ? 1 : 10);
        // 12 is 2 + 10 × 1 and 21 is 1 + 10 × 2: each number runs one above the shapes of that
        // kind the script added (compare 41 for 40 circles below).
        EXPECT_EQ(Number("engine:GetStaticCirclesNumber(0) + 10 * engine:GetStaticLineSegmentsNumber(0)"),
                  circle ? 12 : 21);
        // 7 is the user id the row's static got before it was handed to layer 0.
        EXPECT_EQ(Number(std::string("engine:") + (circle ? "GetStaticCircles" : "GetStaticLineSegments") +
                         "(0)[1]:GetUserId()"),
                  7);
        // The world shapes at the end pose.
        Do(std::string("to = CreatePoint(") + row.to + ")");
        // The frame shapes sit about the origin, so for to = 45, 100 the circle's centre is (45,
        // 100), point B of the segment is (47, 100) and the hot spot is (45, 95).
        EXPECT_TRUE(Truth("o:GetCurrentCircles()[1]:GetCenter().X == to.X and "
                          "o:GetCurrentCircles()[1]:GetCenter().Y == to.Y and #o:GetCurrentCircles() == 1"));
        EXPECT_TRUE(Truth("engine:GetCurrentDynamicObjectLineSegments(id)[1]:GetPointB().X == to.X + 2"));
        EXPECT_TRUE(Truth("o:GetCurrentHotSpots()[1].Y == to.Y - 5 and o:GetCurrentHotSpot(0).X == to.X"));
        EXPECT_EQ(Number("o:GetCircles()[1]:GetUserId() + engine:GetDynamicObjectLineSegments(id)[1]:GetUserId()"),
                  21 + 11);
        // The NoFlip hot spot stays in frame space at y -5, whatever the pose.
        EXPECT_TRUE(Truth("o:GetHotSpots()[1]:GetHotSpotNoFlip().Y == -5"));
    }
}

// Every value the engine would refuse is stopped by the table (debug builds
// stop at any refusal that gets through); the objects keep their state.
TEST_F(CollisionScriptTables, RefusedValuesNeverReachTheEngine) {
    Do("layer = AddLayer(); s = NewStaticCircle(); s:SetCircle(Circle(50, 50, 10)); sid = AddObject(s, 0)");
    Do("g = NewStaticLineSegment(); g:SetLineSegment(Segment(0, 0, 10, 0)); gid = AddObject(g, 0)");
    ScriptedObject("10, 20");
    // These in-range values are the state the checks at the end expect to survive: thickness 2, Z
    // 3 and can-collide with Z 4.
    Do("o:SetCollisionThickness(2) o:SetZCollision(3) o:SetCanCollid(4, true)");
    DynamicObject* o = Script::GetObject<DynamicObject>(L, (lua_getglobal(L, "o"), -1));
    lua_pop(L, 1);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->SetOffset({-3.0e38f, 0}));  // a stored position of 3e38 - -3e38 would not be finite

    // NaN, both infinities and 1e39, which is a finite Lua number but beyond the float range, go
    // to every setter and table field.
    Do("for _, v in ipairs({0/0, 1/0, -1/0, 1e39}) do "
       "  o:SetPosition(CreatePoint(v, 1)) o:SetOldPosition(CreatePoint(1, v)) o:SetOrientation(v) "
       "  o:SetOldOrientation(v) o:SetCollisionThickness(v) engine:SetDynamicObjectCollisionThickness(id, v) "
       "  engine:SetObjectBoundingRectangle(id, {top = v, left = 0, right = 1, bottom = 0}) "
       "  o:SetBoundingRectangle({top = 1, left = v, right = 1, bottom = 0}) "
       "  s:SetCircle(Circle(v, 0, 1)) s.circle = Circle(0, 0, v) g:SetLineSegment(Segment(0, v, 1, 1)) "
       "  o:GetCircles()[1].circleNoFlip = Circle(0, v, 1) o:GetLineSegments()[1].lineSegmentHFlip = Segment(v, 0, 1, 1) "
       "  o:GetHotSpots()[1]:SetHotSpotVFlip(CreatePoint(v, 0)) "
       "end "
       "o:SetPosition(CreatePoint(3e38, 0)) o:SetOldPosition(CreatePoint(3e38, 0)) "
       "s:SetCircle(Circle(1, 1, 0)) s.circle = Circle(1, 1, -2) g:SetLineSegment(Segment(1, 1, 1, 1)) "
       "g.lineSegment = Segment(2, 2, 2, 2) o:GetCircles()[1].circleVFlip = Circle(0, 0, 0) "
       "o:GetLineSegments()[1].lineSegmentNoFlip = Segment(3, 3, 3, 3) "
       "for _, z in ipairs({-1, 256, 1e9, 0/0}) do "
       "  o:SetZCollision(z) s:SetZCollision(z) g:SetZCollision(z) o:SetCanCollid(z, false) "
       "  engine:SetObjectZCollision(id, z) engine:SetDynamicObjectCanCollid(id, z, false) "
       "end "
       "for _, n in ipairs({1, 0, -5, 1001, 1e12, 0/0}) do engine:SetMaximumInterpolationValue(n) end "
       "o:SetCurrentCollisionFrame(-1, 0, false, false) o:SetCollisionActor(actor, 0, -1) "
       "o:AddCollisionData(actor, 'x') engine:SetObjectBoundingRectangle(-1, {top = 1, left = 0, right = 1, bottom = 0})");
    // 3.0e38f + 10.0f rounds to 3.0e38f, because the 10 is far below one unit in the last place at
    // that size.
    EXPECT_EQ(o->GetPosition().x, 3.0e38f + 10.0f);
    EXPECT_EQ(o->GetOrientation(), 0.0f);
    EXPECT_EQ(o->GetCollisionThickness(), 2.0f);
    EXPECT_EQ(o->GetZ_Collision(), 3);
    EXPECT_TRUE(o->GetCanCollid(4));
    // SetCurrentCollisionFrame(-1, ...) and SetCollisionActor(actor, 0, -1) were stopped, so the
    // object keeps animation 0 and its first frame.
    EXPECT_EQ(o->GetCurrentAnimation(), 0);
    EXPECT_EQ(o->GetCurrentFrame(), actor->GetFrame(0, 0));
    // None of the six values in the loop reached the engine, so the global keeps its default.
    EXPECT_EQ(MaximumInterpolationValue, kDefaultMaximumInterpolationValue);
    EXPECT_TRUE(Truth("s:GetCircle():GetRadius() == 10 and s:GetZ_Collision() == 0 and g:GetZ_Collision() == 0"));
    EXPECT_TRUE(Truth("g.lineSegment:GetPointB().X == 10"));
    const CollisionFrame* frame = actor->GetFrame(0, 0);
    // Writes through o:GetCircles(), o:GetLineSegments() and o:GetHotSpots() with bad values left
    // the actor's frame shapes as SetUp made them.
    EXPECT_EQ(frame->circles[0]->circles[kNoFlip], Math::Circle2D({0, 0}, 5));
    EXPECT_EQ(frame->circles[0]->circles[kVFlip], Math::Circle2D({0, 0}, 5));
    EXPECT_EQ(frame->lineSegments[0]->lineSegments[kHFlip], Math::LineSegment2D(-2, 0, 2, 0));
    EXPECT_EQ(frame->hotSpots[0]->hotSpots[kVFlip], Math::Point2D(0, -5));
    EXPECT_EQ(frame->GetBoundingRectangle(kNoFlip), KivRect(5, -5, 5, -5));

    // The values in range do arrive: Z 255 of a static stays 255, of a
    // dynamic object becomes 254; user ids keep their 32 bits.
    Do("engine:SetMaximumInterpolationValue(1000.7) s:SetZCollision(255) o:SetZCollision(255) "
       "s:SetUserId(-1) g:SetUserId(4294967295) o:GetCircles()[1]:SetUserId(2^31) "
       "o:SetBoundingRectangle({top = 6, left = -6, right = 6, bottom = -6}, false)");
    // 1000.7 arrives as 1000: the fraction is dropped.
    EXPECT_EQ(MaximumInterpolationValue, 1000);
    // 2^31 read back as a user id is 2147483648, which with Z 255 sums to 2147483903.
    EXPECT_EQ(Number("s:GetZ_Collision() + o:GetCircles()[1]:GetUserId()"), 255 + 2147483648.0);
    EXPECT_EQ(o->GetZ_Collision(), 254);
    // -1 and 4294967295 are the same 32-bit value, so both statics read back 4294967295.
    EXPECT_EQ(Number("s:GetUserId() - g:GetUserId()"), 0);
    EXPECT_EQ(Number("s:GetUserId()"), 4294967295.0);
    EXPECT_EQ(frame->GetBoundingRectangle(kHFlip), KivRect(6, -6, 6, -6));
}

// Identifiers: what the id carries, defaults for ids of other kinds, nothing
// for malformed ones.
TEST_F(CollisionScriptTables, IdentifiersByKind) {
    Do("layer = AddLayer(); s = NewStaticCircle(); s:SetCircle(Circle(50, 50, 10)); s:SetZCollision(9) "
       "sid = AddObject(s, 0)");
    ScriptedObject("10, 20");
    // Z is carried in the id: setting it through the engine returns a new id. The old id still
    // reports the Z it was made with, and o:SetZCollision(4) shows in neither id.
    Do("o:SetZCollision(4) newId = engine:SetObjectZCollision(id, 6)");
    EXPECT_EQ(Number("engine:GetObjectZCollision(id)"), 0);  // the Z when the id was made
    EXPECT_EQ(Number("engine:GetObjectZCollision(newId)"), 6);
    EXPECT_EQ(Number("engine:GetObjectZCollision(sid)"), 9);
    // The second SetDynamicObjectUpdateOnIdle, given no flag, turns update on idle off again, as
    // the check below reads.
    Do("engine:SetDynamicObjectCollisionThickness(id, 1.5) engine:SetDynamicObjectUpdateOnIdle(id, true) "
       "engine:SetDynamicObjectUpdateOnIdle(id) engine:SetDynamicObjectCanCollid(id, 200, true)");
    EXPECT_TRUE(Truth("engine:GetDynamicObjectCollisionThickness(id) == 1.5 and "
                      "engine:GetDynamicObjectUpdateOnIdle(id) == false and engine:GetDynamicObjectCanCollid(id, 200) "
                      "and engine:GetDynamicObjectCollisionType(id) and o:GetCanCollid(200)"));
    // A static's id answers the dynamic-object queries with defaults: 0, false and false.
    EXPECT_TRUE(Truth("engine:GetDynamicObjectCollisionThickness(sid) == 0 and "
                      "engine:GetDynamicObjectCanCollid(sid, 0) == false and "
                      "engine:GetDynamicObjectCollisionType(sid) == false"));
    // Each malformed call returns no value at all: a static id where a dynamic one is needed,
    // unknown ids 9999 and -1, 2^32 beyond 32 bits, a missing layer 1, a string id and Z 256.
    for (const char* call : {"engine:GetObjectBoundingRectangle(sid)", "engine:GetDynamicObjectCircles(sid)",
                             "engine:GetCurrentDynamicObjectHotSpots(9999)", "engine:ObjectInCollision(-1)",
                             "engine:GetObjectZCollision(2^32)", "engine:GetStaticCircles(1)",
                             "engine:GetDynamicObjectCollisionThickness('x')", "o:GetCanCollid(256)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Number(std::string("select('#', ") + call + ")"), 0);
    }
}

// Rectangles, world shapes and geometry reach the script as its own copies:
// changing them changes nothing in the engine, and they outlive the engine's
// objects. The objects themselves become dead handles when destroyed.
TEST_F(CollisionScriptTables, CopiesOutliveTheEngineAndHandlesDie) {
    Do("layer = AddLayer(); s = NewStaticCircle(); s:SetCircle(Circle(50, 50, 10)); sid = AddObject(s, 0)");
    ScriptedObject("10, 20");
    Do("Step(1 / 60) rect = engine:GetCurrentObjectBoundingRectangle(id) local2 = o:GetBoundingRectangle() "
       "tableRect = engine:GetObjectBoundingRectangle(id) world = o:GetCurrentCircles()[1] "
       "held = s:GetCircle() prop = s.circle variant = o:GetCircles()[1].circleNoFlip "
       "staticHandle = layer:GetCircles()[1] frameCircle = o:GetCircles()[1] hot = o:GetHotSpots()[1] "
       "held:SetRadius(99) prop:SetCenter(CreatePoint(0, 0)) variant:SetRadius(77) world:SetRadius(66)");
    // The changes made to held, prop, variant and world above left the static's own circle at
    // radius 10 and centre x 50.
    EXPECT_TRUE(Truth("s:GetCircle():GetRadius() == 10 and s.circle:GetCenter().X == 50"));
    EXPECT_EQ(actor->GetFrame(0, 0)->circles[0]->circles[kNoFlip].GetRadius(), 5.0f);

    world.engine.Clear();
    DestroyCollisionActor(actor);
    actor = new CollisionActor();
    // A full collection after the engine and actor are gone: the copies must still be readable
    // afterwards.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_TRUE(Truth("held:GetRadius() == 99 and world:GetRadius() == 66 and variant:GetRadius() == 77"));
    lua_getglobal(L, "rect");
    const KivRect* rect = Script::GetObject<KivRect>(L, -1);
    ASSERT_NE(rect, nullptr);
    // The frame's rectangle (5, -5, 5, -5) moved by the object's position (10, 20) gives 20 + 5,
    // 10 - 5, 10 + 5 and 20 - 5.
    EXPECT_EQ(*rect, KivRect(25, 5, 15, 15));
    lua_pop(L, 1);
    for (const char* handle : {"engine", "o", "s", "layer", "staticHandle", "frameCircle", "hot"}) {
        SCOPED_TRACE(handle);
        lua_getglobal(L, handle);
        // The engine is the fixture's and still alive; every other handle names an object
        // destroyed above.
        EXPECT_EQ(Core::IsDeadScriptObject(L, -1), std::string(handle) != "engine");
        lua_pop(L, 1);
    }
    // A method of a dead handle is a script error, never a use of freed memory.
    EXPECT_TRUE(Truth("not pcall(function() return o:GetCurrentCircles() end) and "
                      "not pcall(function() return staticHandle:GetId() end) and "
                      "not pcall(function() return frameCircle.circleNoFlip end)"));
}

// Long lists are built with room checked, keyed 1..n in index order with
// removed entries skipped, and leave exactly one value on the stack.
TEST_F(CollisionScriptTables, LongListsAreCompleteAndStackNeutral) {
    world.engine.AddLayer();
    std::vector<CollisionObjectId> circleIds;
    for (int i = 0; i < 40; ++i) {
        auto circle = std::make_unique<StaticCollisionCircle>();
        circle->SetCircle(Math::Circle2D({10.0f * i, 10}, 3));
        circle->SetUserId(i);
        // The engine owns the circle once it is added, so the unique_ptr releases it on the next
        // line.
        circleIds.push_back(world.engine.AddObject(circle.get(), 0, {}));
        circle.release();
        auto segment = std::make_unique<StaticCollisionLineSegment>();
        segment->SetLineSegment(Math::LineSegment2D(10.0f * i, 0, 10.0f * i + 5, 0));
        world.engine.AddObject(segment.release(), 0, {});
    }
    // Removing circleIds[5] drops the circle with user id 5, leaving a gap that the lists must
    // skip.
    world.engine.RemoveObject(circleIds[5]);
    Global("layer", world.engine.GetLayer(0));
    // With the gap skipped, entry 5 is user id 4 and entry 6 jumps to user id 6. The engine's
    // number stays 41 for the 40 circles added.
    EXPECT_TRUE(Truth("#layer:GetCircles() == 39 and #engine:GetStaticLineSegments(0) == 40 and "
                      "layer:GetCircles()[5]:GetUserId() == 4 and layer:GetCircles()[6]:GetUserId() == 6 and "
                      "engine:GetStaticCirclesNumber(0) == 41"));

    // Called straight on a stack holding only self and the argument.
    const struct {
        const char* key;
        const char* method;
        Core::Scriptable* self;
    } lists[] = {{"CollisionLayer", "GetCircles", world.engine.GetLayer(0)},
                 {"CollisionLayer", "GetLineSegments", world.engine.GetLayer(0)},
                 {"CollisionEngine", "GetStaticCircles", &world.engine},
                 {"CollisionEngine", "GetStaticLineSegments", &world.engine}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.method);
        const Script::ScriptClassRecord* record = KivoTest::FindClassRecord(list.key);
        ASSERT_NE(record, nullptr);
        lua_CFunction function = nullptr;
        for (const Script::Method* m = record->methods; m->name; ++m)
            if (std::string(m->name) == list.method) function = m->function;
        ASSERT_NE(function, nullptr);
        // A fresh thread's stack holds only self and 0, so a top of 3 after the call means exactly
        // one value was added.
        lua_State* thread = lua_newthread(L);
        list.self->PushToLua(thread);
        lua_pushnumber(thread, 0);
        ASSERT_EQ(function(thread), 1);
        EXPECT_EQ(lua_gettop(thread), 3);
        EXPECT_TRUE(lua_istable(thread, 3));
        // Pops the thread from L; until here the value kept it from being collected.
        lua_pop(L, 1);
    }
}

// Every method with no arguments, wrong kinds and wrong selves.
TEST_F(CollisionScriptTables, EveryMethodSurvivesWrongArguments) {
    Do("layer = AddLayer(); s = NewStaticCircle(); s:SetCircle(Circle(50, 50, 10)); AddObject(s, 0) "
       "g = NewStaticLineSegment(); g:SetLineSegment(Segment(0, 0, 10, 0)); AddObject(g, 0)");
    ScriptedObject("10, 20");
    Do("Step(1 / 60) e = Circle(1, 2, 3)");
    // The object is deleted right after its handle is pushed, so the global "dead" names an object
    // that no longer exists.
    auto* dead = new DynamicObject();
    Global("dead", dead);
    delete dead;

    CollisionLayer* layer = world.engine.GetLayer(0);
    DynamicObject* object = layer->GetDynamicObject(1);
    ASSERT_NE(object, nullptr);
    const CollisionFrame* frame = actor->GetFrame(0, 0);
    const struct {
        const char* key;
        Core::Scriptable* object;
        int count;
    } tables[] = {
        {"CollisionEngine", &world.engine, 28},
        {"CollisionLayer", layer, 4},
        {"DynamicObject", object, 25},
        {"StaticCollisionCircle", layer->GetStaticCircle(1), 7},
        {"StaticCollisionLineSegment", layer->GetStaticLineSegment(1), 7},
        {"DynamicCollisionCircle", frame->circles[0], 2},
        {"DynamicCollisionLineSegment", frame->lineSegments[0], 2},
        {"DynamicCollisionHotSpot", frame->hotSpots[0], 8},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.key);
        const Script::ScriptClassRecord* record = KivoTest::FindClassRecord(table.key);
        ASSERT_NE(record, nullptr);
        // The method counts are pinned, so adding or removing a method in a table fails here until
        // the count is updated.
        EXPECT_EQ(KivoTest::MethodCount(*record), table.count);
        const int top = lua_gettop(L);
        EXPECT_TRUE(KivoTest::SweepMethods(L, table.key, table.object));
        // The sweep must leave L's stack as it found it.
        EXPECT_EQ(lua_gettop(L), top);
    }
    // The sweep's wrong arguments must not have cleared the object's frame.
    EXPECT_NE(object->GetCurrentFrame(), nullptr);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// The largest finite values a script may give shapes, rectangles and poses
// are stepped without fault (the sanitizer build checks every conversion).
TEST_F(CollisionScriptTables, ExtremeFiniteValuesStep) {
    const char* const rows[] = {
        "o:GetCircles()[1].circleNoFlip = Circle(0, 0, 3e38)",
        "o:GetCircles()[1].circleNoFlip = Circle(-3e38, 3e38, 1)",
        "o:GetLineSegments()[1].lineSegmentNoFlip = Segment(-3e38, 0, 3e38, 0)",
        "o:GetHotSpots()[1]:SetHotSpotNoFlip(CreatePoint(3e38, -3e38))",
        "o:SetBoundingRectangle({top = 3e38, left = -3e38, right = 3e38, bottom = -3e38})",
        "o:SetPosition(CreatePoint(3e38, 3e38)) o:SetOrientation(3e38)",
        "o:SetPosition(CreatePoint(-3e38, 0)) o:SetOldPosition(CreatePoint(3e38, 0))",
        "s:SetCircle(Circle(0, 0, 3e38)) o:SetCollisionThickness(3e38)",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        world.engine.Clear();
        DestroyCollisionActor(actor);
        actor = new CollisionActor();
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        // A fresh actor for each row, built like SetUp's but with true as the last argument of
        // each call.
        frame->SetBoundingRectangle(KivRect(5, -5, 5, -5), true);
        frame->AddCircle({0, 0}, 5, 21, true);
        frame->AddLineSegment({-2, 0}, {2, 0}, 11, true);
        frame->AddHotSpot({0, -5}, true);
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
        Global("actor", actor);
        Do("layer = AddLayer(); s = NewStaticCircle(); s:SetCircle(Circle(50, 50, 10)); AddObject(s, 0) "
           "g = NewStaticLineSegment(); g:SetLineSegment(Segment(0, 0, 10, 0)); AddObject(g, 0)");
        ScriptedObject("10, 20");
        Do("o2 = NewDynamicObject(); o2:AddCollisionData(actor); o2:SetCollisionType(true); o2:SetCanCollid(0, true) "
           "AddObject(o2, 0, 30, 20); o:SetUpdateOnIdle(true)");
        // Each row steps twice, setting frame 0 with both flip flags in between, so the extreme
        // values are stepped again after the frame change.
        Do(std::string(row) + " Step(1 / 60) o:SetCurrentCollisionFrame(0, 0, true, true) Step(1 / 60)");
        // The world shapes and the rectangle are read back after the steps; Do fails the row on
        // any script error.
        Do("local n = #o:GetCurrentCircles() + #engine:GetCurrentDynamicObjectHotSpots(id) "
           "local r = engine:GetCurrentObjectBoundingRectangle(id)");
    }
}

}  // namespace
