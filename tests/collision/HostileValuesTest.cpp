// The collision engine under values a careless caller or a corrupt save may
// hand it: what is not finite, what is not a shape, counters at their end and
// saves that name far more room than they hold. Each is refused (or taken as
// harmless) and nothing non-finite reaches a contact record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

// Refusals stop debug builds (a caller's bug is the only way in); these tests
// make them on purpose.
class HostileValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
    const RefusalsAllowed refusals_;
};

// One layer with a 100-unit grid over (0, 0)-(4000, 2000) and the actors its
// objects use.
struct World {
    CollisionEngine engine;
    std::vector<CollisionActor*> actors;

    World() {
        engine.AddLayer();
        EXPECT_TRUE(engine.SetLayerGrid(0, {0, 0}, 4000, 2000, 100));
    }
    ~World() {
        engine.Clear();
        for (CollisionActor* a : actors) DestroyCollisionActor(a);
    }
    // A dynamic object at `at` with one circle of radius 5 or one segment
    // along its floor, meeting shapes of Z 1.
    CollisionObjectId Add(Point2D at, bool circle, bool idle = false) {
        auto* actor = new CollisionActor();
        actors.push_back(actor);
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(KivRect(10, -10, 10, -10), false);
        if (circle)
            frame->AddCircle({0, 0}, 5, 1, false);
        else
            frame->AddLineSegment({5, -5}, {-5, -5}, 1, false);
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
        auto* o = new DynamicObject();
        o->SetCollisionActor(actor, 0, 0);
        o->SetCollisionType(1);
        o->SetUpdateOnIdle(idle);
        o->SetCanCollid(1, true);
        const CollisionObjectId id = engine.AddObject(o, 0, at);
        EXPECT_NE(id, 0u);
        o->ResetMotion();
        return id;
    }
    DynamicObject& Object(CollisionObjectId id) { return *static_cast<DynamicObject*>(engine.GetObject(id)); }
    void AddFloor(Point2D a, Point2D b) {
        auto* s = new StaticCollisionLineSegment();
        ASSERT_TRUE(s->SetLineSegment(Math::LineSegment2D(a, b)));
        s->SetZCollision(1);
        ASSERT_NE(engine.AddObject(s, 0, {}), 0u);
    }
    void AddCircle(Point2D c, float r) {
        auto* s = new StaticCollisionCircle();
        ASSERT_TRUE(s->SetCircle(Math::Circle2D(c, r)));
        s->SetZCollision(1);
        ASSERT_NE(engine.AddObject(s, 0, {}), 0u);
    }
};

bool Finite(const ShapeContact& r) {
    for (int i = 0; i < r.numberOfIntersectedPoints; ++i)
        if (!std::isfinite(r.contactPoint[i].x) || !std::isfinite(r.contactPoint[i].y) ||
            !std::isfinite(r.normal[i].x) || !std::isfinite(r.normal[i].y) ||
            (r.normal[i].x == 0.0f && r.normal[i].y == 0.0f))
            return false;
    return true;
}

// Every counted static-shape record holds finite points and non-zero normals.
void ExpectFiniteRecords(const DynamicObject& o) {
    const CollisionResults& r = o.GetResults();
    for (int i = 0; i < r.currentCirclesNumber; ++i) EXPECT_TRUE(Finite(r.circles[static_cast<std::size_t>(i)]));
    for (int i = 0; i < r.currentLineSegmentsNumber; ++i)
        EXPECT_TRUE(Finite(r.lineSegments[static_cast<std::size_t>(i)]));
}

// ---- 1: poses through the API

