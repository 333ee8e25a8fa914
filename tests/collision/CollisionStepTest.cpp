#include <gtest/gtest.h>

#include <vector>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"

#include <string>

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;
using Math::Vector2D;

constexpr float kEps = 1e-3f;

struct Shape {
    enum Kind { kSegment, kCircle, kHotSpot } kind;
    Point2D a, b;
    float r;
};
Shape Circle(Point2D c, float r) { return {Shape::kCircle, c, {}, r}; }
Shape HotSpot(Point2D h) { return {Shape::kHotSpot, h, {}, 0}; }

// One layer with a 100-unit grid over (0, 0)-(4000, 2000).
struct World {
    CollisionEngine engine;
    std::vector<CollisionActor*> actors;

    World() {
        ResetGlobals();
        engine.AddLayer();
        engine.SetLayerGrid(0, {0, 0}, 4000, 2000, 100);
    }
    ~World() {
        engine.Clear();
        for (CollisionActor* a : actors) DestroyCollisionActor(a);
    }

    // A dynamic object resting at `at`, colliding with Z 0 and 1.
    DynamicObject* Add(const std::vector<Shape>& shapes, Point2D at, std::uint8_t type = 1, bool idle = false,
                       float box = 10) {
        auto* actor = new CollisionActor();
        actors.push_back(actor);
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(KivRect(box, -box, box, -box), true);
        for (const Shape& s : shapes) {
            if (s.kind == Shape::kCircle)
                frame->AddCircle(s.a, s.r, 1, false);
            else if (s.kind == Shape::kHotSpot)
                frame->AddHotSpot(s.a, false);
            else
                frame->AddLineSegment(s.a, s.b, 1, false);
        }
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
        auto* o = new DynamicObject();
        o->SetCollisionActor(actor, 0, 0);
        o->SetCollisionType(type);
        o->SetUpdateOnIdle(idle);
        o->SetCanCollid(0, true);
        o->SetCanCollid(1, true);
        EXPECT_NE(engine.AddObject(o, 0, at), 0u);
        o->ResetMotion();
        return o;
    }
    void AddFloor(Point2D a, Point2D b) {
        auto* s = new StaticCollisionLineSegment();
        s->SetLineSegment(Math::LineSegment2D(a, b));
        s->SetZCollision(1);
        EXPECT_NE(engine.AddObject(s, 0, {}), 0u);
    }
    StaticCollisionCircle* AddStaticCircle(Point2D c, float r) {
        auto* s = new StaticCollisionCircle();
        s->SetCircle(Math::Circle2D(c, r));
        s->SetZCollision(1);
        EXPECT_NE(engine.AddObject(s, 0, {}), 0u);
        return s;
    }
    // A 6 x 6 map of 32-unit cells at `at`, Z `z`, whose solid cells show
    // tile 7; its rectangle is `box` (relative to the map).
    TileMap* AddTileMap(const std::vector<std::pair<int, int>>& solid, Point2D at, std::uint8_t z = 1,
                        const KivRect& box = KivRect(192, 0, 192, 0)) {
        std::string text =
            "C: 6\nR: 6\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 3\nIDs:7\n\n"
            "SolidCells: " +
            std::to_string(solid.size()) + "\n";
        for (const auto& [column, row] : solid)
            text += "(" + std::to_string(column) + "," + std::to_string(row) + ",0)\n";
        auto* map = new TileMap();
        EXPECT_TRUE(map->ParseInformation(text.data(), text.size()));
        map->SetZCollision(z);
        map->SetBoundingRectangle(box);
        EXPECT_NE(engine.AddObject(map, 0, at), 0u);
        return map;
    }
    std::uint8_t Layer() const { return engine.GetLayer(0)->GetLayerIndex(); }
};

const DGEO_C& PairRecord(const DynamicObject& o, int i = 0) {
    return o.GetResults().dynamicGeometries[static_cast<std::size_t>(i)];
}

TEST(CollisionStepTest, ObjectAtRestOnAFloorKeepsItsContactWhenTestedAtRest) {
    for (const bool idle : {true, false}) {
        World w;
        w.AddFloor({100, 100}, {300, 100});
        DynamicObject* o = w.Add({Circle({0, 0}, 5)}, {200, 103}, 1, idle);
        for (int frame = 0; frame < 3; ++frame) {
            w.engine.Update(1.0f / 60);
            ASSERT_EQ(o->GetResults().currentLineSegmentsNumber, idle ? 1 : 0) << frame;
            if (!idle) continue;
            const LNS_C& r = o->GetResults().lineSegments[0];
            EXPECT_EQ(r.numberOfIntersectedPoints, 2);
            EXPECT_NEAR(r.contactPoint[0].y, 100, kEps);
        }
    }
}

