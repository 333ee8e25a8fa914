/*
 * Tests static collision shapes, collision frames and actors. It checks running ids, copying and z
 * for static shapes, and the byte forms of each type, including how a loaded static shape restores
 * the shared id counter. For frames it checks the flipped bounding rectangles and the flip
 * variants of their shapes. For actors it checks the round trip and that truncated or oversized
 * streams are refused without leaking.
 */
#include <gtest/gtest.h>

#include "CollisionTestSupport.h"
#include "Collision_Actor.h"
#include "Collision_Shapes.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::LineSegment2D;
using Math::Point2D;

TEST(StaticShapeTest, RunningIdsCopiesAndZ) {
    // After the reset, ids count from 1 in order of construction, copies included.
    ResetGlobals();
    auto* first = new StaticCollisionCircle();
    StaticCollisionCircle second;
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_EQ(second.GetId(), 2);
    first->SetCircle(Math::Circle2D({3, 4}, 5));
    first->SetUserId(77);
    first->SetZCollision(255);
    EXPECT_EQ(first->GetZ_Collision(), 255);  // statics keep 255

    auto* copy = new StaticCollisionCircle(*first);
    // The copy takes the next running id but keeps the user id and z of its source.
    EXPECT_EQ(copy->GetId(), 3);
    EXPECT_EQ(copy->GetUserId(), 77);
    EXPECT_EQ(copy->GetZ_Collision(), 255);
    EXPECT_NE(copy->GetCircle(), first->GetCircle());
    delete first;  // the copy owns its own circle (ASan would catch a shared one)
    EXPECT_EQ(*copy->GetCircle(), Math::Circle2D({3, 4}, 5));

    // Setting a circle copies the value into the held circle.
    Math::Circle2D outside({9, 9}, 2);
    Math::Circle2D* held = copy->GetCircle();
    copy->SetCircle(outside);
    EXPECT_EQ(copy->GetCircle(), held);
    EXPECT_EQ(*held, outside);
    delete copy;
}

TEST(StaticShapeTest, ByteFormsRestoreTheCounters) {
    ResetGlobals();
    StaticCollisionCircle circle;
    circle.SetCircle(Math::Circle2D({1, 2}, 3));
    circle.SetUserId(5);
    circle.SetZCollision(7);
    StaticCollisionLineSegment segment;
    segment.SetLineSegment(LineSegment2D(0, 0, 10, 0));
    const Bytes c = SaveBytes(circle);
    const Bytes s = SaveBytes(segment);
    EXPECT_EQ(c.size(), 30u);
    EXPECT_EQ(s.size(), 34u);
    // The first field is the type tag, which lets a load refuse the bytes of another shape type.
    EXPECT_EQ(GetI32(c, 0), kTypeStaticCircle);
    EXPECT_EQ(GetI32(c, 16), 2);  // the counter when saved

    // Loaded shapes are built through this tag constructor before their bytes are read.
    StaticCollisionCircle::ForLoading tag;
    StaticCollisionCircle loadedCircle(tag);
    StaticCircleIdCounter = 40;
    ASSERT_TRUE(LoadBytes(loadedCircle, c));
    // Loading restores the counter saved with the shape. The value 40 set just before is
    // overwritten by 2, and the shape's own id comes back as 1.
    EXPECT_EQ(StaticCircleIdCounter, 2);
    EXPECT_EQ(loadedCircle.GetId(), 1);
    EXPECT_EQ(SaveBytes(loadedCircle), c);

    StaticCollisionLineSegment loadedSegment{StaticCollisionLineSegment::ForLoading{}};
    ASSERT_TRUE(LoadBytes(loadedSegment, s));
    EXPECT_EQ(SaveBytes(loadedSegment), s);
    // A segment's bytes are not a circle.
    StaticCollisionCircle wrong(tag);
    EXPECT_FALSE(LoadBytes(wrong, s));
}