TEST_F(HostileValuesTest, PoseSettersRefuseWhatIsNotFiniteAndKeepTheLastGoodPose) {
    struct Case {
        const char* what;
        bool (*set)(CollisionEngine&, CollisionObjectId, float);
        bool storedForm;  // 3e38 less an offset of -3e38 is not finite either
    };
    const Case cases[] = {
        {"position x", [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectPosition(id, {v, 0}); },
         true},
        {"position y", [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectPosition(id, {0, v}); },
         false},
        {"old position",
         [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectOldPosition(id, {v, v}); }, true},
        {"orientation", [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectOrientation(id, v); },
         false},
        {"old orientation",
         [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectOldOrientation(id, v); }, false},
        {"offset", [](CollisionEngine& e, CollisionObjectId id, float v) { return e.SetObjectOffset(id, {v, 1}); },
         true},
        {"bounding rectangle",
         [](CollisionEngine& e, CollisionObjectId id, float v) {
             return e.SetObjectBoundingRectangle(id, KivRect(v, -1, 1, -1));
         },
         false},
    };
    for (const Case& c : cases)
        for (const float v : {kNaN, kInf, -kInf, 3e38f}) {
            if (std::isfinite(v) && !c.storedForm) continue;
            World w;
            const CollisionObjectId id = w.Add({200, 200}, true);
            DynamicObject& o = w.Object(id);
            ASSERT_TRUE(o.SetOffset({-3e38f, 0}));
            const Bytes before = SaveBytes(o);
            EXPECT_FALSE(c.set(w.engine, id, v)) << c.what << " " << v;
            EXPECT_EQ(SaveBytes(o), before) << c.what << " " << v;
        }
    // A good value is still taken.
    World w;
    const CollisionObjectId id = w.Add({200, 200}, true);
    EXPECT_TRUE(w.engine.SetObjectOrientation(id, 45));
    EXPECT_EQ(w.Object(id).GetOrientation(), 45.0f);
}

TEST_F(HostileValuesTest, AnInfiniteTurnNeverReachesTheStep) {
    // An idle object with a circle, a static circle 400 units away.
    World w;
    w.AddCircle({600, 200}, 10);
    const CollisionObjectId id = w.Add({200, 200}, true, true);
    EXPECT_FALSE(w.engine.SetObjectOrientation(id, kInf));
    for (int frame = 0; frame < 3; ++frame) {
        w.engine.Update(1.0f / 60);
        EXPECT_FALSE(w.engine.ObjectInCollision(id)) << frame;
        ExpectFiniteRecords(w.Object(id));
    }
    // Filed into the cells of its own box only, not into every cell.
    const DynamicObject& o = w.Object(id);
    EXPECT_LE(o.GetMaxColumn() - o.GetMinColumn(), 1);
    EXPECT_LE(o.GetMaxRow() - o.GetMinRow(), 1);
}

TEST_F(HostileValuesTest, ATravelTooLongForAFloatIsAJump) {
    // Both ends are finite, their difference is not.
    World w;
    w.AddFloor({100, 100}, {300, 100});
    const CollisionObjectId id = w.Add({200, 106}, true, true);
    DynamicObject& o = w.Object(id);
    ASSERT_TRUE(o.SetOldPosition({-3e38f, 106}));
    ASSERT_TRUE(o.SetPosition({3e38f, 106}));
    w.engine.Update(1.0f / 60);
    ExpectFiniteRecords(o);
    EXPECT_FALSE(o.IsMoving());
}

#ifndef NDEBUG
TEST(HostileValuesDeathTest, DebugBuildsStopAtARefusal) {
    AssertOnRefusal = true;
    DynamicObject o;
    EXPECT_DEATH(o.SetOrientation(kNaN), "refused");
}
#endif

// ---- 2 and 3: loads

// A world of every kind of object with distinctive values, so that each
// float's place in the save can be found by its bytes.
struct SavedWorld {
    Bytes bytes;
    std::vector<CollisionActor*> actors;

