/*
 * Tests contact between two dynamic objects: the swept pair tests, with both objects moving or
 * only one, and the touch tests for shapes at rest. Each Body builds an actor with one animation
 * of one frame, gives it a start and an end pose and calls PrepareStep. A test then calls one
 * sweep or touch method on A with B and reads the records written into both objects'
 * dynamic-geometry records. SubStepValues carries the best fractions across consecutive sweep
 * calls and clears the found flags between them, as the dispatch does. The checks cover contact
 * points, normals (mirrored in the other record), penetration and the two user ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;
using Math::Vector2D;

// Tolerance for every float comparison in this file.
constexpr float kEps = 1e-3f;

// A frame shape: a segment from a to b, or a circle about a with radius r.
struct Shape {
    // Picks which fields count: a and r for a circle, a and b for a segment.
    bool circle;
    Point2D a, b;
    float r;
    // Passed to the frame as the shape's user id. It comes back as userId in the other object's
    // record and as the own-id slot in this object's record.
    std::int32_t id;
};
// r stays 0 and is never read for a segment.
Shape Segment(Point2D a, Point2D b, std::int32_t id) { return {false, a, b, 0, id}; }
Shape Circle(Point2D c, float r, std::int32_t id) { return {true, c, {}, r, id}; }

// An object with one frame of `shapes`, moved from `from` to `to` (turning
// from `fromAngle` to `toAngle`) and prepared for the step.
struct Body {
    // Released by the destructor through DestroyCollisionActor. The animation and frame built in
    // the constructor are handed to this actor and are not deleted separately.
    CollisionActor* actor = new CollisionActor();
    DynamicObject object;

    Body(std::initializer_list<Shape> shapes, Point2D from, Point2D to, float fromAngle = 0, float toAngle = 0,
         float thickness = 0) {
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        // One fixed rectangle for every frame, whatever shapes it holds.
        frame->SetBoundingRectangle(KivRect(30, -30, 30, -30), true);
        for (const Shape& s : shapes) {
            // The final false in both adds keeps the shape the same under every flip variant, as
            // CollisionFrameTest shows for that flag.
            if (s.circle)
                frame->AddCircle(s.a, s.r, s.id, false);
            else
                frame->AddLineSegment(s.a, s.b, s.id, false);
        }
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
        object.SetCollisionActor(actor, 0, 0);
        object.SetCollisionThickness(thickness);
        object.SetPosition(from);
        object.SetOrientation(fromAngle);
        // The pose set before ResetMotion is the motion's start and the pose set after it is its
        // end. The tests' from/to and angle arguments rely on this order.
        object.ResetMotion();
        object.SetPosition(to);
        object.SetOrientation(toAngle);
        object.PrepareStep();
    }
    ~Body() { DestroyCollisionActor(actor); }
    // Every pair test writes into this record, the one the results are about to fill. Reading it
    // again after later calls shows what those calls added or cleared.
    DGEO_C& Geometry() { return object.GetResults().NextDynamicGeometry(); }
    // A record lands in the list named by the kind of shape that was hit, not by the owner's
    // shape. A segment hit by a circle therefore appears in the circle owner's lineSegments list.
    std::int32_t Count(bool circles) {
        return circles ? Geometry().currentCirclesNumber : Geometry().currentLineSegmentsNumber;
    }
    const ShapeContact& Record(bool circles, std::int32_t i) {
        const auto at = static_cast<std::size_t>(i);
        // The cast gives both branches of the conditional one type. Both element types are read
        // only through their common ShapeContact part.
        return circles ? static_cast<const ShapeContact&>(Geometry().circles[at]) : Geometry().lineSegments[at];
    }
};

void ExpectPoint(const Point2D& got, const Point2D& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}
void ExpectVector(const Vector2D& got, const Vector2D& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}

// The user id of the record owner's own shape, from the array its kind names.
std::int32_t OwnId(const ShapeContact& r, bool ownCircle) {
    // Slot 0 holds the owner's id; the array is chosen by the owner's own shape kind.
    return ownCircle ? r.myCircleUserId[0] : r.myLineSegmentUserId[0];
}

// The running values the dispatch keeps for one sub-step.
struct SubStepValues {
    // 2 is above any fraction in [0, 1], so the first contact found always beats it.
    float bestA = 2, bestB = 2;
    bool foundA = false, foundB = false;
    // The dispatch clears the found flags before every call.
    void NextCall() { foundA = foundB = false; }
};

TEST(PairSweepTest, CircleMeetsAStillHeldCircleAndTheOtherGetsTheMirror) {
    ResetGlobals();
    // A travels 10 along x and meets B when its centre reaches x = 3, two radii from B's centre at
    // 5. That is fraction 3 / 10 = 0.3, with the touching point at (4, 0).
    Body a({Circle({0, 0}, 1, 21)}, {0, 0}, {10, 0});
    Body b({Circle({0, 0}, 1, 31)}, {5, 0}, {5, 5});  // B moves away: held at (5, 0)
    SubStepValues v;
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_TRUE(v.foundA);
    EXPECT_NEAR(v.bestA, 0.3f, kEps);
    ASSERT_EQ(a.Count(true), 1);
    EXPECT_EQ(a.Count(false), 0);
    const ShapeContact& ra = a.Record(true, 0);
    EXPECT_EQ(ra.numberOfIntersectedPoints, 1);
    ExpectPoint(ra.contactPoint[0], {4, 0}, "A's point");
    // A's normal points from B toward A, here -x because A is on B's left. B's record carries the
    // opposite vector.
    ExpectVector(ra.normal[0], {-1, 0}, "A's normal");
    // The shapes only touch at the found fraction, so no depth is reported.
    EXPECT_EQ(ra.penetrationDistance, 0);
    EXPECT_EQ(ra.userId, 31u);
    EXPECT_EQ(ra.myCircleUserId[0], 21);

    // B never moved toward A: it takes the contact as its own, at fraction 1.
    EXPECT_TRUE(v.foundB);
    EXPECT_EQ(v.bestB, 1.0f);
    ASSERT_EQ(b.Count(true), 1);
    EXPECT_EQ(b.Count(false), 0);
    const ShapeContact& rb = b.Record(true, 0);
    EXPECT_EQ(rb.numberOfIntersectedPoints, 1);
    ExpectPoint(rb.contactPoint[0], {4, 0}, "B's point");
    ExpectVector(rb.normal[0], {1, 0}, "B's normal");
    EXPECT_EQ(rb.userId, 21u);
    EXPECT_EQ(rb.myCircleUserId[0], 31);
}

TEST(PairSweepTest, OtherThatApproachedGetsTheCopyWithoutItsFoundFlag) {
    // B's first circle moves toward A's end position but passes aside; its
    // second circle is where A runs into it.
    Body a({Circle({0, 0}, 1, 21)}, {0, 0}, {10, 0});
    // B travels toward -y, so its first circle, 20 above, sweeps toward A's end position at (10,
    // 0) without reaching it. The only contact is A's circle with B's second circle.
    Body b({Circle({0, 20}, 1, 32), Circle({0, 0}, 1, 31)}, {5, 0}, {5, -3});
    SubStepValues v;
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_TRUE(v.foundA);
    // B moved toward A, so the contact is not credited as B's own fraction. bestB keeps its start
    // value 2, yet B still receives the mirrored record.
    EXPECT_FALSE(v.foundB);
    EXPECT_EQ(v.bestB, 2.0f);
    ASSERT_EQ(b.Count(true), 1);
    const ShapeContact& rb = b.Record(true, 0);
    ExpectVector(rb.normal[0], {1, 0}, "B's normal");
    EXPECT_EQ(rb.userId, 21u);
    EXPECT_EQ(rb.myCircleUserId[0], 31);
}

TEST(PairSweepTest, EqualFractionsGiveTwoSubRecords) {
    // Both pairs are 10 apart in y and close in the same way, so both meet at 0.3 and neither
    // replaces the other.
    Body a({Circle({0, 0}, 1, 21), Circle({0, 10}, 1, 22)}, {0, 0}, {10, 0});
    Body b({Circle({0, 0}, 1, 31), Circle({0, 10}, 1, 32)}, {5, 0}, {5, 5});
    SubStepValues v;
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    ASSERT_EQ(a.Count(true), 2);
    ExpectPoint(a.Record(true, 0).contactPoint[0], {4, 0}, "first");
    ExpectPoint(a.Record(true, 1).contactPoint[0], {4, 10}, "second");
    EXPECT_EQ(a.Record(true, 1).userId, 32u);
    EXPECT_EQ(a.Record(true, 1).myCircleUserId[0], 22);
    // B gets the latest of them.
    ASSERT_EQ(b.Count(true), 1);
    ExpectPoint(b.Record(true, 0).contactPoint[0], {4, 10}, "B's copy");
    EXPECT_EQ(b.Record(true, 0).myCircleUserId[0], 32);
}

TEST(PairSweepTest, EarlierFractionOfALaterTestEmptiesBothSubLists) {
    // A's segment faces B's segment (5 ahead, crossed at 0.5); A's circle
    // meets B's circle sooner (0.2).
    Body a({Segment({0, 5}, {0, -5}, 11), Circle({0, 20}, 1, 21)}, {0, 0}, {10, 0});
    // B stands still. A's segment reaches x = 5 after 5 of its 10 units (0.5). A's circle edge
    // starts at x = 1 and B's circle edge is at x = 3, so they meet after 2 units (0.2).
    Body b({Segment({5, -10}, {5, 10}, 41), Circle({4, 20}, 1, 51)}, {0, 0}, {0, 0});
    SubStepValues v;
    a.object.SweepLineSegmentsBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_NEAR(v.bestA, 0.5f, kEps);
    ASSERT_EQ(a.Count(false), 1);
    // A's whole segment lies along B's longer one at contact, so both end points count.
    EXPECT_EQ(a.Record(false, 0).numberOfIntersectedPoints, 2);
    EXPECT_EQ(a.Record(false, 0).myLineSegmentUserId[0], 11);

    // bestA stays at 0.5, so the circle call must beat it and the segment sub-record it wrote is
    // dropped.
    v.NextCall();
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_NEAR(v.bestA, 0.2f, kEps);
    EXPECT_EQ(a.Count(false), 0);
    ASSERT_EQ(a.Count(true), 1);
    ExpectPoint(a.Record(true, 0).contactPoint[0], {3, 20}, "circle contact");
}

TEST(PairSweepTest, HeldSegmentFacingAwayLetsTheOtherFindItInItsPhase) {
    // A's segment faces -x and moves +x (its back leading); B's circle comes
    // onto its front from -x.
    Body a({Segment({0, -5}, {0, 5}, 11)}, {0, 0}, {1, 0});
    // B's circle centre runs from x = -5 to x = 1, that is 6 units. At 5/6 the centre is at 0 and
    // its leading edge at x = 1, the point checked below.
    Body b({Circle({0, 0}, 1, 51)}, {-5, 0}, {1, 0});
    SubStepValues v;
    a.object.SweepLineSegmentsAgainstCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_TRUE(v.foundB);
    EXPECT_NEAR(v.bestB, 5.0f / 6.0f, kEps);
    ASSERT_EQ(b.Count(false), 1);
    const ShapeContact& rb = b.Record(false, 0);
    ExpectPoint(rb.contactPoint[0], {1, 0}, "B's point");
    ExpectVector(rb.normal[0], {-1, 0}, "B's normal");
    EXPECT_EQ(rb.userId, 11u);
    EXPECT_EQ(rb.myCircleUserId[0], 51);
    // A never moved toward B: the copy is A's own contact at fraction 1.
    EXPECT_TRUE(v.foundA);
    EXPECT_EQ(v.bestA, 1.0f);
    ASSERT_EQ(a.Count(true), 1);
    const ShapeContact& ra = a.Record(true, 0);
    ExpectVector(ra.normal[0], {1, 0}, "A's normal");
    EXPECT_EQ(ra.userId, 51u);
    EXPECT_EQ(ra.myLineSegmentUserId[0], 11);
}

// Fills every sub-record of the current dynamic-geometry record, spare ones
// included, as an earlier step would have left them.
void SeedStale(Body& body) {
    // A point far outside every shape in these tests. Any counted point equal to it was never
    // rewritten.
    const Point2D stale(-777, -777);
    // Generic so the one lambda fills both the segment list and the circle list. Every element is
    // filled, including those past the current counts.
    auto seed = [&](auto& list) {
        for (auto& r : list) {
            r.numberOfIntersectedPoints = 1;
            for (auto& p : r.contactPoint) p = stale;
        }
    };
    seed(body.Geometry().lineSegments);
    seed(body.Geometry().circles);
}

// Checks only counted sub-records and their counted points. Spare ones may keep the seed, but a
// counted one must have been rewritten in full.
void ExpectNoStaleCounted(Body& body, const char* who) {
    for (bool circles : {false, true}) {
        for (std::int32_t i = 0; i < body.Count(circles); ++i) {
            const ShapeContact& r = body.Record(circles, i);
            for (std::int32_t k = 0; k < r.numberOfIntersectedPoints; ++k)
                EXPECT_NE(r.contactPoint[k].x, -777.0f) << who << (circles ? " circles " : " segments ") << i;
        }
    }
}

TEST(PairSweepTest, SpareSubRecordsOfAnEarlierStepAreNeverCounted) {
    // A's circle meets B's at 0.3; A's segment meets B's circle later (0.9).
    Body a({Circle({0, 0}, 1, 21), Segment({-5, 5}, {-5, -5}, 11)}, {0, 0}, {10, 0});
    Body b({Circle({0, 0}, 1, 31)}, {5, 0}, {5, 5});
    SeedStale(a);
    SeedStale(b);
    SubStepValues v;
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    ASSERT_EQ(a.Count(true), 1);
    ASSERT_EQ(b.Count(true), 1);

    // Found later than the best fraction: nothing is written, nothing counted.
    v.NextCall();
    a.object.SweepLineSegmentsAgainstCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    // A later contact is still reported as found, but the best fraction stays at 0.3 and no record
    // changes.
    EXPECT_TRUE(v.foundA);
    EXPECT_EQ(a.Count(true), 1);
    EXPECT_EQ(b.Count(false), 0);
    ExpectNoStaleCounted(a, "A after a later contact");
    ExpectNoStaleCounted(b, "B after a later contact");

    // Found again at exactly the best fraction: the new sub-record takes the
    // spare at the count.
    v.NextCall();
    // The same pair again meets at exactly 0.3. It is appended to A's list and to B's list at
    // index 1, the seeded spare, which must be overwritten.
    a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
    EXPECT_EQ(a.Count(true), 2);
    EXPECT_EQ(b.Count(true), 2);
    ExpectNoStaleCounted(a, "A after an equal contact");
    ExpectNoStaleCounted(b, "B after an equal contact");
}

TEST(PairSweepTest, CircleTurningAboutItsOwnCentre) {
    // A's circle sits at its pivot and only turns: it does not travel.
    struct Case {
        const char* what;
        bool bothMoving;
        Point2D at;
        bool contact;
    };
    const Case cases[] = {
        {"both moving, overlapping by 0.5", true, {9.5f, 0}, true},
        {"one moving, overlapping by 0.5", false, {9.5f, 0}, true},
        {"both moving, apart", true, {20, 0}, false},
        {"one moving, apart", false, {20, 0}, false},
    };
    for (const Case& c : cases) {
        // Start and end are both c.at and only the angle changes (0 to 30), with thickness 1.
        Body a({Circle({0, 0}, 5, 21)}, c.at, c.at, 0, 30, 1);
        // Turning alone is enough for the object to count as moving and take the moving path.
        ASSERT_TRUE(a.object.IsMoving()) << c.what;
        // Both radii are 5, so centres 9.5 apart overlap by 0.5 and centres 20 apart stay 10
        // apart. Moving B straight down does not change either outcome.
        Body b({Circle({0, 0}, 5, 31)}, {0, 0}, c.bothMoving ? Point2D(0, -5) : Point2D(0, 0));
        SubStepValues v;
        if (c.bothMoving)
            a.object.SweepCirclesBothMoving(b.object, 1, v.bestA, v.bestB, 1, v.foundA, v.foundB);
        else
            v.foundA = a.object.SweepCirclesOneMoving(b.object, 1, v.bestA);
        EXPECT_EQ(v.foundA, c.contact) << c.what;
        ASSERT_EQ(a.Count(true), c.contact ? 1 : 0) << c.what;
        ASSERT_EQ(b.Count(true), c.contact ? 1 : 0) << c.what;
        if (!c.contact) continue;
        // The shapes already overlap at the start, so the fraction is 0.
        EXPECT_EQ(v.bestA, 0.0f) << c.what;
        // The point checked in both cases is B's edge at x = 5, not A's edge at 4.5.
        ExpectPoint(a.Record(true, 0).contactPoint[0], {5, 0}, c.what);
        ExpectVector(a.Record(true, 0).normal[0], {1, 0}, c.what);
        ExpectVector(b.Record(true, 0).normal[0], {-1, 0}, c.what);
    }
}

TEST(PairSweepTest, OneMoverMeetsAStillObjectInTheSubStepOfFirstContact) {
    // A moves 10 to +x in 10 sub-steps; B stands still 3.5 ahead.
    struct Case {
        const char* what;
        Shape mine, theirs;
        std::int32_t subStep;
        std::int32_t points;
        Point2D p[2];
        // In every case A's normal points from B's shape back toward A.
        Vector2D normal;  // in A's record
        // The distance A still travels after contact, up to its end position.
        float penetration;
    };
    const Shape aSegment = Segment({0, 5}, {0, -5}, 11);  // front faces +x
    const Shape aCircle = Circle({0, 0}, 1, 21);
    const Shape bSegment = Segment({3.5f, -10}, {3.5f, 10}, 41);  // front faces -x
    const Shape bCircle = Circle({3.5f, 0}, 1, 51);
    // Worked for circle against circle: A's edge starts at x = 1 and B's edge is at 2.5, so
    // contact comes after 1.5 units. That falls in sub-step 2 (travel 1 to 2), halfway through it,
    // with 10 - 1.5 = 8.5 left.
    const Case cases[] = {
        {"segment against segment", aSegment, bSegment, 4, 2, {{3.5f, 5}, {3.5f, -5}}, {-1, 0}, 6.5f},
        {"segment against circle", aSegment, bCircle, 3, 1, {{2.5f, 0}}, {-1, 0}, 7.5f},
        {"circle against segment", aCircle, bSegment, 3, 1, {{3.5f, 0}}, {-1, 0}, 7.5f},
        {"circle against circle", aCircle, bCircle, 2, 1, {{2.5f, 0}}, {-1, 0}, 8.5f},
    };
    for (const Case& c : cases) {
        Body a({c.mine}, {0, 0}, {10, 0});
        Body b({c.theirs}, {0, 0}, {0, 0});
        // 10 sub-steps of 1 unit each for a travel of 10.
        ASSERT_EQ(a.object.GetInterpolationSteps(), 10) << c.what;
        std::int32_t hit = 0;
        float best = 2;
        for (std::int32_t step = 1; step <= a.object.GetInterpolationSteps() && hit == 0; ++step) {
            // The best fraction is relative to one sub-step, so it starts fresh at 2 for each one.
            best = 2;
            bool found = a.object.SweepLineSegmentsOneMoving(b.object, step, best);
            // The call stays on the left of || so it runs even after an earlier call found a
            // contact.
            found = a.object.SweepLineSegmentsAgainstCirclesOneMoving(b.object, step, best) || found;
            found = a.object.SweepCirclesAgainstLineSegmentsOneMoving(b.object, step, best) || found;
            found = a.object.SweepCirclesOneMoving(b.object, step, best) || found;
            if (found) hit = step;
        }
        EXPECT_EQ(hit, c.subStep) << c.what;
        // In every case the contact lies halfway into its sub-step.
        EXPECT_NEAR(best, 0.5f, kEps) << c.what;
        const bool aList = c.theirs.circle, bList = c.mine.circle;
        ASSERT_EQ(a.Count(aList), 1) << c.what;
        ASSERT_EQ(a.Count(!aList), 0) << c.what;
        ASSERT_EQ(b.Count(bList), 1) << c.what;
        ASSERT_EQ(b.Count(!bList), 0) << c.what;
        const ShapeContact& ra = a.Record(aList, 0);
        const ShapeContact& rb = b.Record(bList, 0);
        ASSERT_EQ(ra.numberOfIntersectedPoints, c.points) << c.what;
        ASSERT_EQ(rb.numberOfIntersectedPoints, c.points) << c.what;
        for (std::int32_t k = 0; k < c.points; ++k) {
            ExpectPoint(ra.contactPoint[k], c.p[k], c.what);
            ExpectPoint(rb.contactPoint[k], c.p[k], c.what);
            ExpectVector(ra.normal[k], c.normal, c.what);
            ExpectVector(rb.normal[k], -c.normal, c.what);
        }
        EXPECT_NEAR(ra.penetrationDistance, c.penetration, kEps) << c.what;
        EXPECT_NEAR(rb.penetrationDistance, c.penetration, kEps) << c.what;
        EXPECT_EQ(ra.userId, static_cast<std::uint32_t>(c.theirs.id)) << c.what;
        EXPECT_EQ(OwnId(ra, c.mine.circle), c.mine.id) << c.what;
        EXPECT_EQ(rb.userId, static_cast<std::uint32_t>(c.mine.id)) << c.what;
        EXPECT_EQ(OwnId(rb, c.theirs.circle), c.theirs.id) << c.what;
    }
}

TEST(PairRestingTest, ShapesAtRestThatMeet) {
    using Touch = bool (DynamicObject::*)(DynamicObject&, const std::uint8_t&);
    const std::uint8_t layer = 0;
    struct Case {
        const char* what;
        Touch test;
        Shape mine, theirs;
        // This count also decides whether the touch test must return true.
        std::int32_t points;  // 0: they do not meet
        Point2D p[2];
        Vector2D normal;  // in A's record
    };
    // Worked for the circle cut by the segment: centre (0, 3), radius 5. It meets y = 0 where x
    // squared = 25 - 9, so x = ±4.
    const Case cases[] = {
        {"segments crossing", &DynamicObject::TouchLineSegments, Segment({-10, 0}, {10, 0}, 11),
         Segment({0, -5}, {0, 5}, 41), 1, {{0, 0}}, {-1, 0}},
        {"segment cutting a circle twice", &DynamicObject::TouchLineSegmentsAgainstCircles,
         Segment({-10, 0}, {10, 0}, 11), Circle({0, 3}, 5, 51), 2, {{-4, 0}, {4, 0}}, {0, -1}},
        {"circle lying on a segment", &DynamicObject::TouchCirclesAgainstLineSegments, Circle({0, 3}, 5, 21),
         Segment({-10, 0}, {10, 0}, 41), 2, {{-4, 0}, {4, 0}}, {0, 1}},
        {"circles touching from outside", &DynamicObject::TouchCircles, Circle({0, 0}, 1, 21),
         Circle({3, 0}, 2, 51), 1, {{1, 0}}, {-1, 0}},
        {"circles apart", &DynamicObject::TouchCircles, Circle({0, 0}, 1, 21), Circle({4, 0}, 2, 51), 0, {}, {}},
    };
    for (const Case& c : cases) {
        Body a({c.mine}, {0, 0}, {0, 0});
        Body b({c.theirs}, {0, 0}, {0, 0});
        EXPECT_EQ((a.object.*c.test)(b.object, layer), c.points > 0) << c.what;
        const bool aList = c.theirs.circle, bList = c.mine.circle;
        ASSERT_EQ(a.Count(aList), c.points > 0 ? 1 : 0) << c.what;
        ASSERT_EQ(b.Count(bList), c.points > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(a.Count(!aList), 0) << c.what;
        EXPECT_EQ(b.Count(!bList), 0) << c.what;
        if (c.points == 0) continue;
        const ShapeContact& ra = a.Record(aList, 0);
        const ShapeContact& rb = b.Record(bList, 0);
        ASSERT_EQ(ra.numberOfIntersectedPoints, c.points) << c.what;
        ASSERT_EQ(rb.numberOfIntersectedPoints, c.points) << c.what;
        for (std::int32_t k = 0; k < c.points; ++k) {
            // The classification decides the order of two points.
            const Point2D& got = ra.contactPoint[k];
            // A detects the swapped order by x alone, which tells the two expected points apart. B
            // must hold the same points in the same order as A.
            const bool swapped = c.points == 2 && std::abs(got.x - c.p[k].x) > kEps;
            ExpectPoint(got, c.p[swapped ? 1 - k : k], c.what);
            ExpectPoint(rb.contactPoint[k], got, c.what);
            ExpectVector(ra.normal[k], c.normal, c.what);
            ExpectVector(rb.normal[k], -c.normal, c.what);
        }
        // Shapes at rest report no depth, even when they cross.
        EXPECT_EQ(ra.penetrationDistance, 0) << c.what;
        EXPECT_EQ(rb.penetrationDistance, 0) << c.what;
        EXPECT_EQ(ra.userId, static_cast<std::uint32_t>(c.theirs.id)) << c.what;
        EXPECT_EQ(OwnId(ra, c.mine.circle), c.mine.id) << c.what;
        EXPECT_EQ(rb.userId, static_cast<std::uint32_t>(c.mine.id)) << c.what;
        EXPECT_EQ(OwnId(rb, c.theirs.circle), c.theirs.id) << c.what;
    }
}

}  // namespace
