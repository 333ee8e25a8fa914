// The script tables of collision actors, rectangles and tile maps seen from
// Lua: building a frame, rectangle properties, cells and tiles, the id lists,
// dead handles, and the sweep of every method with wrong arguments.

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../kivo/KivoScriptSweep.h"
#include "../script/ScriptTestSupport.h"
#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_TileMap.h"
#include "Math_LineSegment2D.h"
#include "PAL_Process.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;

// 3 x 3 cells of 10, every cell solid but the centre; tile 0 shows id 7 /
// image 5, tile 1 id 9 / image 6 (used by no cell).
const char kRing[] =
    "C: 3\nR: 3\nDim: 10\nNumOfTiles: 2\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 5\nIDs:7\n\n"
    "U\nFcnt:1\nDurations: 1\nImagesIndex: 6\nIDs:9\n\n"
    "SolidCells: 8\n(0,0,0)\n(1,0,0)\n(2,0,0)\n(0,1,0)\n(2,1,0)\n(0,2,0)\n(1,2,0)\n(2,2,0)\n";

// Hands the whole text, by its bytes and length, to ParseInformation and answers whether it
// parsed; the map texts here hold no NUL, so size() covers every byte.
bool Parse(TileMap& map, const std::string& text) { return map.ParseInformation(text.data(), text.size()); }

// Each test runs on the fresh Lua state that ScriptTest gives, and C++ objects reach the script
// only through globals set by Global.
class CollisionScriptTileTables : public ScriptTest {
protected:
    // ResetGlobals runs before the base SetUp builds the state, and again after TearDown, so no
    // test starts with another's globals; "e" is the wrong-kind userdata the property rows assign
    // to a cell.
    void SetUp() override {
        ResetGlobals();
        ScriptTest::SetUp();
        Global("e", &other);  // a userdata of a class no table here takes
    }
    // Undoes SetUp in reverse order: the base state goes first, then the globals are reset.
    void TearDown() override {
        ScriptTest::TearDown();
        ResetGlobals();
    }

