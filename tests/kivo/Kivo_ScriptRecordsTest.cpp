// The collision engine's contact records as script tables: every field a
// pusher stores, the entries of record lists, and the stack left balanced
// whatever the script-side creators do.

#include "Collision_ScriptRecords.h"
#include "Collision_TileMap.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "KivoPhysicsTestSupport.h"
#include "KivoScriptSweep.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Sprite.h"
#include "Script_ClassTable.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A game's table rows on those records: a running game (its first frame
// built a level) with a square box at the origin, "s" to scripts. Each test
// places more and runs one step.
class ScriptRecordRowsTest : public ScriptRecordsTest {
protected:
    void SetUp() override {
        ScriptRecordsTest::SetUp();
        running = std::make_unique<KivoTest::RunningGame>();
        L = Script::GetMasterState();
        actor = TestSupport::AddSquareActor(running->game);
        box = KivoTest::AddBox(Layer(), actor, "box", {0.0f, 0.0f}, false);
        SetGlobal("s", box.Get());
    }
    void TearDown() override {
        box = Core::SmartPointer<Kivo::Sprite>();
        running.reset();
        ScriptRecordsTest::TearDown();
    }

    Kivo::Layer& Layer() { return running->Layer(); }
    void SetGlobal(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    void SetGlobal(const char* name, std::uint32_t id) {
        lua_pushnumber(L, static_cast<std::int32_t>(id));  // ids are shown signed
        lua_setglobal(L, name);
    }

    std::unique_ptr<KivoTest::RunningGame> running;
    Collision2D::CollisionActor* actor = nullptr;
    Core::SmartPointer<Kivo::Sprite> box;
};

// A box crossing a static circle, a static segment and another box reads
// each contact back from its script table: the other shape's id and user id,
// where the points lie, and which of its own segments took part.
TEST_F(ScriptRecordRowsTest, CollidedDataOfAStep) {
    Kivo::Layer& layer = Layer();
    const auto other = KivoTest::AddBox(layer, actor, "other", {1.5f, 0.0f}, false);
    const auto apart = KivoTest::AddBox(layer, actor, "apart", {40.0f, 40.0f}, false);
    // Met by its bounding rectangle only.
    const auto rectangle = KivoTest::AddBox(layer, actor, "rectangle", {0.5f, 1.0f}, false);
    rectangle->GetCollisionObject()->SetCollisionType(0);
    Core::SmartPointer<Kivo::Sprite> plain(ENGINE_NEW Kivo::Sprite());
    layer.AddGameObject(plain.Get());
    const std::uint32_t circle = layer.AddStaticCircle({-1.0f, 0.0f}, 0.5f, 1, 7);
    const std::uint32_t segment = layer.AddStaticLineSegment({-3.0f, 0.5f}, {0.2f, 0.5f}, 1, 8);
    running->game.Step(0.01f);
    SetGlobal("a", apart.Get());
    SetGlobal("p", plain.Get());
    SetGlobal("circleId", circle);
    SetGlobal("segmentId", segment);
    SetGlobal("otherId", other->GetCollisionId());
    SetGlobal("rectangleId", rectangle->GetCollisionId());

    ASSERT_TRUE(Truth("s:GetNumberOfCollidedCircles() == 1 and s:GetNumberOfCollidedLineSegments() == 1 and "
                      "s:GetNumberOfCollidedSprites(true) == 1 and s:GetNumberOfCollidedSprites(false) == 1"));
    const struct {
        const char* what;
        const char* check;
    } rows[] = {
        // The circle at (-1, 0), radius 0.5, meets the left side (user id 4)
        // at y = -0.5 and 0.5.
        {"circle", "(function() local c = s:GetCollidedCircleData(0)\n"
                   "  return c.id == circleId and c.userId == 7 and c.numberOfIntersectedPoints == 2 and\n"
                   "    c.contactPoint[1].X == -1 and c.contactPoint[2].X == -1 and\n"
                   "    math.abs(c.contactPoint[1].Y * c.contactPoint[2].Y + 0.25) < 1e-5 and\n"
                   "    c.myLineSegmentUserId[1] == 4 and c.myLineSegmentUserId[2] == 4 and\n"
                   "    c.normal[1].className == 'Vector2D' end)()"},
        // The segment along y = 0.5 from x = -3 to 0.2 crosses the left side
        // (user id 4) at (-1, 0.5).
        {"segment", "(function() local c = s:GetCollidedLineSegmentData(0)\n"
                    "  local crossed = false\n"
                    "  for i = 1, c.numberOfIntersectedPoints do\n"
                    "    local p = c.contactPoint[i]\n"
                    "    crossed = crossed or (p.X == -1 and p.Y == 0.5 and c.myLineSegmentUserId[i] == 4)\n"
                    "  end\n"
                    "  return c.id == segmentId and c.userId == 8 and crossed and #c.contactPoint == 4 end)()"},
        // The other box's left side (x = 0.5) crosses this box's top and
        // bottom.
        {"shapes", "(function() local d = s:GetCollidedSpriteData(0, true)\n"
                   "  local n = d.currentLineSegmentsNumber\n"
                   "  return d.id == otherId and n >= 1 and #d.lineSegments >= n and\n"
                   "    d.lineSegments[1].numberOfIntersectedPoints >= 1 end)()"},
        // The rectangles share x -0.5 .. 1, y 0 .. 1.
        {"rectangles", "(function() local b = s:GetCollidedSpriteData(0, false)\n"
                       "  local r = b.rectangleIntersection\n"
                       "  return b.id == rectangleId and r.left == -0.5 and r.right == 1 and r.top == 1 and\n"
                       "    r.bottom == 0 and b.contactPosition.X == 0 and b.contactPosition.Y == 0 end)()"},
        {"the owner of a shape contact", "s:GetCollidedSprite(0, true):GetName() == 'other'"},
        // Past the count, and without contacts or collision object: nil.
        {"past the count", "select('#', s:GetCollidedCircleData(1)) == 1 and s:GetCollidedCircleData(1) == nil and "
                           "s:GetCollidedLineSegmentData(-1) == nil and s:GetCollidedSpriteData(1, true) == nil and "
                           "s:GetCollidedTileMapData(0) == nil"},
        {"no contacts", "a:GetCollidedCircleData(0) == nil and a:GetCollidedSpriteData(0, false) == nil"},
        {"no collision object", "select('#', p:GetCollidedLineSegmentData(0)) == 1 and "
                                "p:GetCollidedLineSegmentData(0) == nil and p:GetCollidedSpriteData(0, true) == nil"},
        {"missing arguments", "select('#', s:GetCollidedCircleData()) == 0 and "
                              "select('#', s:GetCollidedSpriteData(0)) == 0 and "
                              "select('#', s:GetCollidedTileMapData('0')) == 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.check));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // A creator that ends the box's collision object (and with it the
    // records being read) while its contact is pushed.
    Do("CreateLNS_C = function() s:RemoveCollision() return {} end");
    EXPECT_TRUE(Truth("(function() local d = s:GetCollidedSpriteData(0, true)\n"
                      "  return d.id == otherId and #d.lineSegments == d.buffer_LineSegments and s:GetCollisionId() == 0 and\n"
                      "    s:GetCollidedSpriteData(0, true) == nil end)()"));
}

// A tile-map contact (as a step leaves it) through the tile-map rows: the
// owner of the tile map, the record, and the entry filters with their
// arguments in place.
TEST_F(ScriptRecordRowsTest, TileMapContactRows) {
    Core::SmartPointer<Kivo::Sprite> mapOwner(ENGINE_NEW Kivo::Sprite());
    mapOwner->SetName("ground");
    auto* map = new Collision2D::TileMap();
    map->SetOwner(mapOwner.Get());
    Collision2D::CollisionEngine* engine = Kivo::Game::CurrentCollisionEngine();
    const std::uint32_t mapId = engine->AddObject(map, Layer().GetLayerCollision(), {0.0f, 0.0f});
    ASSERT_NE(mapId, 0u);
    running->game.Step(0.01f);

    Collision2D::CollisionResults* results = box->GetCollisionQuery().GetResults();
    ASSERT_NE(results, nullptr);
    Collision2D::TMAP_C& contact = results->NextTileMap();
    contact.id = mapId;
    const std::int32_t fields[][5] = {{7, 1, 2, 3, 0}, {8, 1, 3, 4, 1}, {7, 2, 2, 3, 1}};
    for (const auto& f : fields) {
        Collision2D::TMAP_DATA entry;
        entry.id = static_cast<std::uint8_t>(f[0]);
        entry.cellX = f[1];
        entry.cellY = f[2];
        entry.collisionSide = f[3];
        entry.hotSpotIndex = f[4];
        entry.position = Math::Point2D(static_cast<float>(f[1]), static_cast<float>(f[2]));
        contact.AddNewEntry(entry);
        contact.AddStaticEntry(entry.id, f[1], f[2], f[3], f[4]);
    }
    results->CommitTileMap();
    Core::SmartPointer<Kivo::Sprite> plain(ENGINE_NEW Kivo::Sprite());
    SetGlobal("p", plain.Get());
    Do("function list(t) return t and table.concat(t, ',') end");

    const struct {
        const char* call;
        const char* expected;  // null: no value at all
    } rows[] = {
        // (id, cell x, cell y, side, contact, start)
        {"s:GetTileMapStaticEntries_UsingBoundingRectangle(7, -1, -1, 3, 0, 0)", "0,2"},
        {"s:GetTileMapStaticEntries_UsingBoundingRectangle(255, -1, 2, 0, 0, 1)", "2"},
        {"s:GetTileMapNewEntries_UsingBoundingRectangle(255, 1, -1, 0, 0, 0)", "0,1"},
        {"s:GetTileMapNewEntries_UsingBoundingRectangle(-1, -1, -1, 4, 0, 0)", "1"},  // -1 as a byte: any
        // (id, hot spot, cell x, cell y, side, contact, start)
        {"s:GetTileMapNewEntries_UsingHotSpot(255, 1, -1, -1, 4, 0, 0)", "1"},
        {"s:GetTileMapNewEntries_UsingHotSpot(7, 1, -1, -1, 0, 0, 0)", "2"},
        // (id, hot spot, cell x, cell y, contact, start)
        {"s:GetTileMapStaticEntries_UsingHotSpot(255, 1, 2, -1, 0, 0)", "2"},
        {"s:GetTileMapStaticEntries_UsingHotSpot(255, -1, -1, -1, 0, 0)", "0,1,2"},
        {"s:GetTileMapStaticEntries_UsingHotSpot(255, -1, -1, -1, 0, 2)", "2"},
        {"s:GetTileMapStaticEntries_UsingHotSpot(255, -1, -1, -1, 1, 0)", ""},  // past the count
        {"p:GetTileMapStaticEntries_UsingHotSpot(255, -1, -1, -1, 0, 0)", ""},  // no collision object
        {"s:GetTileMapNewEntries_UsingHotSpot(255, -1, -1, -1, 0, 0)", nullptr},  // one argument short
        {"s:GetTileMapStaticEntries_UsingBoundingRectangle(255, -1, -1, 0, 0, 'x')", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const std::string call = row.call;
        if (row.expected) {
            EXPECT_TRUE(Truth("select('#', " + call + ") == 1 and list(" + call + ") == '" + row.expected + "'"));
        } else {
            EXPECT_TRUE(Truth("select('#', " + call + ") == 0"));
        }
    }

    EXPECT_TRUE(Truth("s:GetCollidedTileMap(0):GetName() == 'ground' and select('#', s:GetCollidedTileMap(1)) == 0 "
                      "and select('#', s:GetCollidedTileMap()) == 0"));
    SetGlobal("mapId", mapId);
    EXPECT_TRUE(Truth("(function() local t = s:GetCollidedTileMapData(0)\n"
                      "  return t.id == mapId and t.currentNewIdsNumber == 3 and t.currentStaticIdsNumber == 3 and\n"
                      "    t.newEntries[2].id == 8 and t.newEntries[2].position.Y == 3 and\n"
                      "    t.staticEntries[3].cellX == 2 and t.staticEntries[3].hotSpotIndex == 1 and\n"
                      "    t.staticEntries[4].id == 0 end)()"));
    // An owner gone from the engine: no value.
    map->SetOwner(nullptr);
    EXPECT_TRUE(Truth("select('#', s:GetCollidedTileMap(0)) == 0"));
}

// Outside a network game every object is steered by the game's own devices
// and has no network owner.
TEST_F(ScriptRecordRowsTest, NetworkDevicesOfALocalObject) {
    Do("k = s:GetNetworkKeyboard(); m = s:GetNetworkMouse()");
    lua_getglobal(L, "k");
    EXPECT_EQ(Script::GetObject<Input::Keyboard>(L, -1), running->game.GetKeyboard().Get());
    lua_getglobal(L, "m");
    EXPECT_EQ(Script::GetObject<Input::Mouse>(L, -1), running->game.GetMouse().Get());
    lua_settop(L, 0);
    EXPECT_TRUE(Truth("select('#', s:GetNetworkOwner()) == 0"));
}

// The tables' entries in their order and number.
TEST(ScriptRecordTablesTest, GameObjectAndSpriteTables) {
    const Script::ScriptClassRecord* gameObject = KivoTest::FindClassRecord("GameObject");
    const Script::ScriptClassRecord* sprite = KivoTest::FindClassRecord("Kivo::Sprite");
    const Script::ScriptClassRecord* layer = KivoTest::FindClassRecord("Layer");
    ASSERT_TRUE(gameObject && sprite && layer);
    EXPECT_EQ(KivoTest::MethodCount(*gameObject), 111);
    EXPECT_EQ(KivoTest::MethodCount(*sprite), 153);
    EXPECT_EQ(KivoTest::MethodCount(*layer), 27);
    const auto at = [](const Script::ScriptClassRecord& record, int index) {
        return std::string(record.methods[index].name);
    };
    // The sprite's table: the game object's entries less one, with
    // "AddManagedObject" moved behind "RunScript", then its own, "Clone" last.
    std::vector<std::string> expected;
    for (const Script::Method* m = gameObject->methods; m->name; ++m)
        if (std::strcmp(m->name, "ChangeNetworkOwner") != 0 && std::strcmp(m->name, "AddManagedObject") != 0)
            expected.push_back(m->name);
    expected.push_back("AddManagedObject");
    for (int i = 0; i < 110; ++i) EXPECT_EQ(at(*sprite, i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(at(*sprite, 110), "SaveNetworkData");
    EXPECT_EQ(at(*sprite, 112), "SetFlipHorizontal");
    EXPECT_EQ(at(*sprite, 151), "GetBoundingRectangleColor");
    EXPECT_EQ(at(*sprite, 152), "Clone");
    EXPECT_EQ(at(*gameObject, 83), "GetNetworkKeyboard");
    EXPECT_EQ(at(*gameObject, 101), "GetTileMapNewEntries_UsingBoundingRectangle");
    EXPECT_EQ(at(*gameObject, 108), "GetCollidedSpriteData");
    EXPECT_EQ(at(*gameObject, 110), "RunScript");
    EXPECT_EQ(at(*layer, 16), "GetCollisionId");
}

}  // namespace