    SavedWorld() {
        World w;
        w.engine.Clear();
        w.engine.AddLayer();
        EXPECT_TRUE(w.engine.SetLayerGrid(0, {1234.5f, 2345.5f}, 900, 900, 300));
        const CollisionObjectId id = w.Add({3456.5f, 4567.5f}, true);
        DynamicObject& o = w.Object(id);
        o.SetOldPosition({111.5f, 222.5f});
        o.SetOrientation(12.375f);
        o.SetOldOrientation(13.625f);
        EXPECT_TRUE(o.SetCollisionThickness(2.875f));
        o.SetBoundingRectangle(KivRect(21.5f, -22.5f, 23.5f, -24.5f));
        auto* circle = new StaticCollisionCircle();
        circle->SetCircle(Math::Circle2D({5678.5f, 6789.5f}, 31.25f));
        EXPECT_NE(w.engine.AddObject(circle, 0, {}), 0u);
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegment(Math::LineSegment2D({7891.5f, 8912.5f}, {9123.5f, 1357.5f}));
        EXPECT_NE(w.engine.AddObject(segment, 0, {}), 0u);
        const std::string text =
            "C: 2\nR: 2\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:2\nDurations: 0.8125 0.4375\nImagesIndex: 3 4\n"
            "IDs:7 8\n\nSolidCells: 1\n(1,1,0)\n";
        auto* map = new TileMap();
        EXPECT_TRUE(map->ParseInformation(text.data(), text.size()));
        EXPECT_NE(w.engine.AddObject(map, 0, {2468.5f, 1357.25f}), 0u);
        StaticCircleIdCounter = 0x0ABCDEF1;
        StaticLineSegmentIdCounter = 0x0BCDEF12;
        TileMapIdCounter = 0x0CDEF123;
        Core::MemoryFile file;
        w.engine.Save(file);
        bytes = file.GetBuffer().bytes;
    }

    template <typename T>
    std::size_t Find(T value) const {
        unsigned char pattern[sizeof(T)];
        std::memcpy(pattern, &value, sizeof(T));
        std::size_t found = bytes.size(), hits = 0;
        for (std::size_t i = 0; i + sizeof(T) <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, pattern, sizeof(T)) == 0) {
                found = i;
                ++hits;
            }
        EXPECT_EQ(hits, 1u) << value;
        return found;
    }
};

template <typename T>
void Put(Bytes& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

bool LoadsIntoEmptyEngineOnFailure(const Bytes& bytes) {
    CollisionEngine engine;
    Core::MemoryFile in(bytes);
    const bool ok = engine.Load(in);
    if (!ok) {
        EXPECT_EQ(engine.GetLayerCount(), 0);
    }
    engine.Clear();
    return ok;
}

TEST_F(HostileValuesTest, LoadsRefuseFloatsThatAreNotFiniteAndSizesThatAreNotPositive) {
    const SavedWorld world;
    ASSERT_TRUE(LoadsIntoEmptyEngineOnFailure(world.bytes));
    const std::size_t orientation = world.Find(12.375f);
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<float> bad;
    };
    const std::vector<float> nonFinite = {kNaN, kInf, -kInf};
    const Case cases[] = {
        {"grid origin x", world.Find(1234.5f), nonFinite},
        {"grid origin y", world.Find(2345.5f), nonFinite},
        {"grid cell size", world.Find(1234.5f) + 24, {kNaN, kInf, 0.0f, -300.0f}},
        {"position", world.Find(3456.5f), nonFinite},
        {"orientation", orientation, nonFinite},
        {"old orientation", world.Find(13.625f), nonFinite},
        {"spare position", orientation + 4, nonFinite},
        {"spare orientation", orientation + 12, nonFinite},
        {"motion", orientation + 16, nonFinite},
        {"turn", orientation + 24, nonFinite},
        {"sub-step motion", orientation + 28, nonFinite},
        {"sub-step turn", orientation + 36, nonFinite},
        {"thickness", world.Find(2.875f), nonFinite},
        {"object rectangle", world.Find(-22.5f), nonFinite},
        {"static circle centre", world.Find(6789.5f), nonFinite},
        {"static circle radius", world.Find(31.25f), {kNaN, kInf, 0.0f, -31.25f}},
        {"static segment point", world.Find(9123.5f), nonFinite},
        {"tile-map position", world.Find(2468.5f), nonFinite},
        {"tile duration", world.Find(0.4375f), nonFinite},
    };
    for (const Case& c : cases)
        for (const float v : c.bad) {
            Bytes bad = world.bytes;
            Put(bad, c.at, v);
            EXPECT_FALSE(LoadsIntoEmptyEngineOnFailure(bad)) << c.what << " " << v;
        }
}

