#include <gtest/gtest.h>

#include <cmath>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;

class DynamicObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        actor = MakeActor();
    }
    void TearDown() override {
        DestroyCollisionActor(actor);
        ResetGlobals();
    }
    CollisionActor* actor = nullptr;
};

TEST_F(DynamicObjectTest, InterpolationStepsFollowTheMotion) {
    struct Case {
        Point2D move;
        float turn;
        std::int32_t steps;
        bool moving;
    };
    const Case cases[] = {
        {{0, 0}, 0, 1, false},
        {{7.4f, 0}, 3, 7, true},
        {{30.6f, 0}, 0, 20, true},  // 31 capped by the maximum
        {{0, 0}, 12, 12, true},
        {{0, 0}, -12, 12, true},
        {{0, 0.2f}, 0, 1, true},
    };
    for (const Case& c : cases) {
        DynamicObject o;
        o.SetCollisionActor(actor, 0, 0);
        o.SetPosition({100, 50});
        o.SetOrientation(10);
        o.ResetMotion();
        o.SetPosition({100 + c.move.x, 50 + c.move.y});
        o.SetOrientation(10 + c.turn);
        ASSERT_TRUE(o.PrepareStep());
        EXPECT_EQ(o.GetInterpolationSteps(), c.steps) << c.move.x << " " << c.turn;
        EXPECT_EQ(o.IsMoving(), c.moving);
        EXPECT_FLOAT_EQ(o.GetStepDeltaPosition().x, c.move.x / float(c.steps));
        EXPECT_FLOAT_EQ(o.GetStepDeltaOrientation(), c.turn / float(c.steps));
    }
}

TEST_F(DynamicObjectTest, FlipVariantChoice) {
    struct Case {
        bool h, v;
        int variant;
    };
    const Case cases[] = {{false, false, kNoFlip}, {true, true, kHVFlip}, {true, false, kHFlip}, {false, true, kVFlip}};
    const CollisionFrame* frame = actor->GetFrame(0, 0);
    for (const Case& c : cases) {
        DynamicObject o;
        o.SetCollisionActor(actor, 0, 0);
        o.SetCurrentCollisionFrame(0, 0, c.h, c.v);
        ASSERT_TRUE(o.PrepareStep());
        EXPECT_EQ(o.GetFlipVariant(), c.variant);
        EXPECT_EQ(o.GetBoundingRectangle(), frame->GetBoundingRectangle(c.variant));
        EXPECT_EQ(*o.GetLocalLineSegments()[1], frame->lineSegments[1]->Variant(c.variant));
        EXPECT_EQ(o.GetCurrentLineSegments()[1], frame->lineSegments[1]->Variant(c.variant));
        EXPECT_EQ(o.GetCurrentHotSpots()[0], frame->hotSpots[0]->Variant(c.variant));
    }
}

TEST_F(DynamicObjectTest, WorldListsAreSizedForTheLargestFrames) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 1);
    EXPECT_EQ(o.GetCurrentLineSegments().size(), 2u);
    EXPECT_EQ(o.GetCurrentCircles().size(), 3u);
    EXPECT_EQ(o.GetCurrentHotSpots().size(), 1u);
    EXPECT_EQ(o.GetCurrentBoundingRectangle(), actor->GetFrame(0, 1)->GetBoundingRectangle(kNoFlip));
    // The current indices are not changed: the preparation takes frame (0, 0).
    ASSERT_TRUE(o.PrepareStep());
    EXPECT_EQ(o.GetCurrentFrame(), actor->GetFrame(0, 0));
    EXPECT_EQ(o.GetCurrentHotSpot(3), Point2D(0, 0));
    EXPECT_EQ(o.GetCurrentHotSpot(256), o.GetCurrentHotSpots()[0]);
}