    // PushToLua leaves the object's userdata on the stack and lua_setglobal pops it, so the stack
    // height is the same after the call as before.
    void Global(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // The number of values a call answers (the call must not fail).
    int Answers(const std::string& call) { return static_cast<int>(Number("select('#', " + call + ")")); }

    // A fixture member, so the userdata bound to "e" stays valid for the whole of each test.
    Math::LineSegment2D other;
};

// KivRect is built in (top, left, right, bottom) order, and the four fields are printed because a
// failed EXPECT_EQ would not show them.
void ExpectRect(const KivRect& r, float top, float left, float right, float bottom) {
    EXPECT_EQ(r, KivRect(top, left, right, bottom)) << r.top << " " << r.left << " " << r.right << " " << r.bottom;
}

// Builds a frame, an animation and an actor through their script methods, checks what is kept or
// refused, then destroys the tree and checks that every handle the script holds is dead.
TEST_F(CollisionScriptTileTables, FrameBuiltFromLua) {
    RefusalsAllowed refusals;
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    TileMap map;
    // Top 10, left 2, right 6, bottom 0; the frame later copies this rectangle through the script.
    ASSERT_TRUE(map.SetBoundingRectangle(KivRect(10, 2, 6, 0)));
    Global("actor", actor);
    Global("animation", animation);
    Global("f", frame);
    Global("map", &map);

    // Each row: the arguments of AddCollisionData, then the list lengths
    // (segments, circles, hot spots) after it.
    struct Row {
        const char* arguments;
        std::size_t segments, circles, hotSpots;
    };
    // The first three rows add a hot spot, a segment with id 7.9 and a circle with radius 3 and id
    // -2.5; ids are truncated toward zero, 7 and -2. Every later row is refused, so each length
    // stays at 1.
    const Row rows[] = {
        {"CreatePoint(1, 2), true", 0, 0, 1},
        {"CreatePoint(1, 2), CreatePoint(3, 4), 7.9, true", 1, 0, 1},
        {"CreatePoint(0, 5), 3, -2.5, false", 1, 1, 1},
        {"CreatePoint(1, 2)", 1, 1, 1},                                // one argument
        {"CreatePoint(1, 2), 3, true", 1, 1, 1},                       // three
        {"CreatePoint(1, 2), CreatePoint(1, 2), 1, true", 1, 1, 1},    // no length
        {"CreatePoint(0, 0), 0, 1, true", 1, 1, 1},                    // radius 0
        {"CreatePoint(0, 0), -1, 1, true", 1, 1, 1},                   // negative
        {"CreatePoint(0, 0), 1/0, 1, true", 1, 1, 1},                  // infinite
        {"CreatePoint(0/0, 0), true", 1, 1, 1},                        // not a number
        {"CreatePoint(0, 0), CreatePoint(1/0, 0), 1, true", 1, 1, 1},  // infinite end
        {"CreatePoint(0, 0), 2, 'id', true", 1, 1, 1},                 // id not a number
        {"CreatePoint(0, 0), 2, 1e12, true", 1, 1, 1},                 // id beyond 32 bits
        {"5, 6, true", 1, 1, 1},                                       // not a point table
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        // AddCollisionData returns no values whether it adds or refuses, so only the list lengths
        // show which happened.
        EXPECT_EQ(Answers(std::string("f:AddCollisionData(") + row.arguments + ")"), 0);
        EXPECT_EQ(frame->lineSegments.size(), row.segments);
        EXPECT_EQ(frame->circles.size(), row.circles);
        EXPECT_EQ(frame->hotSpots.size(), row.hotSpots);
    }
    // The hot spot (1, 2) flipped on both axes is (-1, -2). The segment (1,2)-(3,4) flipped
    // horizontally is (-3,4)-(-1,2): x is negated and the ends swap. The circle was added with
    // false, so its flipped copy keeps (0, 5).
    EXPECT_EQ(frame->hotSpots[0]->hotSpots[kHVFlip], Math::Point2D(-1, -2));
    EXPECT_EQ(frame->lineSegments[0]->userId, 7);
    EXPECT_EQ(frame->lineSegments[0]->lineSegments[kHFlip], Math::LineSegment2D(-3, 4, -1, 2));
    EXPECT_EQ(frame->circles[0]->userId, -2);
    EXPECT_EQ(frame->circles[0]->circles[kHVFlip].GetCenter(), Math::Point2D(0, 5));  // not mirrored

    // The rectangle: a script-owned copy of the map's, (10, 2, 6, 0).
    Do("r = map:GetBoundingRectangle()");
    // With one argument the rectangle is mirrored. (10, 2, 6, 0) flipped on both axes is top 0,
    // left -6, right -2, bottom -10; flipped vertically only, left and right stay 2 and 6.
    EXPECT_EQ(Answers("f:SetBoundingRectangle(r)"), 0);  // mirrored
    ExpectRect(frame->GetBoundingRectangle(kHVFlip), 0, -6, -2, -10);
    ExpectRect(frame->GetBoundingRectangle(kVFlip), 0, 2, 6, -10);
    // With false, every flipped copy equals the rectangle as given, so kHFlip reads (10, 2, 6, 0).
    Do("f:SetBoundingRectangle(r, false)");  // three copies
    ExpectRect(frame->GetBoundingRectangle(kHFlip), 10, 2, 6, 0);
    // The refused calls: an extra argument, none, a plain table in place of a rectangle, top -5
    // below bottom 0, and left 7 beyond right 6. The plain and flipped copies both keep the
    // rectangle set with false.
    for (const char* refused : {"f:SetBoundingRectangle(r, true, 1)", "f:SetBoundingRectangle()",
                                "f:SetBoundingRectangle({top = 1, left = 0, right = 1, bottom = 0})",
                                "r.top = -5 f:SetBoundingRectangle(r)",  // inverted
                                "r.top = 5 r.left = 7 f:SetBoundingRectangle(r)"}) {
        SCOPED_TRACE(refused);
        Do(refused);
        ExpectRect(frame->GetBoundingRectangle(kNoFlip), 10, 2, 6, 0);
        ExpectRect(frame->GetBoundingRectangle(kHFlip), 10, 2, 6, 0);
    }

    // A frame list stops where a saved dynamic object can still name it.
    Do("DynamicLimit = " + std::to_string(DynamicObject::kMaxLocalEntries));
    Do("for i = 1, DynamicLimit + 10 do f:AddCollisionData(CreatePoint(i, 0), true) end");
    EXPECT_EQ(frame->hotSpots.size(), static_cast<std::size_t>(DynamicObject::kMaxLocalEntries));

    // The lists: a frame or an animation joins one list only once.
    Do("animation:AddCollisionFrame(f) animation:AddCollisionFrame(f) actor:AddCollisionAnimation(animation)"
       " actor:AddCollisionAnimation(animation) animation:AddCollisionFrame(animation)");
    ASSERT_EQ(actor->animations.size(), 1u);
    ASSERT_EQ(animation->frames.size(), 1u);
    EXPECT_EQ(actor->GetFrame(0, 0), frame);
    // f already belongs to the first animation, so the add is refused. second never joined the
    // actor, so the test deletes it.
    auto* second = new CollisionAnimation();
    Global("second", second);
    Do("second:AddCollisionFrame(f)");  // f belongs to the first animation
    EXPECT_TRUE(second->frames.empty());
    delete second;

    // The tree goes; the script's values become dead handles, its rectangle
    // copy stays its own.
    DestroyCollisionActor(actor);
    for (const char* name : {"actor", "animation", "f", "second"}) {
        SCOPED_TRACE(name);
        lua_getglobal(L, name);
        EXPECT_TRUE(Core::IsDeadScriptObject(L, -1));
        lua_pop(L, 1);
    }
    EXPECT_FALSE(Truth("pcall(function() f:AddCollisionData(CreatePoint(1, 2), true) end)"));
    EXPECT_EQ(Number("r.right"), 6);
}

TEST_F(CollisionScriptTileTables, RectanglePropertiesTakeFiniteNumbersOnly) {
    KivRect rectangle(4, 1, 3, 2);
    Global("r", &rectangle);
    // top 4, left 1, right 3, bottom 2: 4 + 10 + 300 + 2000 = 2314.
    EXPECT_EQ(Number("r.top + r.left * 10 + r.right * 100 + r.bottom * 1000"), 2314);
    // Each row: an assignment and the rectangle after it.
    struct Row {
        const char* assignment;
        KivRect after;
    };
    // Only 8.5, -1 and -1e30 are stored, each a finite value a float can hold. NaN, infinity,
    // 1e300, the strings (even '7', which Lua could coerce), nil and a table all leave the field
    // unchanged, and the unknown key width stores nothing.
    const Row rows[] = {
        {"r.top = 8.5", {8.5f, 1, 3, 2}},   {"r.left = -1", {8.5f, -1, 3, 2}},  {"r.right = 0/0", {8.5f, -1, 3, 2}},
        {"r.bottom = 1/0", {8.5f, -1, 3, 2}}, {"r.top = 'x'", {8.5f, -1, 3, 2}}, {"r.left = '7'", {8.5f, -1, 3, 2}},
        {"r.right = 1e300", {8.5f, -1, 3, 2}}, {"r.bottom = nil", {8.5f, -1, 3, 2}}, {"r.bottom = {}", {8.5f, -1, 3, 2}},
        {"r.width = 5", {8.5f, -1, 3, 2}},  {"r.bottom = -1e30", {8.5f, -1, 3, -1e30f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.assignment);
        Do(row.assignment);
        EXPECT_EQ(rectangle, row.after);
    }
    // The refused width assignment left nothing behind on the userdata.
    EXPECT_TRUE(Truth("r.width == nil"));
}

TEST_F(CollisionScriptTileTables, TileMapCellsAndTiles) {
    RefusalsAllowed refusals;
    TileMap map;
    // kRing placed at (100, 100); the centre cell holds the point (115, 115).
    ASSERT_TRUE(Parse(map, kRing));
    ASSERT_TRUE(map.SetPosition({100, 100}));
    Global("map", &map);
    // A second map parsed from the same text, so its tiles match this map's tiles in content but
    // not in identity.
    TileMap elsewhere;
    ASSERT_TRUE(Parse(elsewhere, kRing));
    Global("elsewhere", &elsewhere);

    // Dimension 10, width 30 from 3 cells of 10, 3 rows: 10 + 300 + 3000. Below, height 30 plus 3
    // columns gives 33.
    EXPECT_EQ(Number("map:Dimension() + map:Width() * 10 + map:NumberOfRows() * 1000"), 10 + 300 + 3000);
    EXPECT_EQ(Number("map:Height() + map:NumberOfColumns()"), 33);

    // GetCell and GetCellUsed: (column, row), and the answer.
    struct CellRow {
        const char* arguments;
        int answers;    // of GetCell
        bool used;      // GetCellUsed
    };
    // Coordinates are truncated, so 2.9 reads column 2. Any cell in the 3 x 3 grid answers, even
    // the unused centre. Points off the grid, one argument, NaN or strings answer nothing, and
    // GetCellUsed is then not true.
    const CellRow cells[] = {
        {"0, 0", 1, true},  {"1, 1", 1, false},  {"2, 2", 1, true},     {"2.9, 0", 1, true},  {"-1, 0", 0, false},
        {"3, 0", 0, false}, {"0, 3", 0, false},  {"1e9, 0", 0, false},  {"0, -1e12", 0, false}, {"0", 0, false},
        {"0/0, 0", 0, false}, {"'0', '0'", 0, false},
    };
    for (const CellRow& row : cells) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(Answers(std::string("map:GetCell(") + row.arguments + ")"), row.answers);
        EXPECT_EQ(Truth(std::string("map:GetCellUsed(") + row.arguments + ") == true"), row.used);
    }
    // Cell (0, 0) uses tile 0, id 7 and image 5, giving 75.
    EXPECT_EQ(Number("map:GetCell(0, 0):Id() * 10 + map:GetCell(0, 0):MyImage()"), 75);
    EXPECT_EQ(Number("map:GetCell(1, 1):Id() * 10 + map:GetCell(1, 1):MyImage()"), 2550);
    // Cell (0, 0) has tile index 0 and the empty centre -1: 0 * 10 + -1.
    EXPECT_EQ(Number("map:GetCell(0, 0).myTileIndex * 10 + map:GetCell(1, 1).myTileIndex"), -1);

    // Cell ids along each direction from the empty centre cell (115, 115);
    // direction 9 and a point outside answer 255.
    for (int direction = 1; direction <= 8; ++direction)
        EXPECT_EQ(Number("map:GetCollidedCellId(CreatePoint(115, 115), " + std::to_string(direction) + ")"), 7)
            << direction;
    // Direction 9, outside 1 to 8, answers 255, as does direction 5 from the corner cell (2, 2).
    EXPECT_EQ(Number("map:GetCollidedCellId(CreatePoint(115, 115), 9)"), 255);
    EXPECT_EQ(Number("map:GetCollidedCellId(CreatePoint(125, 125), 5)"), 255);
    // A NaN point, or loose numbers in place of a point, answer no value at all rather than 255.
    EXPECT_EQ(Answers("map:GetCollidedCellId(CreatePoint(0/0, 1), 1)"), 0);
    EXPECT_EQ(Answers("map:GetCollidedCellId(115, 115, 1)"), 0);

    // Cell properties: the tile of the same map, or nil; a consistent index.
    Do("c = map:GetCell(1, 1) t = map:GetCell(0, 0).MyTile");
    Cell* centre = map.GetCell(1, 1);
    struct PropertyRow {
        const char* assignment;
        std::int32_t tileIndex;
    };
    // MyTile takes only a tile of this same map. Another map's tile, a number or the line-segment
    // userdata leave index 0, and nil clears it to -1. myTileIndex takes -1 or an existing index,
    // 0 or 1, and refuses 2, -2, NaN and a string. After each row, MyTile matches GetTile(index).
    const PropertyRow properties[] = {
        {"c.MyTile = t", 0},
        {"c.MyTile = elsewhere:GetCell(0, 0).MyTile", 0},  // another map's tile
        {"c.MyTile = 5", 0},
        {"c.MyTile = e", 0},
        {"c.MyTile = nil", -1},
        {"c.myTileIndex = 1", 1},
        {"c.myTileIndex = 2", 1},  // no such tile
        {"c.myTileIndex = -2", 1},
        {"c.myTileIndex = 0/0", 1},
        {"c.myTileIndex = 'x'", 1},
        {"c.myTileIndex = -1", -1},
        {"c.myTileIndex = 0", 0},
    };
    for (const PropertyRow& row : properties) {
        SCOPED_TRACE(row.assignment);
        Do(row.assignment);
        EXPECT_EQ(centre->myTileIndex, row.tileIndex);
        EXPECT_EQ(centre->MyTile, map.GetTile(row.tileIndex));
    }
    // A cell the script did not get from its map takes no tile.
    Global("loose", centre);
    Do("loose.MyTile = nil loose.myTileIndex = -1");
    EXPECT_EQ(centre->myTileIndex, 0);
    // Once the centre is marked used it counts as solid, so the query from cell (0, 1) in
    // direction 4 meets its tile's id 7.
    Do("c.isUsed = true");
    EXPECT_TRUE(map.IsCellUsed(1, 1));
    EXPECT_EQ(Number("map:GetCollidedCellId(CreatePoint(105, 115), 4)"), 7);

    // Tiles: the current frame's id and image, and the activation flag.
    EXPECT_EQ(Number("t:CurrentId() * 10 + t:CurrentImage()"), 75);
    Do("t.isActivated = false");
    EXPECT_FALSE(map.GetTile(0)->isActivated);
    EXPECT_TRUE(Truth("t.isActivated == false"));

    // Position, Z and rectangle: finite and well-formed values only.
    Do("map:SetPosition(CreatePoint(0/0, 1)) map:SetPosition(CreatePoint(1e300, 1)) map:SetPosition(5, 6)");
    EXPECT_EQ(map.GetPosition(), Math::Point2D(100, 100));
    // An offset near the float limit makes 1e38 unstorable, so that position is refused. The
    // offset is then reset so (20, 30) reads back as given.
    ASSERT_TRUE(map.SetOffset({-3e38f, 0}));
    const Math::Point2D shifted = map.GetPosition();
    Do("map:SetPosition(CreatePoint(1e38, 0))");  // the stored position would leave the floats
    EXPECT_EQ(map.GetPosition(), shifted);
    ASSERT_TRUE(map.SetOffset({0, 0}));
    Do("map:SetPosition(CreatePoint(20, 30))");
    EXPECT_EQ(map.GetPosition(), Math::Point2D(20, 30));
    // 256, -1, NaN and the string '3' are refused, leaving Z at 0; 255.7 is truncated to 255.
    for (const char* z : {"256", "-1", "0/0", "'3'"}) Do(std::string("map:SetZCollision(") + z + ")");
    EXPECT_EQ(map.GetZ_Collision(), 0);
    Do("map:SetZCollision(255.7)");
    EXPECT_EQ(map.GetZ_Collision(), 255);

    struct RectangleRow {
        const char* arguments;
        KivRect after;
    };
    // The arguments are top, left, right, bottom. Three arguments, top below bottom, left beyond
    // right, infinity and NaN are refused. A fifth argument is ignored, so (5, 1, 2, 5) is stored.
    const RectangleRow rectangles[] = {
        {"30, 0, 30, 0", {30, 0, 30, 0}},   {"1, 2, 3", {30, 0, 30, 0}},       {"0, 0, 30, 30", {30, 0, 30, 0}},
        {"30, 10, 0, 0", {30, 0, 30, 0}},   {"30, 0, 1/0, 0", {30, 0, 30, 0}}, {"0/0, 0, 1, 0", {30, 0, 30, 0}},
        {"5, 1, 2, 5, 'more'", {5, 1, 2, 5}},
    };
    for (const RectangleRow& row : rectangles) {
        SCOPED_TRACE(row.arguments);
        Do(std::string("map:SetBoundingRectangle(") + row.arguments + ")");
        EXPECT_EQ(map.GetBoundingRectangle(), row.after);
    }
    // The rectangles a script gets are copies it owns.
    map.UpdateTiles(0);
    // Changing b does not reach the map. The current rectangle is the stored one moved by the
    // position (20, 30): top 5 + 30 = 35, left 1 + 20 = 21. Each call makes a fresh userdata, so
    // two results never compare equal.
    Do("b = map:GetBoundingRectangle() cb = map:GetCurrentBoundingRectangle() b.top = 99");
    EXPECT_EQ(map.GetBoundingRectangle(), KivRect(5, 1, 2, 5));
    EXPECT_EQ(Number("cb.top + cb.left"), 35 + 21);
    EXPECT_FALSE(Truth("map:GetBoundingRectangle() == map:GetBoundingRectangle()"));
}

TEST_F(CollisionScriptTileTables, IdListsMatchTheMapAndKeepTheStack) {
    // One row of 40 solid cells of 10: an object as wide as the map meets
    // them all going up (a list longer than a script's free stack slots).
    std::string text = "C: 40\nR: 1\nDim: 10\nNumOfTiles: 1\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 5\nIDs:7\n\n"
                       "SolidCells: 40\n";
    // Every one of the 40 cells is solid and uses tile 0, id 7.
    for (int column = 0; column < 40; ++column) text += "(" + std::to_string(column) + ",0,0)\n";
    TileMap map;
    ASSERT_TRUE(Parse(map, text));
    CollisionActor* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    // The rectangle is 400 wide and 8 high, with hot spots near both ends and at the centre. At
    // (200, 5) it spans x 0 to 400, the map's whole width.
    frame->SetBoundingRectangle(KivRect(4, -200, 200, -4), true);
    frame->AddHotSpot({-195, 0}, true);
    frame->AddHotSpot({0, 0}, true);
    frame->AddHotSpot({195, 0}, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    DynamicObject object;
    object.SetCollisionActor(actor, 0, 0);
    ASSERT_TRUE(object.SetPosition({200, 5}));
    object.ResetMotion();
    ASSERT_TRUE(object.PrepareStep());
    Global("map", &map);
    Global("o", &object);

    using Query = std::vector<std::uint8_t> (TileMap::*)(const DynamicObject&, std::int32_t) const;
    const struct {
        const char* method;
        Query query;
    } queries[] = {
        {"GetCollidedCellsIDWithBoundingRectangle", &TileMap::GetCollidedCellsIDWithBoundingRectangle},
        {"GetCollidedCellsIDWithHotSpots", &TileMap::GetCollidedCellsIDWithHotSpots},
    };
    for (const auto& query : queries) {
        // Directions 0 and 9 are included, so the script must match C++ even where the list is
        // empty.
        for (int direction = 0; direction <= 9; ++direction) {
            SCOPED_TRACE(std::string(query.method) + " " + std::to_string(direction));
            const std::vector<std::uint8_t> expected = (map.*query.query)(object, direction);
            // The call is made by hand so the stack height can be checked. lua_insert moves the
            // method below the map, which then becomes self. There must be exactly one result, a
            // table, even for 40 ids.
            const int top = lua_gettop(L);
            lua_getglobal(L, "map");
            lua_getfield(L, -1, query.method);
            lua_insert(L, -2);
            lua_getglobal(L, "o");
            lua_pushinteger(L, direction);
            ASSERT_EQ(lua_pcall(L, 3, LUA_MULTRET, 0), 0);
            ASSERT_EQ(lua_gettop(L), top + 1);
            ASSERT_TRUE(lua_istable(L, -1));
            std::vector<std::uint8_t> got;
            // lua_objlen is the Lua 5.1 length call; entries 1 to n are read as bytes.
            for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
                got.push_back(static_cast<std::uint8_t>(lua_tointeger(L, -1)));
                lua_pop(L, 1);
            }
            EXPECT_EQ(got, expected);
            // Restores the stack height saved before the call, so the next pass starts from the
            // same height.
            lua_settop(L, top);
        }
    }
    // Direction 2 with the rectangle meets all 40 cells.
    EXPECT_EQ(map.GetCollidedCellsIDWithBoundingRectangle(object, 2).size(), 40u);
    EXPECT_EQ(Number("#map:GetCollidedCellsIDWithHotSpots(o, 4)"), 2);  // the last spot's neighbour is outside
    // A map in place of the object, or a missing direction, is refused with no values.
    EXPECT_EQ(Answers("map:GetCollidedCellsIDWithHotSpots(map, 4)"), 0);
    EXPECT_EQ(Answers("map:GetCollidedCellsIDWithHotSpots(o)"), 0);
    // The script's handle is dropped and collected before the actor is destroyed and before object
    // leaves scope.
    Do("o = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    DestroyCollisionActor(actor);
}

TEST_F(CollisionScriptTileTables, FilesOnlyFromTheTileMapFolder) {
    // The process id keeps the folder name apart for each run.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tilemaps-" + std::to_string(::getpid()));
    // The same map text is written inside the tile map folder, one level above it, and at the
    // root.
    std::filesystem::create_directories(root / "Resources" / "Tile Maps");
    std::ofstream(root / "Resources" / "Tile Maps" / "ring.txt") << kRing;
    std::ofstream(root / "Resources" / "outside.txt") << kRing;
    std::ofstream(root / "ring.txt") << kRing;
    // Relative names passed to ReadInformation are resolved under root\Resources\Tile Maps\.
    PAL::SetExecutableDirectoryForTesting(root.c_str());
    TileMap map;
    Global("map", &map);
    const std::string folder = root.string() + "\\Resources\\Tile Maps\\";
    // Refused: a parent path with / or \, an absolute path outside the folder, a name with an
    // embedded NUL, an empty name, '..', a missing file and a number. Each leaves the map with 0
    // columns.
    for (const std::string& refused :
         {std::string("'../outside.txt'"), std::string("'..\\\\outside.txt'"), "'" + root.string() + "/ring.txt'",
          std::string("'ring.txt\\0x'"), std::string("''"), std::string("'..'"), std::string("'missing.txt'"),
          std::string("42")}) {
        SCOPED_TRACE(refused);
        Do("map:ReadInformation(" + refused + ")");
        EXPECT_EQ(map.NumberOfColumns(), 0);
    }
    // A bare name is read from the folder, giving 3 columns.
    Do("map:ReadInformation('ring.txt')");
    EXPECT_EQ(map.NumberOfColumns(), 3);
    TileMap again;
    Global("again", &again);
    // A long-bracket string keeps the backslashes literal; a full path inside the folder is also
    // read.
    Do("again:ReadInformation([[" + folder + "ring.txt]])");
    EXPECT_EQ(again.Dimension(), 10);
    // Clears the test executable directory and removes the whole tree.
    PAL::SetExecutableDirectoryForTesting(nullptr);
    std::filesystem::remove_all(root);
}

TEST_F(CollisionScriptTileTables, DeadTileMapsCellsAndTiles) {
    auto* map = new TileMap();
    ASSERT_TRUE(Parse(*map, kRing));
    Global("map", map);
    // c and t come from the map, and r is the script's own copy of its rectangle.
    Do("c = map:GetCell(0, 0) t = c.MyTile r = map:GetBoundingRectangle()");
    // Deleting the map kills the handles for the map, its cell and its tile, so a property read or
    // a method call raises and pcall answers false. r keeps its top of 0.
    delete map;
    for (const char* name : {"map", "c", "t"}) {
        SCOPED_TRACE(name);
        lua_getglobal(L, name);
        EXPECT_TRUE(Core::IsDeadScriptObject(L, -1));
        lua_pop(L, 1);
    }
    EXPECT_FALSE(Truth("pcall(function() return c.MyTile end)"));
    EXPECT_FALSE(Truth("pcall(function() return map:Width() end)"));
    EXPECT_EQ(Number("r.top"), 0);
}

// Every method of every table here with no and with wrong-kind arguments on
// a live object, and on wrong selves; the table sizes.
TEST_F(CollisionScriptTileTables, SweepEveryTable) {
    RefusalsAllowed refusals;
    // The global dead is left holding the handle of a frame that is already deleted.
    auto* dead = new CollisionFrame();
    Global("dead", dead);
    delete dead;

    TileMap map;
    ASSERT_TRUE(Parse(map, kRing));
    CollisionActor* actor = MakeActor();
    CollisionFrame loose;
    CollisionAnimation looseAnimation;
    KivRect rectangle(4, 1, 3, 2);
    // Each row gives the key of a script class, a live object of that class, and its expected
    // method count. KivRect has only properties.
    const struct {
        const char* key;
        Core::Scriptable* object;
        int methods;
    } tables[] = {
        {"CollisionFrame", &loose, 2},
        {"CollisionAnimation", &looseAnimation, 1},
        {"CollisionActor", actor, 1},
        {"KivRect", &rectangle, 0},
        {"CollisionTileMap", &map, 16},
        {"Tile", map.GetTile(0), 2},
        {"Cell", map.GetCell(0, 0), 2},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.key);
        const Script::ScriptClassRecord* record = KivoTest::FindClassRecord(table.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(KivoTest::MethodCount(*record), table.methods);
        EXPECT_TRUE(KivoTest::SweepMethods(L, table.key, table.object));
    }
    // The wrong-argument calls left the map's rectangle at its default and added no frame to the
    // loose animation.
    EXPECT_EQ(map.GetBoundingRectangle(), KivRect());
    EXPECT_TRUE(looseAnimation.frames.empty());
    DestroyCollisionActor(actor);
}

}  // namespace