TEST_F(HostileValuesTest, AStepLengthThatIsNotANumberLeavesTileClocksASaveCanHold) {
    const std::string text =
        "C: 1\nR: 1\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:2\nDurations: 0.5 0.5\nImagesIndex: 3 4\nIDs:7 8\n\n"
        "SolidCells: 1\n(0,0,0)\n";
    TileMap map;
    ASSERT_TRUE(map.ParseInformation(text.data(), text.size()));
    for (const float dt : {kNaN, -kInf, -1.0f, 0.25f}) map.UpdateTiles(dt);
    EXPECT_EQ(map.GetTile(0)->elapsedTime, 0.25f);
    TileMap loaded{TileMap::ForLoading{}};
    EXPECT_TRUE(LoadBytes(loaded, SaveBytes(map)));
}

TEST_F(HostileValuesTest, LoadsRefuseStaticSegmentsOfNoLengthAndEmptyTileMapCells) {
    const SavedWorld world;
    Bytes bad = world.bytes;
    // Point B onto point A.
    const std::size_t b = world.Find(9123.5f);
    Put(bad, b, 7891.5f);
    Put(bad, b + 4, 8912.5f);
    EXPECT_FALSE(LoadsIntoEmptyEngineOnFailure(bad));
    // A tile map whose cells have no size: its points would be placed by
    // dividing by 0.
    bad = world.bytes;
    Put(bad, world.Find(2468.5f) + 8 + 1, std::int32_t{0});
    EXPECT_FALSE(LoadsIntoEmptyEngineOnFailure(bad));
}

TEST_F(HostileValuesTest, RecordLoadsRefuseFloatsThatAreNotFinite) {
    CollisionResults r;
    LNS_C& s = r.NextLineSegment();
    s.contactPosition = {1111.5f, 0};
    s.contactOrientation = 2222.5f;
    s.penetrationDistance = 3333.5f;
    s.contactPoint[0] = {4444.5f, 0};
    s.normal[0] = {5555.5f, 0};
    s.numberOfIntersectedPoints = 1;
    r.CommitLineSegment();
    BRECT_C& b = r.NextBoundingRectangle();
    b.rectangleIntersection = KivRect(6666.5f, 0, 0, 0);
    b.contactPosition = {7777.5f, 0};
    b.contactOrientation = 8888.5f;
    r.CommitBoundingRectangle();
    TMAP_DATA e;
    e.position = {9999.5f, 0};
    e.normal = {0, 1212.5f};
    e.zAngle = 1313.5f;
    r.NextTileMap().AddNewEntry(e);
    r.CommitTileMap();
    const Bytes good = SaveBytes(r);
    for (const float marker : {1111.5f, 2222.5f, 3333.5f, 4444.5f, 5555.5f, 6666.5f, 7777.5f, 8888.5f, 9999.5f,
                               1212.5f, 1313.5f}) {
        std::size_t at = good.size();
        for (std::size_t i = 0; i + 4 <= good.size(); ++i)
            if (std::memcmp(good.data() + i, &marker, 4) == 0) at = i;
        ASSERT_LT(at, good.size()) << marker;
        for (const float v : {kNaN, kInf, -kInf}) {
            Bytes bad = good;
            Put(bad, at, v);
            CollisionResults loaded;
            EXPECT_FALSE(LoadBytes(loaded, bad)) << marker << " " << v;
        }
    }
}

