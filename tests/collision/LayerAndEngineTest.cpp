/*
 * Tests CollisionEngine's handling of layers and objects by identifier, the filing of static
 * shapes into grid cells, and whole-world save and load. The fixture resets the global counters
 * around each test and owns one CollisionActor that every dynamic object it creates uses. Shape
 * helpers allocate with new; an object belongs to the engine once AddObject returns a nonzero id,
 * and a refused object stays the caller's. Populate builds a world with removed slots, a tile map
 * and hand-written contact records. This lets save, clear, load, save be compared byte for byte,
 * and lets corruption cases patch 32-bit fields at known offsets.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;

using CellSet = std::set<std::pair<int, int>>;

// Scans every cell rather than predicting, returning the (column, row) pairs whose circle list
// holds the given in-band index.
CellSet CirclesIn(const CollisionGrid& g, std::int32_t id) {
    CellSet cells;
    for (int c = 0; c < g.GetColumns(); ++c)
        for (int r = 0; r < g.GetRows(); ++r)
            if (g.Cell(c, r).staticCircles.Contains(id)) cells.insert({c, r});
    return cells;
}

CellSet SegmentsIn(const CollisionGrid& g, std::int32_t id) {
    CellSet cells;
    for (int c = 0; c < g.GetColumns(); ++c)
        for (int r = 0; r < g.GetRows(); ++r)
            if (g.Cell(c, r).staticLineSegments.Contains(id)) cells.insert({c, r});
    return cells;
}

StaticCollisionCircle* Circle(Point2D c, float r, std::uint8_t z = 1, std::int32_t user = 0) {
    auto* s = new StaticCollisionCircle();
    s->SetCircle(Math::Circle2D(c, r));
    s->SetZCollision(z);
    s->SetUserId(user);
    return s;
}

StaticCollisionLineSegment* Segment(Point2D a, Point2D b, std::uint8_t z = 1) {
    auto* s = new StaticCollisionLineSegment();
    s->SetLineSegment(Math::LineSegment2D(a, b));
    s->SetZCollision(z);
    return s;
}

// Identifiers and layer numbers come from global counters, so they are reset on both sides of each
// test to make the expected numbers exact.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        actor = MakeActor();
    }
    void TearDown() override {
        // The engine is cleared before the actor is destroyed because every object made by Dynamic
        // was given that actor.
        engine.Clear();
        DestroyCollisionActor(actor);
        ResetGlobals();
    }
    DynamicObject* Dynamic(std::uint8_t z = 3) {
        auto* o = new DynamicObject();
        o->SetCollisionActor(actor, 0, 0);
        o->SetZCollision(z);
        o->SetCanCollid(1, true);
        return o;
    }
    CollisionEngine engine;
    CollisionActor* actor = nullptr;
};

TEST_F(EngineTest, LayersAndGrids) {
    // Layers are numbered from 0 in the order they are added.
    EXPECT_EQ(engine.AddLayer(), 0);
    EXPECT_EQ(engine.AddLayer(), 1);
    const CollisionObjectId id = engine.AddObject(Dynamic(), 1, {5, 5});
    EXPECT_EQ(UnpackCollisionObjectId(id).layer, 1);
    // A new layer has its default grid cells at once.
    const CollisionGrid& g = engine.GetLayer(0)->GetGrid();
    // The default grid is 6 columns by 4 rows of 100-unit cells.
    EXPECT_EQ(g.GetColumns(), 6);
    EXPECT_EQ(g.GetRows(), 4);
    EXPECT_EQ(g.GetCellSize(), 100);
    engine.Update(0.016f);  // stepping before any grid is set is safe

    // A requested cell size of 20 ends up as 50.
    engine.SetLayerGrid(0, {10, 20}, 1000, 480, 20);
    EXPECT_EQ(g.GetCellSize(), 50);
    engine.SetLayerGrid(0, {10, 20}, 1000, 480, 100);
    // With 100-unit cells, 1000 / 100 + 1 = 11 columns and 480 / 100 + 1 = 5 rows.
    EXPECT_EQ(g.GetColumns(), 11);
    EXPECT_EQ(g.GetRows(), 5);
    EXPECT_EQ(g.GetOrigin(), Point2D(10, 20));
    // An unknown layer index is ignored without effect.
    engine.SetLayerGrid(7, {0, 0}, 100, 100, 100);  // no such layer

    engine.Clear();
    // Clear also resets LayerCounter, so numbering starts again at 0.
    EXPECT_EQ(LayerCounter, 0);
    EXPECT_EQ(engine.AddLayer(), 0);
    EXPECT_EQ(engine.GetLayer(0)->GetLayerIndex(), 0);
}

TEST_F(EngineTest, IdentifiersThatNameNoObjectDoNothing) {
    engine.AddLayer();
    const CollisionObjectId dyn = engine.AddObject(Dynamic(), 0, {0, 0});
    const CollisionObjectId removed = engine.AddObject(Dynamic(), 0, {0, 0});
    engine.AddObject(Circle({50, 50}, 5), 0, {});
    engine.RemoveObject(removed);
    // In order: slot 0 of the circle, segment, tile map and dynamic bands (slots start at 1), a
    // value in a reserved band, one in the none band, a removed object, a live object with layer 5
    // which does not exist, and an unused dynamic slot.
    const CollisionObjectId invalid[] = {535, 3535, 8535, 9535, 7000, 100, removed, dyn | (5u << 24), 9535 + 40};
    for (CollisionObjectId id : invalid) {
        EXPECT_EQ(engine.GetObject(id), nullptr) << id;
        EXPECT_EQ(engine.CloneObject(id, {0, 0}, nullptr), 0u) << id;
        EXPECT_EQ(engine.GetCollisionResults(id), nullptr) << id;
        EXPECT_FALSE(engine.ObjectInCollision(id)) << id;
        EXPECT_EQ(engine.SetObjectZCollision(id, 4), 0u) << id;
        EXPECT_EQ(engine.GetObjectBoundingRectangle(id), KivRect()) << id;
        engine.SetObjectPosition(id, {1, 1});
        engine.RemoveObject(id);
    }
    EXPECT_NE(engine.GetObject(dyn), nullptr);
    // 536 is circle slot 1 in layer 0 with Z bits 0, although the circle's Z is 1, and it is still
    // found.
    EXPECT_EQ(engine.GetCollisionResults(536), nullptr);  // a static circle has no results
    EXPECT_NE(engine.GetObject(536), nullptr);
}

TEST_F(EngineTest, AddObjectByType) {
    engine.AddLayer();
    struct Reserved : MainCollisionObject {
        Reserved() { type = kTypeReserved4; }
    } reserved;
    // Objects of a reserved type are refused with id 0.
    EXPECT_EQ(engine.AddObject(&reserved, 0, {}), 0u);
    DynamicObject* o = Dynamic(7);
    EXPECT_EQ(engine.AddObject(o, 3, {}), 0u);  // no layer 3: the caller keeps it
    const CollisionObjectId id = engine.AddObject(o, 0x100, {4, 5});  // only the low byte counts
    // The first dynamic object takes slot 1 (9536), and the id's Z comes from the object (7).
    EXPECT_EQ(id, PackCollisionObjectId(9536, 0, 7));
    EXPECT_EQ(o->GetSlot(), 1);
    EXPECT_EQ(o->GetPosition(), Point2D(4, 5));
    // Placing an object sets its position but leaves its old position at the origin.
    EXPECT_EQ(o->GetOldPosition(), Point2D(0, 0));
    engine.SetObjectZCollision(id, 255);
    // A Z of 255 is stored as 254.
    EXPECT_EQ(o->GetZ_Collision(), 254);
    // Changing Z yields a new identifier carrying it, which callers must use from then on.
    EXPECT_EQ(UnpackCollisionObjectId(engine.SetObjectZCollision(id, 9)).z, 9);
}

TEST_F(EngineTest, FreedDynamicSlotsAreReusedInOrder) {
    engine.AddLayer();
    CollisionObjectId ids[5];
    for (auto& id : ids) id = engine.AddObject(Dynamic(), 0, {});
    engine.RemoveObject(ids[3]);
    engine.RemoveObject(ids[1]);
    // Slot 4 was freed first and is reused first, then slot 2; only then does numbering continue
    // at 6.
    EXPECT_EQ(engine.AddObject(Dynamic(), 0, {}) & 0xFFFFu, 9535u + 4);
    EXPECT_EQ(engine.AddObject(Dynamic(), 0, {}) & 0xFFFFu, 9535u + 2);
    EXPECT_EQ(engine.AddObject(Dynamic(), 0, {}) & 0xFFFFu, 9535u + 6);
    // Growth past 25 entries keeps every object reachable.
    for (int i = 0; i < 30; ++i) engine.AddObject(Dynamic(), 0, {});
    // Five plus three plus thirty objects use 36 slots; capacity grows from 25 in steps of 25,
    // reaching 50.
    EXPECT_EQ(engine.GetLayer(0)->GetDynamicObjectsCapacity(), 50);
    EXPECT_NE(engine.GetObject(PackCollisionObjectId(9535 + 36, 0, 0)), nullptr);
}

TEST_F(EngineTest, StaticCircleIsFiledWhereItsOutlinePasses) {
    engine.AddLayer();
    // Centre (150, 150), radius 60: the outline spans 90..210 on both axes, but the nearest corner
    // of cell (0, 0) lies about 70.7 from the centre, so no corner cell is reached.
    const CollisionObjectId id = engine.AddObject(Circle({150, 150}, 60), 0, {});
    const CellSet expected = {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}};
    EXPECT_EQ(CirclesIn(engine.GetLayer(0)->GetGrid(), static_cast<std::int32_t>(id & 0xFFFF) - 535), expected);
}

TEST_F(EngineTest, StaticSegmentFiling) {
    engine.AddLayer();
    CollisionLayer& layer = *engine.GetLayer(0);
    struct Case {
        const char* what;
        Point2D a, b;
        CellSet cells;
    };
    const Case cases[] = {
        {"diagonal", {50, 50}, {250, 150}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        // On the edge between rows 1 and 2: the row range is that of y / size.
        {"on a cell edge", {120, 200}, {180, 200}, {{1, 2}}},
        // Wholly left of the grid: filed into the border cells it projects on.
        {"outside the grid", {-300, 120}, {-200, 330}, {{0, 1}, {0, 2}, {0, 3}}},
        {"beyond the top right", {700, 500}, {900, 900}, {{5, 3}}},
    };
    for (const Case& c : cases) {
        const CollisionObjectId id = engine.AddObject(Segment(c.a, c.b), 0, {});
        // The low 16 bits minus 3535 give the segment's index within its band.
        EXPECT_EQ(SegmentsIn(layer.GetGrid(), static_cast<std::int32_t>(id & 0xFFFF) - 3535), c.cells) << c.what;
    }
}

TEST_F(EngineTest, StaticShapesAreNamedByTheirIndexInTheirLayer) {
    engine.AddLayer();
    engine.AddLayer();
    engine.AddObject(Circle({10, 10}, 5), 0, {});
    engine.AddObject(Circle({20, 10}, 5), 0, {});
    const CollisionObjectId id = engine.AddObject(Circle({30, 10}, 5, 4, 99), 1, {});
    auto* shape = static_cast<StaticCollisionCircle*>(engine.GetObject(id));
    ASSERT_NE(shape, nullptr);
    // GetId keeps counting across layers, while the slot restarts at 1 in each layer.
    EXPECT_EQ(shape->GetId(), 3);    // running id across layers
    EXPECT_EQ(shape->GetSlot(), 1);  // what identifiers and records carry
    EXPECT_EQ(id, PackCollisionObjectId(kStaticCircleBase + shape->GetSlot(), 1, 4));
}

TEST_F(EngineTest, BandsRefuseAddsBeyondTheirEnd) {
    engine.AddLayer();
    engine.SetLayerGrid(0, {0, 0}, 100, 100, 100);
    CollisionObjectId last = 0;
    // The last allowed tile map gets 9534, the top of the tile-map band, just below the dynamic
    // band.
    for (int i = 0; i < kMaxTileMapIndex; ++i) last = engine.AddObject(new TileMap(), 0, {});
    EXPECT_EQ(last & 0xFFFFu, 9534u);
    auto* extra = new TileMap();
    EXPECT_EQ(engine.AddObject(extra, 0, {}), 0u);
    delete extra;  // refused: still the caller's
    // Cloning needs a free slot in the band, so it fails once the band is full.
    EXPECT_EQ(engine.CloneObject(last, {}, nullptr), 0u);
}

TEST_F(EngineTest, CloneByKind) {
    engine.AddLayer();
    DynamicObject* o = Dynamic(6);
    const CollisionObjectId dyn = engine.AddObject(o, 0, {1, 1});
    const CollisionObjectId cir = engine.AddObject(Circle({50, 50}, 5, 2, 17), 0, {});
    const CollisionObjectId removed = engine.AddObject(Dynamic(), 0, {});
    engine.RemoveObject(removed);
    const CollisionObjectId copy = engine.CloneObject(dyn, {30, 40}, nullptr);
    // The copy takes freed slot 2 and keeps the source's Z of 6.
    EXPECT_EQ(copy, PackCollisionObjectId(9535 + 2, 0, 6));  // the freed slot
    auto* c = static_cast<DynamicObject*>(engine.GetObject(copy));
    EXPECT_EQ(c->GetSlot(), 2);
    EXPECT_EQ(c->GetPosition(), Point2D(30, 40));
    const CollisionObjectId circleCopy = engine.CloneObject(cir, {999, 999}, nullptr);
    // A static circle clone ignores the given position: it keeps centre (50, 50) and user id 17
    // and takes the next circle slot, 2.
    EXPECT_EQ(circleCopy, PackCollisionObjectId(535 + 2, 0, 2));
    auto* cc = static_cast<StaticCollisionCircle*>(engine.GetObject(circleCopy));
    EXPECT_EQ(cc->GetUserId(), 17);
    EXPECT_EQ(cc->GetCircle()->GetCenter(), Point2D(50, 50));
}

// A populated world: two layers, dynamic objects (one removed), statics (one
// removed), a tile map, contact records.
void Populate(CollisionEngine& engine, CollisionActor* actor) {
    engine.AddLayer();
    engine.AddLayer();
    // Layer 1 gets a non-default grid with a negative origin so its grid parameters appear in the
    // save.
    engine.SetLayerGrid(1, {-100, -50}, 800, 600, 100);
    for (int layer = 0; layer < 2; ++layer) {
        for (int i = 0; i < 4; ++i) {
            auto* o = new DynamicObject();
            o->SetCollisionActor(actor, 0, 0);
            o->SetZCollision(static_cast<std::uint8_t>(i + 1));
            o->SetCanCollid(2, true);
            o->SetCurrentCollisionFrame(0, i % 2, i == 1, i == 2);
            engine.AddObject(o, layer, {10.0f * i, 5.0f * layer});
        }
        engine.AddObject(Circle({100, 100}, 30, 1, 5), layer, {});
        engine.AddObject(Circle({300, 100}, 20, 1, 6), layer, {});
        engine.AddObject(Segment({0, 0}, {500, 0}), layer, {});
        engine.AddObject(Segment({0, 0}, {0, 300}), layer, {});
    }
    // These removals leave dynamic slot 2 and segment slot 2 free in layer 0 and circle slot 1
    // free in layer 1, so the save carries non-empty free lists.
    engine.RemoveObject(PackCollisionObjectId(9535 + 2, 0, 0));
    engine.RemoveObject(PackCollisionObjectId(535 + 1, 1, 0));
    engine.RemoveObject(PackCollisionObjectId(3535 + 2, 0, 0));
    auto* map = new TileMap();
    const char text[] = "C: 3\nR: 2\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:2\nDurations: 0.5 0.5\nImagesIndex: 1 2\n"
                        "IDs:3 4\n\nSolidCells: 2\n(0,0,0)\n(2,1,0)\n";
    // The length excludes the terminating zero.
    ASSERT_TRUE(map->ParseInformation(text, sizeof(text) - 1));
    const CollisionObjectId mapId = engine.AddObject(map, 1, {64, 0});
    engine.Update(0.6f);
    // Moving an object between two updates gives it differing current and old positions to save.
    engine.SetObjectPosition(PackCollisionObjectId(9535 + 1, 1, 0), {7, 7});
    engine.Update(0.016f);
    CollisionResults* r = engine.GetCollisionResults(PackCollisionObjectId(9535 + 3, 1, 0));
    ASSERT_NE(r, nullptr);
    // Contact records are written by hand so the saved results hold line-segment and tile-map
    // entries.
    r->NextLineSegment().id = 3536;
    r->CommitLineSegment();
    r->NextTileMap().id = mapId;
    r->NextTileMap().AddStaticEntry(4, 2, 1, 3, 0);
    r->CommitTileMap();
    // Set to a non-default value so the load must restore it.
    MaximumInterpolationValue = 12;
}

Bytes SaveEngine(const CollisionEngine& engine) {
    Core::MemoryFile file;
    engine.Save(file);
    return file.GetBuffer().bytes;
}

TEST_F(EngineTest, SaveClearLoadSaveIsByteIdentical) {
    Populate(engine, actor);
    const Bytes bytes = SaveEngine(engine);
    // The counters are captured so the load can be checked to rebuild them.
    const std::int32_t circles = StaticCircleIdCounter, segments = StaticLineSegmentIdCounter;
    const std::int32_t maps = TileMapIdCounter;
    const std::uint8_t layers = LayerCounter;

    engine.Clear();
    // Changed after Clear so that reading 12 back proves Load restores it.
    MaximumInterpolationValue = 20;
    Core::MemoryFile in(bytes);
    ASSERT_TRUE(engine.Load(in));
    // The load consumes the whole stream.
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(SaveEngine(engine), bytes);
    EXPECT_EQ(StaticCircleIdCounter, circles);
    EXPECT_EQ(StaticLineSegmentIdCounter, segments);
    EXPECT_EQ(TileMapIdCounter, maps);
    EXPECT_EQ(LayerCounter, layers);
    EXPECT_EQ(MaximumInterpolationValue, 12);
    // The same identifiers name the same objects; removed ones stay free.
    EXPECT_EQ(engine.GetObject(PackCollisionObjectId(9535 + 2, 0, 0)), nullptr);
    EXPECT_EQ(engine.GetObject(PackCollisionObjectId(535 + 1, 1, 0)), nullptr);
    EXPECT_NE(engine.GetObject(PackCollisionObjectId(535 + 2, 1, 0)), nullptr);
    auto* o = static_cast<DynamicObject*>(engine.GetObject(PackCollisionObjectId(9535 + 1, 1, 0)));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetPosition(), Point2D(7, 7));
    EXPECT_TRUE(engine.ObjectInCollision(PackCollisionObjectId(9535 + 3, 1, 0)));
    // The freed slot is still the next one a dynamic object takes.
    EXPECT_EQ(engine.AddObject(new DynamicObject(), 0, {}) & 0xFFFFu, 9535u + 2);
}

TEST_F(EngineTest, RemovingAllStaticsKeepsTheWorldSavable) {
    Populate(engine, actor);
    // Removing layer 0's statics leaves its circle count at 1, and the world still saves and
    // reloads identically.
    engine.RemoveStaticObjects(0);
    EXPECT_EQ(engine.GetLayer(0)->GetCirclesNumber(), 1);
    EXPECT_EQ(engine.GetObject(PackCollisionObjectId(535 + 2, 0, 0)), nullptr);
    engine.Update(0.016f);
    const Bytes bytes = SaveEngine(engine);
    engine.Clear();
    Core::MemoryFile in(bytes);
    ASSERT_TRUE(engine.Load(in));
    EXPECT_EQ(SaveEngine(engine), bytes);
    // New statics start again at index 1.
    EXPECT_EQ(engine.AddObject(Circle({5, 5}, 1), 0, {}) & 0xFFFFu, 536u);
}

TEST_F(EngineTest, CorruptOrTruncatedWorldsLeaveAnEmptyEngine) {
    Populate(engine, actor);
    const Bytes good = SaveEngine(engine);
    engine.Clear();
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // Layer 0 opens with its free lists: dynamic {2}, circles {}, segments
    // {2}, tile maps {}; then the dynamic capacity (25) and number (5).
    ASSERT_EQ(GetI32(good, 8), 2);
    ASSERT_EQ(GetI32(good, 28), 25);
    ASSERT_EQ(GetI32(good, 32), 5);
    const Case cases[] = {
        {"layer count beyond the stream", 0, 300},
        {"negative layer count", 0, -1},
        {"free index 0", 8, 0},
        {"free index beyond the number", 8, 5},
        {"free index of a present object", 8, 1},
        {"freed segment listed beyond the number", 20, 9},
        {"capacity at the number", 28, 5},
        {"dynamic number above capacity", 32, 26},
        {"dynamic number 0", 32, 0},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        PutI32(bad, c.at, c.value);
        // Each case starts from a non-empty engine and a changed global, so a failed Load must
        // drop all layers and leave MaximumInterpolationValue untouched.
        MaximumInterpolationValue = 17;
        engine.AddLayer();
        Core::MemoryFile in(bad);
        EXPECT_FALSE(engine.Load(in)) << c.what;
        EXPECT_EQ(engine.GetLayerCount(), 0) << c.what;
        EXPECT_EQ(MaximumInterpolationValue, 17) << c.what;
    }
    // Truncations every 97 bytes must all fail and leave no layers.
    for (std::size_t n = 0; n < good.size(); n += 97) {
        Core::MemoryFile in(good.data(), static_cast<std::uint32_t>(n));
        EXPECT_FALSE(engine.Load(in)) << n;
        EXPECT_EQ(engine.GetLayerCount(), 0) << n;
    }
    // A byte flipped anywhere never crashes (ASan, UBSan).
    for (std::size_t i = 0; i < good.size(); i += 13) {
        Bytes bad = good;
        bad[i] ^= 0xA5;
        Core::MemoryFile in(bad);
        // A flipped byte may still load; only a failed load must leave the engine empty.
        if (!engine.Load(in)) {
            EXPECT_EQ(engine.GetLayerCount(), 0);
        }
        engine.Clear();
    }
}

}  // namespace