TEST_F(DynamicObjectTest, ObjectWithoutFrameReportsNoStaleContacts) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 0);
    o.GetResults().CommitCircle();
    o.AddCandidate(4);
    o.SetCurrentCollisionFrame(5, 0, false, false);  // no such animation
    EXPECT_FALSE(o.PrepareStep());
    EXPECT_FALSE(o.GetResults().HasAnyContact());
    EXPECT_EQ(o.GetCandidateCount(), 0);

    DynamicObject bare;  // no actor at all
    bare.GetResults().CommitLineSegment();
    bare.ResetMotion();
    EXPECT_FALSE(bare.PrepareStep());
    EXPECT_FALSE(bare.GetResults().HasAnyContact());
    bare.SetCollisionActor(nullptr, 3, 3);
    bare.SetCollisionActor(actor, 9, -1);
    EXPECT_EQ(bare.GetCurrentFrame(), nullptr);
}

TEST_F(DynamicObjectTest, SettersAndOffset) {
    DynamicObject o;
    o.SetZCollision(255);
    EXPECT_EQ(o.GetZ_Collision(), 254);
    o.SetCanCollid(255, true);
    EXPECT_FALSE(o.GetCanCollid(255));
    o.SetCanCollid(256 + 3, true);
    EXPECT_TRUE(o.GetCanCollid(3));

    o.SetCollisionActor(actor, 0, 0);
    o.SetPosition({50, 0});
    o.ResetMotion();
    o.SetOffset({10, 0});
    EXPECT_EQ(o.GetPosition(), Point2D(40, 0));
    EXPECT_EQ(o.GetOldPosition(), Point2D(50, 0));
    ASSERT_TRUE(o.PrepareStep());
    EXPECT_TRUE(o.IsMoving());
    EXPECT_FLOAT_EQ(o.GetDeltaPosition().x, -10);
    EXPECT_EQ(o.GetInterpolationSteps(), 10);
}

TEST_F(DynamicObjectTest, PoseOperations) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 0);
    o.SetPosition({100, 0});
    o.SetOrientation(0);
    o.ResetMotion();
    o.SetPosition({110, 20});
    o.SetOrientation(90);
    ASSERT_TRUE(o.PrepareStep());

    const Point2D half = o.GetPointAtFraction({10, 0}, 0.5f);
    const float c = std::cos(45 * Math::kDegreesToRadians);
    EXPECT_NEAR(half.x, 105 + 10 * c, 1e-4);
    EXPECT_NEAR(half.y, 10 + 10 * c, 1e-4);
    EXPECT_EQ(o.GetPointAtFraction({0, 0}, 1), Point2D(110, 20));
    // fwd turns then moves; back turns the other way and moves back.
    const Point2D fwd = o.AdvancePointByFraction({10, 0}, 1);
    EXPECT_NEAR(fwd.x, 10, 1e-4);
    EXPECT_NEAR(fwd.y, 30, 1e-4);
    const Point2D r = o.RetreatPointByFraction({0, 0}, 1);
    EXPECT_EQ(r, Point2D(-10, -20));
    // The rectangle at a fraction is rebuilt from the local rectangle, never
    // swung about the world origin.
    const KivRect end = o.GetBoundingRectangleAtFraction(1);
    EXPECT_NEAR(end.left, o.GetCurrentBoundingRectangle().left, 1e-4);
    EXPECT_NEAR(end.top, o.GetCurrentBoundingRectangle().top, 1e-4);
}

TEST_F(DynamicObjectTest, PoseAtTheEndsMatchesThePreparedShapesWithAnOffset) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 0);
    o.SetOffset({5, 3});
    o.SetPosition({200, 100});
    o.SetOrientation(10);
    o.ResetMotion();
    o.SetPosition({204, 97});
    o.SetOrientation(40);
    ASSERT_TRUE(o.PrepareStep());
    for (std::size_t i = 0; i < 2; ++i) {
        const Math::LineSegment2D& local = *o.GetLocalLineSegments()[i];
        EXPECT_EQ(o.GetPointAtFraction(local.GetPointA(), 0), o.GetOldLineSegments()[i].GetPointA());
        EXPECT_EQ(o.GetPointAtFraction(local.GetPointB(), 1), o.GetCurrentLineSegments()[i].GetPointB());
    }
    // The pivot does not move relative to the shapes: a point at the offset
    // sits at the given position.
    const Point2D pivot = o.GetPivotAtFraction(1);
    EXPECT_EQ(pivot, Point2D(204, 97));
    EXPECT_EQ(o.GetPointAtFraction({5, 3}, 1), pivot);
    // fwd carries a shape point (measured from the pivot) from t = 0 to 1.
    const Point2D a0 = o.GetOldLineSegments()[0].GetPointA();
    const Point2D p0 = o.GetPivotAtFraction(0);
    const Point2D moved = o.AdvancePointByFraction({a0.x - p0.x, a0.y - p0.y}, 1);
    const Point2D a1 = o.GetCurrentLineSegments()[0].GetPointA();
    EXPECT_NEAR(p0.x + moved.x, a1.x, 1e-3);
    EXPECT_NEAR(p0.y + moved.y, a1.y, 1e-3);
}