TEST_F(HostileValuesTest, LoadsRefuseRunningIdCountersTheNextCreationWouldOverflow) {
    const SavedWorld world;
    for (const std::int32_t counter : {0x0ABCDEF1, 0x0BCDEF12, 0x0CDEF123}) {
        const std::size_t at = world.Find(counter);
        for (const std::int32_t bad : {std::numeric_limits<std::int32_t>::max(), 0, -5}) {
            Bytes bytes = world.bytes;
            Put(bytes, at, bad);
            EXPECT_FALSE(LoadsIntoEmptyEngineOnFailure(bytes)) << counter << " " << bad;
        }
        Bytes bytes = world.bytes;
        Put(bytes, at, std::numeric_limits<std::int32_t>::max() - 1);
        EXPECT_TRUE(LoadsIntoEmptyEngineOnFailure(bytes)) << counter;
    }
}

TEST_F(HostileValuesTest, RunningIdsStopAtTheirEndInsteadOfOverflowing) {
    // The sanitizer build reports a signed overflow here if the increment
    // can overflow.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    StaticCircleIdCounter = kMax;
    StaticLineSegmentIdCounter = kMax;
    TileMapIdCounter = kMax;
    StaticCollisionCircle circle;
    StaticCollisionCircle circleCopy(circle);
    StaticCollisionLineSegment segment;
    StaticCollisionLineSegment segmentCopy(segment);
    TileMap map;
    EXPECT_EQ(circle.GetId(), kMax);
    EXPECT_EQ(circleCopy.GetId(), kMax);
    EXPECT_EQ(segmentCopy.GetId(), kMax);
    EXPECT_EQ(map.GetId(), kMax);
    EXPECT_EQ(StaticCircleIdCounter, kMax);
    EXPECT_EQ(StaticLineSegmentIdCounter, kMax);
    EXPECT_EQ(TileMapIdCounter, kMax);
}

// ---- 4: spare capacity a save names

TEST_F(HostileValuesTest, ASmallSaveIsASmallWorld) {
    // Eleven frameless objects whose saves name the largest spare capacity
    // every list may have, and a grid whose lists do the same.
    World w;
    std::vector<CollisionObjectId> ids;
    for (int i = 0; i < 11; ++i) {
        auto* o = new DynamicObject();
        ids.push_back(w.engine.AddObject(o, 0, {100.0f * static_cast<float>(i), 100}));
        CollisionResults& r = o->GetResults();
        r.buffer_BoundingRectangles = r.buffer_DynamicGeometries = r.buffer_Circles = r.buffer_LineSegments =
            r.buffer_TileMaps = kMaxRecordBuffer;
        r.dynamicGeometries[0].buffer_LineSegments = r.dynamicGeometries[0].buffer_Circles = kMaxRecordBuffer;
        r.currentDynamicGeometriesNumber = 1;
        r.tileMaps[0].buffer_NewIds = r.tileMaps[0].buffer_StaticIds = kMaxRecordBuffer;
        r.currentTileMapsNumber = 1;
    }
    GridCell& cell = w.engine.GetLayer(0)->GetGrid().Cell(0, 0);
    cell.staticCircles.capacity = 1 << 20;
    Core::MemoryFile file;
    w.engine.Save(file);
    const Bytes bytes = file.GetBuffer().bytes;
    ASSERT_LT(bytes.size(), 80u * 1024u);

    w.engine.Clear();
    Core::MemoryFile in(bytes);
    ASSERT_TRUE(w.engine.Load(in));
    // The saved sizes stay as they were...
    Core::MemoryFile again;
    w.engine.Save(again);
    EXPECT_EQ(again.GetBuffer().bytes, bytes);
    // ...but what is held is what the save holds, plus one spare record.
    std::size_t records = 0;
    for (const CollisionObjectId id : ids) {
        const CollisionResults* r = w.engine.GetCollisionResults(id);
        ASSERT_NE(r, nullptr);
        records += r->boundingRectangles.size() + r->dynamicGeometries.size() + r->circles.size() +
                   r->lineSegments.size() + r->tileMaps.size();
        for (const DGEO_C& d : r->dynamicGeometries) records += d.lineSegments.size() + d.circles.size();
        for (const TMAP_C& t : r->tileMaps) records += t.newEntries.size() + t.staticEntries.size();
    }
    EXPECT_LT(records, 11u * 200u);
    EXPECT_LT(w.engine.GetLayer(0)->GetGrid().Cell(0, 0).staticCircles.items.size(), 100u);
    // A step still fills these lists past what was loaded.
    w.engine.Update(1.0f / 60);
}