TEST(CollisionStepTest, ObjectAtRestAfterAMoverInTheSameCellsStillMeetsTheFloor) {
    World w;
    w.AddFloor({100, 100}, {300, 100});
    DynamicObject* falling = w.Add({Circle({0, 0}, 5)}, {150, 110});
    DynamicObject* resting = w.Add({Circle({0, 0}, 5)}, {250, 103}, 1, true);
    falling->SetPosition({150, 100});
    w.engine.Update(1.0f / 60);
    ASSERT_TRUE(falling->IsMoving());
    EXPECT_EQ(falling->GetResults().currentLineSegmentsNumber, 1);
    EXPECT_EQ(resting->GetResults().currentLineSegmentsNumber, 1);
}

TEST(CollisionStepTest, TwoMovingObjectsMeetingBothRecordTheContact) {
    // Each moves 5 in 5 sub-steps toward the other; B runs into A (held at
    // its end of sub-step 3) halfway through its own part of sub-step 3.
    World w;
    DynamicObject* a = w.Add({Circle({0, 0}, 1)}, {100, 500});
    DynamicObject* b = w.Add({Circle({0, 0}, 1)}, {107.5f, 500});
    a->SetPosition({105, 500});
    b->SetPosition({102.5f, 500});
    w.engine.Update(1.0f / 60);
    ASSERT_EQ(a->GetInterpolationSteps(), 5);
    ASSERT_EQ(a->GetResults().currentDynamicGeometriesNumber, 1);
    ASSERT_EQ(b->GetResults().currentDynamicGeometriesNumber, 1);
    const DGEO_C& ra = PairRecord(*a);
    const DGEO_C& rb = PairRecord(*b);
    // Fraction (2 + 0.5) / 5 of both motions.
    EXPECT_NEAR(ra.contactPosition.x, 102.5f, kEps);
    EXPECT_NEAR(rb.contactPosition.x, 105, kEps);
    EXPECT_EQ(ra.id, PackCollisionObjectId(kDynamicBase + static_cast<std::uint32_t>(b->GetSlot()), 0, 0));
    EXPECT_EQ(rb.id, PackCollisionObjectId(kDynamicBase + static_cast<std::uint32_t>(a->GetSlot()), 0, 0));
    ASSERT_EQ(ra.currentCirclesNumber, 1);
    ASSERT_EQ(rb.currentCirclesNumber, 1);
    EXPECT_NEAR(rb.circles[0].contactPoint[0].x, 104, kEps);
    EXPECT_NEAR(rb.circles[0].normal[0].x, 1, kEps);
    EXPECT_NEAR(ra.circles[0].normal[0].x, -1, kEps);
    // The step ends with the end poses as the next start poses.
    EXPECT_EQ(a->GetOldPosition(), Point2D(105, 500));
}

TEST(CollisionStepTest, TurningObjectsBoxTurnsAboutItself) {
    // Far from the origin, A only turns; B's box (a rectangle-only object)
    // overlaps A's by 5 on x.
    World w;
    DynamicObject* a = w.Add({}, {1400, 500});
    DynamicObject* b = w.Add({}, {1415, 500}, 0);
    a->SetOrientation(30);
    w.engine.Update(1.0f / 60);
    ASSERT_TRUE(a->IsMoving());
    const std::int32_t n = a->GetInterpolationSteps();
    ASSERT_EQ(a->GetResults().currentBoundingRectanglesNumber, 1);
    ASSERT_EQ(b->GetResults().currentBoundingRectanglesNumber, 1);
    const BRECT_C& ra = a->GetResults().boundingRectangles[0];
    EXPECT_NEAR(ra.contactPosition.x, 1400, kEps);
    EXPECT_NEAR(ra.contactPosition.y, 500, kEps);
    EXPECT_NEAR(ra.contactOrientation, 30.0f / static_cast<float>(n), kEps);  // sub-step 1
    EXPECT_NEAR(ra.rectangleIntersection.left, 1405, kEps);
    EXPECT_GT(ra.rectangleIntersection.right, 1410);
    EXPECT_LT(ra.rectangleIntersection.right, 1412);
    EXPECT_EQ(b->GetResults().boundingRectangles[0].rectangleIntersection, ra.rectangleIntersection);
}