TEST_F(DynamicObjectTest, CloneAndCandidates) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 0);
    o.SetCurrentCollisionFrame(1, 0, true, false);
    o.SetZCollision(9);
    o.SetCanCollid(4, true);
    o.SetSlot(6);
    for (int s : {3, 4, 3, 5, 6, 7}) o.AddCandidate(s);
    EXPECT_EQ(o.GetCandidateCount(), 5);
    EXPECT_EQ(o.GetCandidateCapacity(), 10);
    o.GetResults().CommitDynamicGeometry();

    DynamicObject* copy = o.Clone();
    EXPECT_EQ(copy->GetSlot(), 0);
    EXPECT_FALSE(copy->GetResults().HasAnyContact());
    EXPECT_EQ(copy->GetZ_Collision(), 9);
    EXPECT_TRUE(copy->GetCanCollid(4));
    EXPECT_EQ(copy->GetCandidateCount(), 5);
    EXPECT_EQ(copy->GetCurrentAnimation(), 1);
    EXPECT_TRUE(copy->GetHorizontalFlip());
    EXPECT_EQ(copy->GetCollisionActor(), actor);
    delete copy;
}

Bytes SavedObject(CollisionActor* actor) {
    DynamicObject o;
    o.SetCollisionActor(actor, 0, 0);
    o.SetSlot(3);
    o.SetPosition({1, 2});
    o.SetCollisionThickness(1.5f);
    o.PrepareStep();
    o.AddCandidate(2);
    o.AddCandidate(5);
    o.GetResults().CommitCircle();
    return SaveBytes(o);
}

TEST_F(DynamicObjectTest, SaveLengthRoundTripAndInterpolationBound) {
    MaximumInterpolationValue = 33;
    const Bytes bytes = SavedObject(actor);
    EXPECT_EQ(bytes.size(), 410u + 4 * 2 + (48 + 124));
    MaximumInterpolationValue = 20;

    DynamicObject loaded;
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    EXPECT_EQ(MaximumInterpolationValue, 33);
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetSlot(), 3);
    EXPECT_EQ(loaded.GetOffset(), Point2D(0, 0));
    EXPECT_EQ(loaded.GetLocalLineSegments().size(), 2u);
    // Re-binding the actor after a load makes it steppable again.
    loaded.SetCollisionActor(actor, 0, 0);
    EXPECT_TRUE(loaded.PrepareStep());
}

TEST_F(DynamicObjectTest, CorruptStreamsAreRefused) {
    const Bytes good = SavedObject(actor);
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    const Case cases[] = {
        {"foreign type", 0, 2},
        {"interpolation bound 0", 12, 0},
        {"interpolation bound 1", 12, 1},
        {"local list length", 90, -1},
        {"huge local list", 94, 1 << 30},
        {"interpolation steps 0", 121, 0},
        {"candidate count above capacity", 400, 11},
        {"huge candidate capacity", 396, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        PutI32(bad, c.at, c.value);
        DynamicObject o;
        MaximumInterpolationValue = 20;
        EXPECT_FALSE(LoadBytes(o, bad)) << c.what;
        EXPECT_EQ(MaximumInterpolationValue, 20) << c.what;
    }
    Bytes z = good;
    z.at(20) = 255;  // Z 255 has no can-collide entry
    DynamicObject o;
    EXPECT_FALSE(LoadBytes(o, z));
    for (std::size_t n = 0; n < good.size(); n += 5) {
        DynamicObject t;
        EXPECT_FALSE(LoadBytes(t, Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << n;
    }
}

}  // namespace