TEST(CollisionFrameTest, FlipTable) {
    CollisionFrame frame;
    frame.SetBoundingRectangle(KivRect(10, 2, 6, 0), true);
    // Worked: (10, 2, 6, 0) turned through both axes gives (0, -6, -2, -10), each pair (first,
    // fourth) and (second, third) swapped and negated. H changes only the middle pair and V only
    // the outer pair.
    EXPECT_EQ(frame.GetBoundingRectangle(kHVFlip), KivRect(0, -6, -2, -10));
    EXPECT_EQ(frame.GetBoundingRectangle(kHFlip), KivRect(10, -6, -2, 0));
    EXPECT_EQ(frame.GetBoundingRectangle(kVFlip), KivRect(0, 2, 6, -10));
    // A rectangle symmetric about both axes is left unchanged by the turn.
    frame.SetBoundingRectangle(KivRect(384, -640, 640, -384), true);
    EXPECT_EQ(frame.GetBoundingRectangle(kHVFlip), KivRect(384, -640, 640, -384));

    frame.AddLineSegment({1, 2}, {3, 4}, 9, true);
    // The same segment added with false stays the same under every variant.
    frame.AddLineSegment({1, 2}, {3, 4}, 9, false);
    frame.AddCircle({1, 2}, 5, 8, true);
    frame.AddHotSpot({1, 2}, true);
    struct Case {
        int variant;
        LineSegment2D segment;
        Point2D point;  // circle centre and hot spot
    };
    // A turn through both axes keeps the end points in order (the front stays
    // outward); single mirrors exchange them.
    const Case cases[] = {
        {kNoFlip, {1, 2, 3, 4}, {1, 2}},
        {kHVFlip, {-1, -2, -3, -4}, {-1, -2}},
        {kHFlip, {-3, 4, -1, 2}, {-1, 2}},
        {kVFlip, {3, -4, 1, -2}, {1, -2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame.lineSegments[0]->Variant(c.variant), c.segment) << c.variant;
        EXPECT_EQ(frame.lineSegments[1]->Variant(c.variant), LineSegment2D(1, 2, 3, 4)) << c.variant;
        EXPECT_EQ(frame.circles[0]->Variant(c.variant), Math::Circle2D(c.point, 5)) << c.variant;
        EXPECT_EQ(frame.hotSpots[0]->Variant(c.variant), c.point) << c.variant;
    }
    EXPECT_EQ(frame.lineSegments[0]->GetUserId(), 9);
    EXPECT_EQ(frame.circles[0]->GetUserId(), 8);
}

TEST(CollisionFrameTest, ByteForms) {
    CollisionFrame empty;
    const Bytes bytes = SaveBytes(empty);
    // Even an empty frame saves 76 bytes, the size each frame in the actor formula below starts
    // from.
    EXPECT_EQ(bytes.size(), 64u + 12);
    CollisionFrame loaded;
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    EXPECT_TRUE(loaded.lineSegments.empty() && loaded.circles.empty() && loaded.hotSpots.empty());

    DynamicCollisionHotSpot spot;
    spot.hotSpots[0] = {1, 2};
    spot.hotSpots[1] = {3, 4};
    spot.hotSpots[2] = {5, 6};
    spot.hotSpots[3] = {7, 8};
    const Bytes h = SaveBytes(spot);
    // Four points of two floats each.
    EXPECT_EQ(h.size(), 32u);
    DynamicCollisionHotSpot back;
    ASSERT_TRUE(LoadBytes(back, h));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.hotSpots[i], spot.hotSpots[i]);
    EXPECT_EQ(SaveBytes(DynamicCollisionCircle()).size(), 52u);
    EXPECT_EQ(SaveBytes(DynamicCollisionLineSegment()).size(), 68u);
}

TEST(CollisionActorTest, RoundTripAndCorruptStreams) {
    CollisionActor* actor = MakeActor();
    const Bytes bytes = SaveBytes(*actor);
    // 2 animations; frames of (2 seg, 1 circ, 1 hot), (1 seg), (3 circ).
    EXPECT_EQ(bytes.size(), 4u + 4 + (76 + 2 * 68 + 52 + 32) + (76 + 68) + 4 + (76 + 3 * 52));

    auto* loaded = new CollisionActor();
    ASSERT_TRUE(LoadBytes(*loaded, bytes));
    EXPECT_EQ(SaveBytes(*loaded), bytes);
    ASSERT_NE(loaded->GetFrame(1, 0), nullptr);
    EXPECT_EQ(loaded->GetFrame(1, 0)->circles.size(), 3u);
    // Out-of-range animation or frame indexes give null instead of failing.
    EXPECT_EQ(loaded->GetFrame(1, 1), nullptr);
    EXPECT_EQ(loaded->GetFrame(-1, 0), nullptr);
    DestroyCollisionActor(loaded);

    // Every truncation fails and leaves the actor empty (no leak under ASan).
    for (std::size_t n = 1; n < bytes.size(); n += 7) {
        CollisionActor partial;
        EXPECT_FALSE(LoadBytes(partial, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)))) << n;
        EXPECT_TRUE(partial.animations.empty());
    }
    // A count the stream cannot hold fails without a huge allocation.
    Bytes huge = bytes;
    // A huge animation count at the start of the stream.
    PutI32(huge, 0, 0x7FFFFFFF);
    CollisionActor refused;
    EXPECT_FALSE(LoadBytes(refused, huge));
    // Counts of 0 or less create nothing.
    Bytes none(4, 0);
    // A lone negative count reads as zero animations.
    PutI32(none, 0, -3);
    CollisionActor empty;
    EXPECT_TRUE(LoadBytes(empty, none));
    EXPECT_TRUE(empty.animations.empty());
    DestroyCollisionActor(actor);
}

}  // namespace
