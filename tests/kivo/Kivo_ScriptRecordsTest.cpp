// The collision engine's contact records as script tables: every field a
// pusher stores, the entries of record lists, and the stack left balanced
// whatever the script-side creators do.

#include "Collision_ScriptRecords.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <string>

namespace {

using namespace Collision2D;

constexpr std::int32_t kNoUser = static_cast<std::int32_t>(NoUserId);

void FillShapeContact(ShapeContact& c, std::uint32_t id) {
    c.id = id;
    c.contactPosition = Math::Point2D(1.5f, -2.0f);
    c.contactOrientation = 30.0f;
    c.penetrationDistance = 0.25f;
    for (int i = 0; i < 4; ++i) {
        c.contactPoint[i] = Math::Point2D(static_cast<float>(i), 10.0f + static_cast<float>(i));
        c.normal[i] = Math::Vector2D(0.0f, -1.0f - static_cast<float>(i));
        c.myLineSegmentUserId[i] = 3 + i;
        c.myCircleUserId[i] = -7 - i;
    }
    c.numberOfIntersectedPoints = 2;
    c.userId = 0xFFFFFFF0u;
}

// Checks on a shape contact's table (CIR_C, LNS_C) at `path`.
std::string ShapeContactChecks(const std::string& t) {
    return t + ".id == 9 and " + t + ".contactPosition.className == 'Point2D' and " + t +
           ".contactPosition.X == 1.5 and " + t + ".contactPosition.Y == -2 and " + t +
           ".contactOrientation == 30 and " + t + ".penetrationDistance == 0.25 and #" + t +
           ".contactPoint == 4 and " + t + ".contactPoint[4].X == 3 and " + t + ".contactPoint[4].Y == 13 and " +
           t + ".normal[2].className == 'Vector2D' and " + t + ".normal[2].Y == -2 and " + t +
           ".numberOfIntersectedPoints == 2 and " + t + ".userId == 4294967280 and #" + t +
           ".myLineSegmentUserId == 4 and " + t + ".myLineSegmentUserId[1] == 3 and " + t +
           ".myLineSegmentUserId[4] == 6 and " + t + ".myCircleUserId[2] == -8";
}

class ScriptRecordsTest : public ScriptTest {
protected:
    // Pushes with `push`, checks the result index and the stack, and leaves
    // the table in the global "r".
    void PushAsR(const std::function<int(lua_State*)>& push) {
        const int top = lua_gettop(L);
        const int index = push(L);
        ASSERT_EQ(lua_gettop(L), top + 1);
        EXPECT_EQ(index, top + 1);
        EXPECT_TRUE(lua_istable(L, -1));
        lua_setglobal(L, "r");
    }
};

// One row per pusher: a filled record, then what the script sees.
TEST_F(ScriptRecordsTest, PushersStoreEveryField) {
    BRECT_C brect;
    brect.id = 0xFFFFFFFEu;  // ids are shown signed
    brect.rectangleIntersection = KivRect(4.0f, 1.0f, 3.0f, 2.0f);
    brect.contactPosition = Math::Point2D(5.0f, 6.0f);
    brect.contactOrientation = 7.0f;

    CIR_C circle;
    FillShapeContact(circle, 9);
    LNS_C segment;
    FillShapeContact(segment, 9);

    TMAP_DATA entry;
    entry.id = 200;
    entry.cellX = 3;
    entry.cellY = -4;
    entry.collisionSide = 2;
    entry.hotSpotIndex = 1;
    entry.position = Math::Point2D(8.0f, 9.0f);
    entry.normal = Math::Vector2D(1.0f, 0.0f);
    entry.zAngle = 45.0f;
    const TMAP_DATA_BASE& entryBase = entry;

    const struct {
        const char* name;
        std::function<int(lua_State*)> push;
        std::string check;
    } rows[] = {
        {"BRECT_C", [&](lua_State* S) { return PushBRECT_C(S, &brect); },
         "r.id == -2 and r.rectangleIntersection.top == 4 and r.rectangleIntersection.left == 1 and "
         "r.rectangleIntersection.right == 3 and r.rectangleIntersection.bottom == 2 and "
         "r.contactPosition.className == 'Point2D' and r.contactPosition.X == 5 and r.contactPosition.Y == 6 and "
         "r.contactOrientation == 7 and r.penetrationDistance == nil"},
        {"CIR_C", [&](lua_State* S) { return PushCIR_C(S, &circle); }, ShapeContactChecks("r")},
        {"LNS_C", [&](lua_State* S) { return PushLNS_C(S, &segment); }, ShapeContactChecks("r")},
        {"TMAP_DATA", [&](lua_State* S) { return PushTMAP_DATA(S, &entry); },
         "r.id == 200 and r.cellX == 3 and r.cellY == -4 and r.collisionSide == 2 and r.hotSpotIndex == 1 and "
         "r.position.className == 'Point2D' and r.position.X == 8 and r.position.Y == 9 and "
         "r.normal.className == 'Vector2D' and r.normal.X == 1 and r.zAngle == 45"},
        {"TMAP_DATA_BASE", [&](lua_State* S) { return PushTMAP_DATA_BASE(S, &entryBase); },
         "r.id == 200 and r.cellX == 3 and r.cellY == -4 and r.collisionSide == 2 and r.hotSpotIndex == 1 and "
         "r.position == nil and r.zAngle == nil"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PushAsR(row.push);
        EXPECT_TRUE(Truth(row.check));
        lua_settop(L, 0);
    }
}

// Record lists: one entry per record up to the buffer size; the records
// past the count are shown as fresh records, not as what an earlier step
// left in them.
TEST_F(ScriptRecordsTest, ListsShowCurrentRecordsAndFreshSpares) {
    DGEO_C shapes;
    shapes.id = 12;
    FillShapeContact(shapes.lineSegments[0], 9);
    shapes.CommitLineSegment();
    FillShapeContact(shapes.lineSegments[1], 9);
    shapes.CommitLineSegment();
    FillShapeContact(shapes.lineSegments[2], 77);  // a spare from an earlier step
    FillShapeContact(shapes.circles[0], 9);
    shapes.CommitCircle();
    for (int i = 0; i < 5; ++i) shapes.CommitCircle();  // grows the circle list to 10
    ASSERT_EQ(shapes.buffer_Circles, 10);

    PushAsR([&](lua_State* S) { return PushDGEO_C(S, &shapes); });
    EXPECT_TRUE(Truth("r.id == 12 and #r.lineSegments == 5 and #r.circles == 10 and "
                      "r.currentLineSegmentsNumber == 2 and r.currentCirclesNumber == 6 and r.deltaBuffer == 5 and "
                      "r.buffer_LineSegments == 5 and r.buffer_Circles == 10"));
    EXPECT_TRUE(Truth(ShapeContactChecks("r.lineSegments[2]")));
    EXPECT_TRUE(Truth(ShapeContactChecks("r.circles[1]")));
    EXPECT_TRUE(Truth("r.lineSegments[3].id == 0 and r.lineSegments[3].numberOfIntersectedPoints == 0 and "
                      "r.lineSegments[3].myCircleUserId[1] == " + std::to_string(kNoUser)));

    TMAP_C tiles;
    TMAP_DATA entry;
    entry.id = 5;
    entry.cellX = 2;
    tiles.AddNewEntry(entry);
    tiles.AddStaticEntry(6, 1, 2, 3, 4);
    tiles.AddStaticEntry(7, 5, 6, 7, 8);
    tiles.staticEntries[2].id = 99;  // stale
    PushAsR([&](lua_State* S) { return PushTMAP_C(S, &tiles); });
    EXPECT_TRUE(Truth("r.deltaBuffer == 5 and r.currentNewIdsNumber == 1 and r.currentStaticIdsNumber == 2 and "
                      "r.buffer_NewIds == 20 and r.buffer_StaticIds == 20 and #r.newEntries == 20 and "
                      "#r.staticEntries == 20 and r.newEntries[1].id == 5 and r.newEntries[1].cellX == 2 and "
                      "r.newEntries[1].position.className == 'Point2D' and r.staticEntries[2].id == 7 and "
                      "r.staticEntries[2].hotSpotIndex == 8 and r.staticEntries[2].position == nil and "
                      "r.staticEntries[3].id == 0"));
    lua_settop(L, 0);
}

TEST_F(ScriptRecordsTest, NullRecordPushesNothing) {
    lua_pushliteral(L, "below");
    EXPECT_EQ(PushBRECT_C(L, nullptr), -1);
    EXPECT_EQ(PushCIR_C(L, nullptr), -1);
    EXPECT_EQ(PushLNS_C(L, nullptr), -1);
    EXPECT_EQ(PushDGEO_C(L, nullptr), -1);
    EXPECT_EQ(PushTMAP_C(L, nullptr), -1);
    EXPECT_EQ(PushTMAP_DATA(L, nullptr), -1);
    EXPECT_EQ(PushTMAP_DATA_BASE(L, nullptr), -1);
    EXPECT_EQ(lua_gettop(L), 1);
}

// A script may replace the creators: their tables are used when they answer
// one; when a creator is missing, fails or answers something else, the
// pusher makes a plain table, and the stack holds just the one result.
TEST_F(ScriptRecordsTest, CreatorsAreUsedAndBrokenOnesLeaveABalancedStack) {
    Do("saved = {}\n"
       "for _, n in ipairs({'CreateDGEO_C', 'CreateLNS_C', 'CreateCIR_C', 'CreateTMAP_C', 'CreateTMAP_DATA',\n"
       "                    'CreateTMAP_DATA_BASE', 'CreatePoint', 'CreateVector', 'CreateArrayTable',\n"
       "                    'CreateArrayTableVar'}) do saved[n] = _G[n] end");
    const char* const restore = "for n, f in pairs(saved) do _G[n] = f end";

    DGEO_C shapes;
    shapes.id = 4;
    FillShapeContact(shapes.lineSegments[0], 9);
    shapes.CommitLineSegment();
    TMAP_C tiles;
    tiles.id = 6;
    tiles.AddNewEntry(TMAP_DATA{});
    tiles.AddStaticEntry(3, 0, 0, 0, 0);

    const struct {
        const char* setup;
        const char* check;
    } rows[] = {
        {"CreateDGEO_C = function() return {made = 'script'} end", "d.made == 'script'"},
        {"CreateArrayTableVar = function(t, ...) t.n = select('#', ...); saved.CreateArrayTableVar(t, ...) end",
         "d.lineSegments.n == 5 and t.newEntries.n == 20"},
        {"CreateDGEO_C = nil; CreateLNS_C = nil; CreateTMAP_C = nil; CreateTMAP_DATA = nil", ""},
        {"CreateDGEO_C = function() error('no') end; CreateTMAP_DATA_BASE = function() error('no') end", ""},
        {"CreateDGEO_C = function() return 5, 6, 7 end; CreateTMAP_C = function() end", ""},
        {"CreateDGEO_C = function() return setmetatable({}, {__newindex = function() error('ro') end}) end",
         "getmetatable(d) ~= nil"},
        {"CreatePoint = function() error('no') end; CreateVector = 3", "d.contactPosition.className == 'Point2D'"},
        {"CreateArrayTable = nil; CreateArrayTableVar = function() error('no') end", ""},
        {"CreateArrayTable = function() error('no') end; CreateArrayTableVar = 'x'", ""},
        {"setmetatable(_G, {__index = function() error('lookup') end}); CreateCIR_C = nil; CreatePoint = nil", ""},
    };
    const std::string common =
        "d.id == 4 and d.contactPosition.X == 0 and #d.lineSegments == 5 and d.lineSegments[1].id == 9 and "
        "d.lineSegments[1].contactPoint[4].Y == 13 and d.lineSegments[1].myCircleUserId[2] == -8 and "
        "d.lineSegments[1].normal[1].Y == -1 and #d.circles == 5 and d.currentLineSegmentsNumber == 1 and "
        "t.id == 6 and #t.newEntries == 20 and #t.staticEntries == 20 and t.staticEntries[1].id == 3";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setup);
        Do(row.setup);
        lua_pushliteral(L, "below");
        const int dIndex = PushDGEO_C(L, &shapes);
        const int tIndex = PushTMAP_C(L, &tiles);
        ASSERT_EQ(lua_gettop(L), 3);
        EXPECT_EQ(dIndex, 2);
        EXPECT_EQ(tIndex, 3);
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        ASSERT_TRUE(lua_istable(L, 2));
        ASSERT_TRUE(lua_istable(L, 3));
        lua_setglobal(L, "t");
        lua_setglobal(L, "d");
        lua_settop(L, 0);
        Do("setmetatable(_G, nil)");
        Do(restore);
        EXPECT_TRUE(Truth(common));
        if (*row.check) {
            EXPECT_TRUE(Truth(row.check));
        }
    }
}

}  // namespace
