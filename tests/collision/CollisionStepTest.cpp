#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;
using Math::Vector2D;

constexpr float kEps = 1e-3f;

struct Shape {
    bool circle;
    Point2D a, b;
    float r;
};
Shape Circle(Point2D c, float r) { return {true, c, {}, r}; }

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
    DynamicObject* Add(std::initializer_list<Shape> shapes, Point2D at, std::uint8_t type = 1, bool idle = false,
                       float box = 10) {
        auto* actor = new CollisionActor();
        actors.push_back(actor);
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(KivRect(box, -box, box, -box), true);
        for (const Shape& s : shapes) {
            if (s.circle)
                frame->AddCircle(s.a, s.r, 1, false);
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

}  // namespace
