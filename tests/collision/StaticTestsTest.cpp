/*
 * Exercises the dynamic object's collision tests against a static line segment, a static circle
 * and another dynamic object, and checks the contact records they leave in its results. Each test
 * builds a `Mover`, which gives a fresh actor one frame of shapes, places the object at a start
 * pose and prepares a step towards a target pose. The test then calls a sweep (moving), touch
 * (resting) or fixed-pose method and reads the line-segment, circle or dynamic-geometry records
 * from `GetResults()`. The records are expected to hold contact points, normals, user ids, the
 * pose at contact and a penetration depth.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_Shapes.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;
using Math::Vector2D;

// Tolerance for every float comparison of positions and normals below.
constexpr float kEps = 1e-3f;

// A mover with one frame built by `build`, moved from (x0, y0, a0) to
// (x1, y1, a1) and prepared for the step.
struct Mover {
    // Owned by the mover and released in the destructor; the animation and frame made in the
    // constructor are handed to it and not deleted here.
    CollisionActor* actor = new CollisionActor();
    DynamicObject object;

    // Order matters: the frame must hold its shapes before the actor is set on the object, and
    // `ResetMotion` runs after the start pose is set so that this pose becomes the step's starting
    // point before `Move` sets the target.
    Mover(const std::function<void(CollisionFrame&)>& build, Point2D from, Point2D to, float thickness = 0,
          float fromAngle = 0, float toAngle = 0) {
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        // Set before `build` adds shapes, so every frame in these tests shares the same rectangle.
        frame->SetBoundingRectangle(KivRect(20, -20, 20, -20), true);
        build(*frame);
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
        object.SetCollisionActor(actor, 0, 0);
        object.SetCollisionThickness(thickness);
        object.SetPosition(from);
        object.SetOrientation(fromAngle);
        // Makes the start pose the step's old pose; the later tests that compare a contact with
        // `GetOldPosition()` rely on it being `from`.
        object.ResetMotion();
        Move(to, toAngle);
    }
    ~Mover() { DestroyCollisionActor(actor); }
    // Sets the target pose and prepares the step, which fixes the number of interpolation
    // sub-steps; the tests expect 10 sub-steps for a travel of 10, 5 for 5 and 4 for 4.
    void Move(Point2D to, float angle = 0) {
        object.SetPosition(to);
        object.SetOrientation(angle);
        object.PrepareStep();
    }
    // Records accumulate across sweep and touch calls within one step, so a second call appends
    // after the first call's records.
    const CollisionResults& Results() const { return object.GetResults(); }
};

// A segment of the mover facing down (its front is its left normal), and a
// circle.
void DownFacingSegment(CollisionFrame& f) { f.AddLineSegment({10, 0}, {-10, 0}, 11, false); }
// Same segment with its ends swapped, so its front (left normal) faces up.
void UpFacingSegment(CollisionFrame& f) { f.AddLineSegment({-10, 0}, {10, 0}, 11, false); }
// A circle of radius 5 at the frame's origin with user id 21; the records report that id in
// `myCircleUserId`.
void Ball(CollisionFrame& f) { f.AddCircle({0, 0}, 5, 21, false); }

// A floor along y = 0 running from `left` to `right`; the caller owns it. Its slot 4 shows up in
// the record id as 3535 + 4, and its user id 900 shows up in `userId`.
StaticCollisionLineSegment* Floor(float left = -100, float right = 100) {
    auto* s = new StaticCollisionLineSegment();
    s->SetLineSegment(Math::LineSegment2D(left, 0, right, 0));  // front faces up
    s->SetSlot(4);
    s->SetUserId(900);
    return s;
}

// The layer passed to every sweep and packed into the record ids.
const std::uint8_t kLayer = 1;

// The segment falls from y = 5 to y = -5 and lands flat, so both of its ends touch the floor at
// the same fraction and share one record.
TEST(StaticSegmentSweepTest, FlatSegmentFallingOntoAFloorRecordsOnePair) {
    ResetGlobals();
    Mover m(DownFacingSegment, {0, 5}, {0, -5});
    // A travel of 10 gives 10 sub-steps of length 1.
    ASSERT_EQ(m.object.GetInterpolationSteps(), 10);
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    EXPECT_EQ(r.numberOfIntersectedPoints, 2);
    EXPECT_EQ(r.id, PackCollisionObjectId(3535 + 4, kLayer, 0));
    EXPECT_EQ(r.userId, 900u);
    EXPECT_NEAR(r.contactPosition.y, 0, kEps);
    // The first contact point is the segment's first end, (10, 0).
    EXPECT_NEAR(r.contactPoint[0].x, 10, kEps);
    EXPECT_NEAR(r.contactPoint[1].x, -10, kEps);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.normal[i], Vector2D(0, 1));
        EXPECT_EQ(r.myLineSegmentUserId[i], 11);
        // A segment contact carries no circle id; the circle slot holds `NoUserId`.
        EXPECT_EQ(r.myCircleUserId[i], static_cast<std::int32_t>(NoUserId));
    }
    // The segment ends at y = -5, which is 5 under the floor.
    EXPECT_NEAR(r.penetrationDistance, 5, kEps);
}

// A contact needs the mover's front leading towards the floor's front; each of these cases breaks
// one of those conditions.
TEST(StaticSegmentSweepTest, NoCrossingAwayFromTheFrontOrWithTheBackLeading) {
    struct Case {
        const char* what;
        void (*shape)(CollisionFrame&);
        Point2D from, to;
    };
    const Case cases[] = {
        {"moving away from the floor", DownFacingSegment, {0, 1}, {0, 11}},
        {"back leading onto the floor", UpFacingSegment, {0, 5}, {0, -5}},
        {"coming from below the floor", UpFacingSegment, {0, -5}, {0, 5}},
    };
    for (const Case& c : cases) {
        Mover m(c.shape, c.from, c.to);
        std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
        m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
        EXPECT_EQ(m.Results().currentLineSegmentsNumber, 0) << c.what;
    }
}

// The segment already lies on the floor and slides 5 in 5 sub-steps, so it never sinks below it.
TEST(StaticSegmentSweepTest, SlidingAlongTheFloor) {
    Mover m(DownFacingSegment, {0, 0}, {5, 0});
    ASSERT_EQ(m.object.GetInterpolationSteps(), 5);
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    EXPECT_EQ(r.numberOfIntersectedPoints, 2);
    EXPECT_NEAR(r.contactPosition.x, 1, kEps);  // end of sub-step 1
    // The segment's ends shifted by the contact's x of 1: 10 + 1 and -10 + 1.
    EXPECT_NEAR(r.contactPoint[0].x, 11, kEps);
    EXPECT_NEAR(r.contactPoint[1].x, -9, kEps);
    EXPECT_EQ(r.normal[0], Vector2D(0, 1));
    // Sliding on the floor's line leaves no depth.
    EXPECT_EQ(r.penetrationDistance, 0);
}

TEST(StaticSegmentSweepTest, StaticEndWithinTheThicknessBehindTheFront) {
    // The mover's down-facing segment lies 1 below a floor that ends at
    // x = 0; that end sits on the segment's back, within the thickness 3.
    Mover m(DownFacingSegment, {0, -1}, {2, -1}, 3);
    // Floor from x = -100 to 0, so its right end is at the origin.
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor(-100, 0));
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    ASSERT_EQ(r.numberOfIntersectedPoints, 2);
    EXPECT_NEAR(r.contactPoint[0].x, -10, kEps);  // the mover's end under the floor
    EXPECT_EQ(r.contactPoint[1], Point2D(0, 0));   // the floor's end itself
    EXPECT_EQ(r.normal[1], Vector2D(0, 1));        // -nm
    EXPECT_NEAR(r.contactPosition.x, 0, kEps);     // a start contact: fraction 0
    // The mover lies at y = -1, one unit under the floor's line.
    EXPECT_NEAR(r.penetrationDistance, 1, kEps);
}

TEST(StaticSegmentSweepTest, CircleFallingOntoAFloor) {
    // Lowest point 4.5 above the floor, falling 10 in 10 sub-steps: touches in
    // sub-step 5 at half of it, pose 0.45.
    Mover m(Ball, {0, 9.5f}, {0, -0.5f});
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    // Pose at fraction 0.45 of the fall: 9.5 - 0.45 * 10 = 5, the height at which the lowest point
    // reaches y = 0.
    EXPECT_NEAR(r.contactPosition.y, 5, kEps);
    EXPECT_NEAR(r.contactPoint[0].x, 0, kEps);
    EXPECT_NEAR(r.contactPoint[0].y, 0, kEps);
    EXPECT_EQ(r.normal[0], Vector2D(0, 1));
    EXPECT_EQ(r.myCircleUserId[0], 21);
    EXPECT_EQ(r.myLineSegmentUserId[0], static_cast<std::int32_t>(NoUserId));
    EXPECT_NEAR(r.penetrationDistance, 5.5f, kEps);  // the lowest point ends 5.5 under
    // Five sub-steps of 1 from 9.5 end at 4.5.
    EXPECT_NEAR(m.object.GetTestPosition().y, 4.5f, kEps);  // the sub-step where it stopped
}

TEST(StaticSegmentSweepTest, CircleMovingAwayMeetsOnlyTheStaticEnds) {
    // Away from the front, only the floor's ends are tried; they move away
    // from the circle too.
    for (Point2D to : {Point2D(0, 16), Point2D(-8, 16)}) {
        // Circle of radius 5 centred at (12, 6): it lies past the floor's end at x = 0 and rises
        // to y = 16.
        Mover up(Ball, {12, 6}, to);
        std::unique_ptr<StaticCollisionLineSegment> floor(Floor(-100, 0));
        up.object.SweepAgainstStaticLineSegment(*floor, kLayer);
        EXPECT_EQ(up.Results().currentLineSegmentsNumber, 0);
    }
}

TEST(StaticSegmentSweepTest, CircleFallingPastTheEndOfAFloor) {
    // The circle misses the floor's face and meets its end B = (0, 0) after
    // falling 6.
    Mover m(Ball, {3, 10}, {3, -10});
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor(-100, 0));
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    // The end is reached when the centre is 5 from (0, 0): with dx = 3, dy = 4, so the centre is
    // at y = 4 after falling 6 from 10.
    EXPECT_NEAR(r.contactPosition.y, 4, kEps);
    EXPECT_EQ(r.contactPoint[0], Point2D(0, 0));
    // The normal runs from the end to the centre: (3, 4) / 5 = (0.6, 0.8).
    EXPECT_NEAR(r.normal[0].x, 0.6f, kEps);
    EXPECT_NEAR(r.normal[0].y, 0.8f, kEps);
    EXPECT_EQ(r.myCircleUserId[0], 21);
}

TEST(StaticSegmentSweepTest, FeetSinkingIntoAFloorMakeAStartContactEveryFrame) {
    // Thickness 8 lets an overlap this deep count as a contact instead of being rejected.
    Mover m(Ball, {0, 4.2f}, {0, 4}, 8);  // lowest point 1 below the floor
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    // The test expects exactly one record in every frame, so records from the previous step must
    // not be counted again after the next `Move`.
    for (int frame = 0; frame < 5; ++frame) {
        m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
        ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1) << frame;
        const LNS_C& r = m.Results().lineSegments[0];
        EXPECT_EQ(r.numberOfIntersectedPoints, 1);
        EXPECT_EQ(r.normal[0], Vector2D(0, 1));
        // A contact found at the start of the step reports the step's old position, i.e. fraction
        // 0.
        EXPECT_EQ(r.contactPosition, m.object.GetOldPosition());  // fraction 0
        m.object.CommitPose();
        // Each frame targets 0.2 lower than the last: 3.8, 3.6, 3.4, 3.2 and then 3.0, so the ball
        // sinks a little deeper every time.
        m.Move({0, 4 - 0.2f * static_cast<float>(frame + 1)});
    }
}

// Both circles sit at the same height, so they reach the floor at the same fraction; their
// contacts merge into one record, in the order the circles were added.
TEST(StaticSegmentSweepTest, TwoShapesAtTheSameFractionShareOneRecord) {
    Mover m([](CollisionFrame& f) {
        f.AddCircle({-20, 0}, 5, 21, false);
        f.AddCircle({20, 0}, 5, 22, false);
    }, {0, 9.5f}, {0, -0.5f});
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    m.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    ASSERT_EQ(r.numberOfIntersectedPoints, 2);
    EXPECT_EQ(r.myCircleUserId[0], 21);
    EXPECT_EQ(r.myCircleUserId[1], 22);
    EXPECT_NEAR(r.contactPoint[1].x, 20, kEps);
}

// A static circle owned by the caller, with Z collision 3; its slot and Z are packed into the id
// of the records it produces.
std::unique_ptr<StaticCollisionCircle> Post(Point2D centre, float radius, int slot = 7) {
    auto s = std::make_unique<StaticCollisionCircle>();
    s->SetCircle(Math::Circle2D(centre, radius));
    s->SetSlot(slot);
    s->SetZCollision(3);
    return s;
}

// The ball's edge starts 2.25 from the post (12.25 - 5 - 5) and travels 4 in 4 sub-steps, so it
// touches during the third sub-step.
TEST(StaticCircleSweepTest, CircleFirstTouchingInSubStepThreeOfFour) {
    ResetGlobals();
    Mover m(Ball, {12.25f, 0}, {8.25f, 0});
    ASSERT_EQ(m.object.GetInterpolationSteps(), 4);
    auto post = Post({0, 0}, 5);
    // `ResetGlobals` above restarts the running id, so this first static object gets 1.
    EXPECT_EQ(post->GetId(), 1);  // the running id is not what records carry
    const std::uint8_t layer = 2;
    m.object.SweepAgainstStaticCircle(*post, layer);
    ASSERT_EQ(m.Results().currentCirclesNumber, 1);
    const CIR_C& r = m.Results().circles[0];
    // Expected layout: 542 for this slot in the low bits, Z 3 from bit 16 and layer 2 from bit 24.
    EXPECT_EQ(r.id, 542u | (3u << 16) | (2u << 24));
    // Fraction 2.25 / 4 = 0.5625 of the travel: x = 12.25 - 2.25 = 10, where the centres are 5 + 5
    // apart.
    EXPECT_NEAR(r.contactPosition.x, 12.25f - 4 * 0.5625f, kEps);
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    EXPECT_NEAR(r.contactPoint[0].x, 5, kEps);
    EXPECT_NEAR(r.normal[0].x, 1, kEps);
    EXPECT_EQ(r.myCircleUserId[0], 21);
}

TEST(StaticCircleSweepTest, OverlapDeeperThanTheThicknessIsNotAContact) {
    // Centres 8 apart with radii summing to 10 leave an overlap of 2, which is deeper than the
    // thickness 1 allows.
    Mover m(Ball, {8, 0}, {6, 0}, 1);  // 2 deep at the start, thickness 1
    auto post = Post({0, 0}, 5);
    m.object.SweepAgainstStaticCircle(*post, kLayer);
    EXPECT_EQ(m.Results().currentCirclesNumber, 0);
    Mover shallow(Ball, {9.5f, 0}, {7.5f, 0}, 1);  // 0.5 deep: a start contact
    shallow.object.SweepAgainstStaticCircle(*post, kLayer);
    ASSERT_EQ(shallow.Results().currentCirclesNumber, 1);
    // An overlap of 0.5 lies within the thickness, so the contact is taken at the start pose.
    EXPECT_EQ(shallow.Results().circles[0].contactPosition, Point2D(9.5f, 0));
}

TEST(StaticCircleSweepTest, SegmentMeetingACircleFaceOn) {
    Mover m(DownFacingSegment, {0, 10}, {0, 0});
    // The segment falls from y = 10 to 0 and meets the top of the circle at y = 2; it ends 2 below
    // that top, hence the penetration of 2.
    auto post = Post({0, -3}, 5);  // top at y = 2
    m.object.SweepAgainstStaticCircle(*post, kLayer);
    ASSERT_EQ(m.Results().currentCirclesNumber, 1);
    const CIR_C& r = m.Results().circles[0];
    EXPECT_NEAR(r.contactPosition.y, 2, kEps);
    EXPECT_NEAR(r.contactPoint[0].y, 2, kEps);
    EXPECT_NEAR(r.normal[0].y, 1, kEps);
    EXPECT_EQ(r.myLineSegmentUserId[0], 11);
    EXPECT_NEAR(r.penetrationDistance, 2, kEps);
}

TEST(StaticCircleSweepTest, ZeroTravelNeverReadsAnUnsetFoot) {
    // Turning about the circle's own centre: the centre does not travel.
    Mover turning(Ball, {9.5f, 0}, {9.5f, 0}, 1, 0, 30);
    // Only the orientation changes, yet the object counts as moving, so a sweep still runs.
    ASSERT_TRUE(turning.object.IsMoving());
    auto post = Post({0, 0}, 5);
    turning.object.SweepAgainstStaticCircle(*post, kLayer);
    // Centres 9.5 apart with radii summing to 10 give an overlap of 0.5, which lies within the
    // thickness 1.
    ASSERT_EQ(turning.Results().currentCirclesNumber, 1);
    const CIR_C& r = turning.Results().circles[0];
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    EXPECT_NEAR(r.normal[0].x, 1, kEps);
    EXPECT_NEAR(r.contactPoint[0].x, 5, kEps);
    // Apart and not travelling: nothing.
    Mover apart(Ball, {20, 0}, {20, 0}, 1, 0, 30);
    apart.object.SweepAgainstStaticCircle(*post, kLayer);
    EXPECT_EQ(apart.Results().currentCirclesNumber, 0);
    // A segment turning about a point on it with the circle at that point.
    Mover segment([](CollisionFrame& f) { f.AddLineSegment({-10, 0}, {10, 0}, 11, false); }, {0, 0}, {0, 0}, 1, 0,
                  10);
    auto centred = Post({0, 0}, 1);
    segment.object.SweepAgainstStaticCircle(*centred, kLayer);
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    segment.object.SweepAgainstStaticLineSegment(*floor, kLayer);
    // Nothing is required about how many records there are, only that no record is committed
    // without at least one point.
    for (int i = 0; i < segment.Results().currentCirclesNumber; ++i)
        EXPECT_GT(segment.Results().circles[static_cast<std::size_t>(i)].numberOfIntersectedPoints, 0);
}

// Resting tests read the current pose only; nothing is swept.
TEST(RestingTest, CircleCuttingAFloorTwice) {
    Mover m(Ball, {0, 3}, {0, 3});
    std::unique_ptr<StaticCollisionLineSegment> floor(Floor());
    m.object.TouchStaticLineSegment(*floor, kLayer);
    ASSERT_EQ(m.Results().currentLineSegmentsNumber, 1);
    const LNS_C& r = m.Results().lineSegments[0];
    ASSERT_EQ(r.numberOfIntersectedPoints, 2);
    // A circle of radius 5 centred at height 3 cuts y = 0 at x = ±sqrt(25 - 9) = ±4.
    EXPECT_NEAR(r.contactPoint[0].x, -4, kEps);
    EXPECT_NEAR(r.contactPoint[1].x, 4, kEps);
    EXPECT_EQ(r.normal[0], Vector2D(0, 1));
    EXPECT_EQ(r.normal[1], Vector2D(0, 1));
    EXPECT_EQ(r.myCircleUserId[1], 21);
    EXPECT_EQ(r.penetrationDistance, 0);
    // A resting contact reports the pose itself.
    EXPECT_EQ(r.contactPosition, Point2D(0, 3));

    // Clear of the floor: nothing is committed.
    Mover above(Ball, {0, 9}, {0, 9});
    above.object.TouchStaticLineSegment(*floor, kLayer);
    EXPECT_EQ(above.Results().currentLineSegmentsNumber, 0);
}

TEST(RestingTest, ShapesTouchingAStaticCircle) {
    Mover m([](CollisionFrame& f) {
        f.AddLineSegment({-10, 0}, {10, 0}, 11, false);
        f.AddCircle({0, 3}, 2, 21, false);
    }, {0, 0}, {0, 0});
    // Centres 3 apart along y and radii summing to 3 give a single tangent point at y = 5.
    auto post = Post({0, 6}, 1);  // touches the circle from outside, misses the segment
    m.object.TouchStaticCircle(*post, kLayer);
    ASSERT_EQ(m.Results().currentCirclesNumber, 1);
    const CIR_C& r = m.Results().circles[0];
    ASSERT_EQ(r.numberOfIntersectedPoints, 1);
    EXPECT_NEAR(r.contactPoint[0].y, 5, kEps);
    // The normal points from the post towards the mover's circle, i.e. down.
    EXPECT_NEAR(r.normal[0].y, -1, kEps);
    EXPECT_EQ(r.myCircleUserId[0], 21);
    // Radius 4 at the origin: the segment meets it at x = ±4, and the mover's circle (centre 3
    // away, radius 2) cuts it twice, giving 4 points in one record.
    auto crossing = Post({0, 0}, 4);  // the segment crosses it twice; the circle lies across it
    m.object.TouchStaticCircle(*crossing, kLayer);
    ASSERT_EQ(m.Results().currentCirclesNumber, 2);
    // Index 1, because this record follows the one committed by the first touch call.
    const CIR_C& both = m.Results().circles[1];
    EXPECT_EQ(both.numberOfIntersectedPoints, 4);
    EXPECT_EQ(both.normal[0], Vector2D(0, -1));  // the segment's right normal
    EXPECT_EQ(both.myLineSegmentUserId[1], 11);
}

}  // namespace

namespace {

// Fixed-pose tests between two resting objects: each meeting pair of shapes
// gives one sub-record to each object, the other's with the normals negated
// and the user ids exchanged.
TEST(FixedPoseTest, BothObjectsGetTheirSubRecords) {
    // Selects which of the four pairwise touch methods the case calls on A with B.
    enum Test { kSegments, kSegmentsCircles, kCirclesSegments, kCircles };
    struct Case {
        const char* what;
        Test test;
        std::function<void(CollisionFrame&)> a, b;
        Point2D aAt, bAt;
        std::int32_t points;
        Point2D first;
        Vector2D normal;  // in A's sub-record
    };
    // Helpers that return frame builders, so that each case names its shapes in one expression.
    auto segment = [](Point2D p, Point2D q, int id) {
        return [=](CollisionFrame& f) { f.AddLineSegment(p, q, id, false); };
    };
    auto circle = [](float r, int id) { return [=](CollisionFrame& f) { f.AddCircle({0, 0}, r, id, false); }; };
    // A's normal points from B towards A: B's left normal for a segment, and the direction from
    // B's centre for a circle. In the last case the circles are centred 2 apart with radius 1
    // each, so they meet at (1, 0) with normal (1, 0).
    const Case cases[] = {
        {"crossing segments", kSegments, segment({-10, 0}, {10, 0}, 11), segment({0, -10}, {0, 10}, 12), {0, 0},
         {0, 0}, 1, {0, 0}, {-1, 0}},
        {"segment through a circle", kSegmentsCircles, segment({-10, 0}, {10, 0}, 11), circle(5, 22), {0, 0},
         {0, 3}, 2, {-4, 0}, {0, -1}},
        {"circle lying across a segment", kCirclesSegments, circle(5, 21), segment({-10, 0}, {10, 0}, 12), {0, 3},
         {0, 0}, 2, {-4, 0}, {0, 1}},
        {"circles touching outside", kCircles, circle(1, 21), circle(1, 22), {2, 0}, {0, 0}, 1, {1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        Mover a(c.a, c.aAt, c.aAt);
        Mover b(c.b, c.bAt, c.bAt);
        // These flags pick which list of each dynamic-geometry record holds the sub-record: B's
        // shape type sets A's list, and A's shape type sets B's list.
        const bool aCircle = c.test == kCirclesSegments || c.test == kCircles;
        const bool bCircle = c.test == kSegmentsCircles || c.test == kCircles;
        bool met = false;
        switch (c.test) {
            case kSegments: met = a.object.TouchLineSegments(b.object, kLayer); break;
            case kSegmentsCircles: met = a.object.TouchLineSegmentsAgainstCircles(b.object, kLayer); break;
            case kCirclesSegments: met = a.object.TouchCirclesAgainstLineSegments(b.object, kLayer); break;
            case kCircles: met = a.object.TouchCircles(b.object, kLayer); break;
        }
        ASSERT_TRUE(met) << c.what;
        const DGEO_C& ra = a.Results().dynamicGeometries[0];
        const DGEO_C& rb = b.Results().dynamicGeometries[0];
        EXPECT_EQ(bCircle ? ra.currentCirclesNumber : ra.currentLineSegmentsNumber, 1) << c.what;
        EXPECT_EQ(aCircle ? rb.currentCirclesNumber : rb.currentLineSegmentsNumber, 1) << c.what;
        // The cast gives both branches of the conditional the common type `ShapeContact`.
        const ShapeContact& sa = bCircle ? static_cast<const ShapeContact&>(ra.circles[0]) : ra.lineSegments[0];
        const ShapeContact& sb = aCircle ? static_cast<const ShapeContact&>(rb.circles[0]) : rb.lineSegments[0];
        const std::int32_t aId = aCircle ? 21 : 11, bId = bCircle ? 22 : 12;
        for (const ShapeContact* s : {&sa, &sb}) {
            EXPECT_EQ(s->numberOfIntersectedPoints, c.points) << c.what;
            EXPECT_NEAR(s->contactPoint[0].x, c.first.x, kEps) << c.what;
            EXPECT_NEAR(s->contactPoint[0].y, c.first.y, kEps) << c.what;
            EXPECT_EQ(s->penetrationDistance, 0) << c.what;
        }
        EXPECT_NEAR(sa.normal[0].x, c.normal.x, kEps) << c.what;
        EXPECT_NEAR(sa.normal[0].y, c.normal.y, kEps) << c.what;
        EXPECT_NEAR(sb.normal[0].x, -c.normal.x, kEps) << c.what;
        EXPECT_NEAR(sb.normal[0].y, -c.normal.y, kEps) << c.what;
        // `userId` names the other object's shape, while the `my...UserId` arrays name the
        // object's own shape.
        EXPECT_EQ(sa.userId, static_cast<std::uint32_t>(bId)) << c.what;
        EXPECT_EQ(sb.userId, static_cast<std::uint32_t>(aId)) << c.what;
        EXPECT_EQ((aCircle ? sa.myCircleUserId : sa.myLineSegmentUserId)[0], aId) << c.what;
        EXPECT_EQ((bCircle ? sb.myCircleUserId : sb.myLineSegmentUserId)[0], bId) << c.what;
    }
    // Shapes apart: nothing written.
    Mover a(Ball, {0, 0}, {0, 0});
    Mover far(Ball, {50, 0}, {50, 0});
    EXPECT_FALSE(a.object.TouchCircles(far.object, kLayer));
    EXPECT_EQ(a.Results().dynamicGeometries[0].currentCirclesNumber, 0);
}

}  // namespace