// ---- 5: the "no candidate" distance

TEST_F(HostileValuesTest, NoTravelTurnsNoCandidateIntoAContact) {
    // Jumping up, away from a floor, over distances around and beyond the
    // old stand-in distance of 2,000,000 per sub-step.
    for (const bool circle : {true, false})
        for (const float jump : {1e6f, 4.1e7f, 1e9f, 3e10f}) {
            World w;
            w.AddFloor({100, 100}, {300, 100});
            const CollisionObjectId id = w.Add({200, 106}, circle);
            ASSERT_TRUE(w.engine.SetObjectPosition(id, {200, 106 + jump}));
            w.engine.Update(1.0f / 60);
            EXPECT_FALSE(w.engine.ObjectInCollision(id)) << circle << " " << jump;
        }
}

// ---- 6: shapes that are not shapes

TEST_F(HostileValuesTest, StaticShapesOfNoSizeAreRefused) {
    StaticCollisionCircle circle;
    for (const float r : {0.0f, -1.0f, kNaN, kInf})
        EXPECT_FALSE(circle.SetCircle(Math::Circle2D({1, 1}, r))) << r;
    EXPECT_FALSE(circle.SetCircle(Math::Circle2D({kNaN, 1}, 3)));
    EXPECT_EQ(circle.GetCircle(), nullptr);
    EXPECT_TRUE(circle.SetCircle(Math::Circle2D({1, 1}, 3)));
    EXPECT_FALSE(circle.SetCircle(Math::Circle2D({1, 1}, 0)));
    EXPECT_EQ(circle.GetCircle()->GetRadius(), 3.0f);

    StaticCollisionLineSegment segment;
    EXPECT_FALSE(segment.SetLineSegment(Math::LineSegment2D(4, 4, 4, 4)));
    EXPECT_FALSE(segment.SetLineSegment(Math::LineSegment2D(4, 4, kInf, 4)));
    EXPECT_EQ(segment.GetLineSegment(), nullptr);

    // A layer takes no static shape without its geometry: the caller keeps it.
    World w;
    auto* bare = new StaticCollisionLineSegment();
    EXPECT_EQ(w.engine.AddObject(bare, 0, {}), 0u);
    delete bare;
    auto* bareCircle = new StaticCollisionCircle();
    EXPECT_EQ(w.engine.AddObject(bareCircle, 0, {}), 0u);
    delete bareCircle;
}

// ---- 7: grids a layer refuses

TEST_F(HostileValuesTest, SetLayerGridReturnsItsRefusal) {
    World w;
    const CollisionGrid& grid = w.engine.GetLayer(0)->GetGrid();
    struct Case {
        const char* what;
        unsigned layer;
        Point2D origin;
        int width, height;
    };
    const Case cases[] = {
        {"over 2^20 cells", 0, {0, 0}, 200000, 200000},
        {"negative width", 0, {0, 0}, -1, 100},
        {"origin not finite", 0, {kNaN, 0}, 100, 100},
        {"unknown layer", 7, {0, 0}, 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(w.engine.SetLayerGrid(c.layer, c.origin, c.width, c.height, 50)) << c.what;
        EXPECT_EQ(grid.GetColumns(), 41) << c.what;
        EXPECT_EQ(grid.GetRows(), 21) << c.what;
    }
    EXPECT_TRUE(w.engine.SetLayerGrid(0, {0, 0}, 1000, 1000, 100));
    EXPECT_EQ(grid.GetColumns(), 11);
}

}  // namespace