// Tile maps reached through the step: the map at (500, 300), cells of 32.
TEST(CollisionStepTest, TileMapContactsThroughTheStep) {
    struct Case {
        const char* name;
        bool rectangleMode;
        std::vector<Shape> hotSpots;
        Point2D from, to;
        std::uint8_t mapZ;
        KivRect mapBox;
        int column, row, side;  // the first new entry; side 0: no contact
        Point2D position;
    };
    const KivRect whole(192, 0, 192, 0);
    const Case cases[] = {
        // The box's right side goes from column 2 into the solid column 3.
        {"box moving right into a solid cell", true, {}, {570, 348}, {590, 348}, 1, whole, 3, 1, 1, {586, 348}},
        // The feet (10 below the position) go from row 3 down into row 2.
        {"hot spot falling into a solid cell", false, {HotSpot({0, -10})}, {548, 410}, {548, 402}, 1, whole, 1, 2, 6,
         {548, 406}},
        {"map of a Z the object may not collide with", true, {}, {570, 348}, {590, 348}, 5, whole, 0, 0, 0, {}},
        {"map whose rectangle does not reach the object", true, {}, {570, 348}, {590, 348}, 1, KivRect(32, 0, 32, 0),
         0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.AddTileMap({{3, 1}, {1, 2}}, {500, 300}, c.mapZ, c.mapBox);
        DynamicObject* o = w.Add(c.hotSpots, c.from);
        o->SetBoundingRectangleCheckingTileMap(c.rectangleMode);
        o->SetPosition(c.to);
        w.engine.Update(1.0f / 60);
        const CollisionResults& results = o->GetResults();
        if (c.side == 0) {
            EXPECT_EQ(results.currentTileMapsNumber, 0);
            continue;
        }
        ASSERT_EQ(results.currentTileMapsNumber, 1);
        const TMAP_C& record = results.tileMaps[0];
        EXPECT_EQ(record.id, PackCollisionObjectId(kTileMapBase + 1, w.Layer(), c.mapZ));
        ASSERT_GE(record.currentNewIdsNumber, 1u);
        const TMAP_DATA& entry = record.newEntries[0];
        EXPECT_EQ(entry.id, 7);
        EXPECT_EQ(entry.cellX, c.column);
        EXPECT_EQ(entry.cellY, c.row);
        EXPECT_EQ(entry.collisionSide, c.side);
        EXPECT_NEAR(entry.position.x, c.position.x, kEps);
        EXPECT_NEAR(entry.position.y, c.position.y, kEps);
        EXPECT_EQ(record.contactPosition, c.to);
    }
}

// Two objects at rest, neither tested at rest: their pair is dropped and no
// static shape is tested for them, but the tile maps still are.
TEST(CollisionStepTest, ObjectsAtRestWithoutIdleMeetOnlyTileMaps) {
    World w;
    w.AddFloor({0, 495}, {400, 495});
    StaticCollisionCircle* circle = w.AddStaticCircle({106, 500}, 3);
    // Row 3 of the map (y 496..528) is solid across both boxes' top sides.
    w.AddTileMap({{0, 3}, {1, 3}}, {80, 400});
    DynamicObject* a = w.Add({Circle({0, 0}, 8)}, {100, 500});
    DynamicObject* b = w.Add({Circle({0, 0}, 8)}, {112, 500});
    for (DynamicObject* o : {a, b}) o->SetBoundingRectangleCheckingTileMap(true);
    w.engine.Update(1.0f / 60);
    for (DynamicObject* o : {a, b}) {
        const CollisionResults& r = o->GetResults();
        EXPECT_EQ(r.currentDynamicGeometriesNumber, 0);
        EXPECT_EQ(r.currentBoundingRectanglesNumber, 0);
        EXPECT_EQ(r.currentCirclesNumber, 0);
        EXPECT_EQ(r.currentLineSegmentsNumber, 0);
        ASSERT_EQ(r.currentTileMapsNumber, 1);
        EXPECT_EQ(r.tileMaps[0].currentNewIdsNumber, 0u);
        EXPECT_GE(r.tileMaps[0].currentStaticIdsNumber, 1u);
    }
    EXPECT_FALSE(circle->IsTested());
    EXPECT_FALSE(w.engine.GetLayer(0)->GetStaticLineSegment(1)->IsTested());
}

// Which test a pair of objects at rest gets, from their types, idle flags
// and can-collide tables. A (the lower index) is at (100, 500), B to its
// right; both have a circle of radius 8 and a box of half-size 10.
TEST(CollisionStepTest, PairAtRestByTypeIdleAndCanCollide) {
    struct Case {
        const char* name;
        std::uint8_t typeA, typeB;
        bool idleA, idleB;
        bool aMeetsB, bMeetsA;  // each one's can-collide entry for the other's Z
        float bx;
        int rectangles, geometries;  // records in each object
    };
    const Case cases[] = {
        {"shapes: both type 1", 1, 1, true, false, true, true, 112, 0, 1},
        {"type 1 with type 0: rectangles", 1, 0, true, false, true, true, 112, 1, 0},
        {"type 0 with type 1: rectangles", 0, 1, true, false, true, true, 112, 1, 0},
        {"both type 0, the later one idle", 0, 0, false, true, true, true, 112, 1, 0},
        {"boxes overlapping by less than a unit", 0, 0, true, false, true, true, 119.5f, 0, 0},
        {"neither tested at rest", 1, 1, false, false, true, true, 112, 0, 0},
        {"only the higher index may meet the other", 1, 1, true, true, false, true, 112, 0, 0},
        {"only the lower index may meet the other", 1, 1, true, true, true, false, 112, 0, 1},
        {"an unknown type owning the pair", 2, 1, true, false, true, true, 112, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        DynamicObject* a = w.Add({Circle({0, 0}, 8)}, {100, 500}, c.typeA, c.idleA);
        DynamicObject* b = w.Add({Circle({0, 0}, 8)}, {c.bx, 500}, c.typeB, c.idleB);
        a->SetZCollision(2);
        b->SetZCollision(3);
        a->SetCanCollid(3, c.aMeetsB);
        b->SetCanCollid(2, c.bMeetsA);
        w.engine.Update(1.0f / 60);
        for (DynamicObject* o : {a, b}) {
            EXPECT_EQ(o->GetResults().currentBoundingRectanglesNumber, c.rectangles);
            EXPECT_EQ(o->GetResults().currentDynamicGeometriesNumber, c.geometries);
        }
        if (c.rectangles == 0) continue;
        // At rest the first sub-step already overlaps: the poses are the
        // objects' own, the overlap is the boxes' common part.
        const BRECT_C& ra = a->GetResults().boundingRectangles[0];
        const BRECT_C& rb = b->GetResults().boundingRectangles[0];
        EXPECT_EQ(ra.contactPosition, Point2D(100, 500));
        EXPECT_EQ(rb.contactPosition, Point2D(c.bx, 500));
        EXPECT_EQ(ra.rectangleIntersection, KivRect(510, c.bx - 10, 110, 490));
        EXPECT_EQ(rb.rectangleIntersection, ra.rectangleIntersection);
        EXPECT_EQ(ra.id, PackCollisionObjectId(kDynamicBase + static_cast<std::uint32_t>(b->GetSlot()), w.Layer(), 3));
        EXPECT_EQ(rb.id, PackCollisionObjectId(kDynamicBase + static_cast<std::uint32_t>(a->GetSlot()), w.Layer(), 2));
    }
}

// A static circle on the corner of four cells, all covered by a moving
// object, is tested once for it; an object of type 0 only marks it.
TEST(CollisionStepTest, StaticCircleInFourCellsIsTestedOnce) {
    for (const std::uint8_t type : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(type));
        World w;
        StaticCollisionCircle* circle = w.AddStaticCircle({200, 200}, 30);
        // The swept box (110..210, 160..240) covers cells (1..2, 1..2).
        DynamicObject* o = w.Add({Circle({0, 0}, 5)}, {150, 200}, type, false, 40);
        o->SetPosition({170, 200});
        w.engine.Update(1.0f / 60);
        EXPECT_EQ(o->GetMinColumn(), 1);
        EXPECT_EQ(o->GetMaxColumn(), 2);
        EXPECT_EQ(o->GetMinRow(), 1);
        EXPECT_EQ(o->GetMaxRow(), 2);
        EXPECT_EQ(o->GetResults().currentCirclesNumber, type == 1 ? 1 : 0);
        EXPECT_TRUE(circle->IsTested());
    }
}

}  // namespace
