/*
 * Tests CollisionResults and its nested record lists. It covers the fresh sizes, the growth by
 * five that keeps a spare slot at the count, and what Reset clears and keeps. It also covers the
 * saved byte sizes and the save/load round trip. Loading must refuse corrupt or truncated streams
 * and leave the target buffer as it was.
 */
#include <gtest/gtest.h>

#include "CollisionTestSupport.h"
#include "Collision_Results.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;

TEST(CollisionResultsTest, FreshBuffer) {
    CollisionResults r;
    // Each record list starts with 5 slots, and the tile-map list and its entry lists with 20.
    EXPECT_EQ(r.boundingRectangles.size(), 5u);
    EXPECT_EQ(r.dynamicGeometries.size(), 5u);
    EXPECT_EQ(r.circles.size(), 5u);
    EXPECT_EQ(r.lineSegments.size(), 5u);
    ASSERT_EQ(r.tileMaps.size(), 20u);
    EXPECT_EQ(r.tileMaps[0].newEntries.size(), 20u);
    EXPECT_EQ(r.tileMaps[0].staticEntries.size(), 20u);
    EXPECT_EQ(r.dynamicGeometries[0].lineSegments.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        // Every user-id slot starts as NoUserId, even in slots never used.
        EXPECT_EQ(r.circles[0].myCircleUserId[i], static_cast<std::int32_t>(NoUserId));
        EXPECT_EQ(r.lineSegments[4].myLineSegmentUserId[i], static_cast<std::int32_t>(NoUserId));
    }
    EXPECT_FALSE(r.HasAnyContact());
}

TEST(CollisionResultsTest, CommitsGrowByFive) {
    CollisionResults r;
    // The fifth commit brings the count up to the buffer, so the list grows by 5 to 10. That keeps
    // a free slot for the next record.
    for (int i = 0; i < 5; ++i) r.CommitCircle();
    EXPECT_EQ(r.currentCirclesNumber, 5);
    EXPECT_EQ(r.buffer_Circles, 10);
    EXPECT_EQ(r.circles.size(), 10u);
    for (int i = 0; i < 20; ++i) r.CommitTileMap();
    EXPECT_EQ(r.buffer_TileMaps, 25);
    EXPECT_EQ(r.tileMaps.size(), 25u);

    TMAP_C t;
    // The first argument is the id and the last the hot-spot index, as the checks on entry 19
    // show.
    for (int i = 0; i < 19; ++i) t.AddStaticEntry(1, i, 0, 0, 0);
    t.AddStaticEntry(9, 5, 6, 7, 8);
    EXPECT_EQ(t.currentStaticIdsNumber, 20u);
    EXPECT_EQ(t.buffer_StaticIds, 25u);
    EXPECT_EQ(t.staticEntries.size(), 25u);
    EXPECT_EQ(t.staticEntries[19].id, 9);
    EXPECT_EQ(t.staticEntries[19].hotSpotIndex, 8);

    DGEO_C d;
    for (int i = 0; i < 5; ++i) d.CommitLineSegment();
    EXPECT_EQ(d.buffer_LineSegments, 10);
    EXPECT_EQ(d.lineSegments.size(), 10u);
}

TEST(CollisionResultsTest, ResetClearsOnlyTheListedFields) {
    CollisionResults r;
    // Fields set on a committed circle record, to see which ones Reset clears.
    CIR_C& c = r.NextCircle();
    c.id = 42;
    c.contactPoint[0] = {1, 2};
    c.normal[0] = {0, 1};
    c.numberOfIntersectedPoints = 2;
    c.myCircleUserId[3] = 5;
    c.myLineSegmentUserId[1] = 6;
    r.CommitCircle();
    DGEO_C& d = r.NextDynamicGeometry();
    d.lineSegments[0].myCircleUserId[0] = 3;
    d.lineSegments[0].myCircleUserId[1] = 4;
    d.CommitLineSegment();
    r.CommitDynamicGeometry();
    r.NextTileMap().AddStaticEntry(1, 2, 3, 4, 5);
    r.CommitTileMap();
    r.NextBoundingRectangle().id = 9;
    r.CommitBoundingRectangle();
    EXPECT_TRUE(r.HasAnyContact());

    r.Reset();
    EXPECT_FALSE(r.HasAnyContact());
    EXPECT_EQ(r.circles[0].id, 42u);
    EXPECT_EQ(r.circles[0].contactPoint[0], Math::Point2D(1, 2));
    EXPECT_EQ(r.circles[0].normal[0], Math::Vector2D(0, 1));
    EXPECT_EQ(r.circles[0].numberOfIntersectedPoints, 0);
    EXPECT_EQ(r.circles[0].myCircleUserId[3], static_cast<std::int32_t>(NoUserId));
    EXPECT_EQ(r.circles[0].myLineSegmentUserId[1], static_cast<std::int32_t>(NoUserId));
    EXPECT_EQ(r.dynamicGeometries[0].currentLineSegmentsNumber, 0);
    EXPECT_EQ(r.dynamicGeometries[0].lineSegments[0].myCircleUserId[0], static_cast<std::int32_t>(NoUserId));
    // In dynamic-geometry sub-records Reset restores only slot 0 of myCircleUserId.
    EXPECT_EQ(r.dynamicGeometries[0].lineSegments[0].myCircleUserId[1], 4);  // only the first slot
    EXPECT_EQ(r.tileMaps[0].currentStaticIdsNumber, 0u);
    // The entry itself stays; only the count went back to 0.
    EXPECT_EQ(r.tileMaps[0].staticEntries[0].cellX, 2);
    EXPECT_EQ(r.boundingRectangles[0].id, 9u);
}

TEST(CollisionResultsTest, RecordByteSizes) {
    EXPECT_EQ(SaveBytes(BRECT_C()).size(), 32u);
    EXPECT_EQ(SaveBytes(CIR_C()).size(), 124u);
    EXPECT_EQ(SaveBytes(LNS_C()).size(), 124u);
    EXPECT_EQ(SaveBytes(TMAP_DATA()).size(), 37u);
    EXPECT_EQ(SaveBytes(TMAP_DATA_BASE()).size(), 17u);
    EXPECT_EQ(SaveBytes(CollisionResults()).size(), 48u);
    DGEO_C d;
    d.CommitLineSegment();
    d.CommitCircle();
    d.CommitCircle();
    // Only committed records are saved, at 124 bytes each, after a 40-byte head. The spare
    // capacity adds nothing.
    EXPECT_EQ(SaveBytes(d).size(), 40u + 124 * 3);
    TMAP_C t;
    t.AddNewEntry(TMAP_DATA());
    t.AddStaticEntry(1, 0, 0, 0, 0);
    t.AddStaticEntry(1, 0, 0, 0, 0);
    EXPECT_EQ(SaveBytes(t).size(), 40u + 37 + 17 * 2);
}

CollisionResults Populated() {
    CollisionResults r;
    // Seven line-segment commits pass the first growth point, so the buffer reaches 10.
    for (int i = 0; i < 7; ++i) {
        LNS_C& l = r.NextLineSegment();
        l.id = 3535 + i;
        l.contactPoint[1] = {float(i), 2};
        l.numberOfIntersectedPoints = 2;
        l.userId = 100u + i;
        r.CommitLineSegment();
    }
    BRECT_C& b = r.NextBoundingRectangle();
    b.id = 9536;
    b.rectangleIntersection = KivRect(4, 1, 3, 2);
    r.CommitBoundingRectangle();
    DGEO_C& d = r.NextDynamicGeometry();
    d.id = 9537;
    d.CommitLineSegment();
    d.CommitCircle();
    r.CommitDynamicGeometry();
    TMAP_C& t = r.NextTileMap();
    TMAP_DATA e;
    e.cellX = 3;
    e.normal = {0, 1};
    t.AddNewEntry(e);
    t.AddStaticEntry(4, 5, 6, 7, 8);
    r.CommitTileMap();
    return r;
}

TEST(CollisionResultsTest, SaveLoadRoundTrip) {
    const CollisionResults r = Populated();
    const Bytes bytes = SaveBytes(r);
    CollisionResults loaded;
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.currentLineSegmentsNumber, 7);
    EXPECT_EQ(loaded.buffer_LineSegments, 10);
    EXPECT_EQ(loaded.lineSegments[6].userId, 106u);
    // The owner pointer is not read back; a loaded rectangle gets null.
    EXPECT_EQ(loaded.boundingRectangles[0].otherOwner, nullptr);
    EXPECT_EQ(loaded.tileMaps[0].newEntries[0].cellX, 3);
    // A loaded list holds the records read and the spare one at the count (a
    // save's spare capacity costs nothing until a step reaches it); sub-lists
    // keep their construction defaults.
    EXPECT_EQ(loaded.lineSegments.size(), 8u);
    EXPECT_EQ(loaded.dynamicGeometries[0].lineSegments.size(), 5u);
    EXPECT_EQ(loaded.tileMaps[0].newEntries.size(), 20u);
    // Commits past the loaded records stay inside the list (ASan) and grow the
    // buffer as they would have before the save.
    for (int i = 0; i < 6; ++i) {
        loaded.NextLineSegment().userId = static_cast<std::uint32_t>(200 + i);
        loaded.CommitLineSegment();
    }
    EXPECT_EQ(loaded.currentLineSegmentsNumber, 13);
    // At count 10 the saved buffer is reached and it grows to 15, the same as in the saved object.
    EXPECT_EQ(loaded.buffer_LineSegments, 15);
    EXPECT_EQ(loaded.lineSegments[12].userId, 205u);
}

TEST(CollisionResultsTest, LoadedTileMapRecordKeepsItsFullStaticBuffer) {
    // A record whose static list grew to 25 and holds no current entry.
    TMAP_C grown;
    for (int i = 0; i < 20; ++i) grown.AddStaticEntry(1, i, 0, 0, 0);
    // Count 0 and buffer 25, so the saved record holds no entries but remembers the grown buffer.
    grown.currentStaticIdsNumber = 0;
    ASSERT_EQ(grown.buffer_StaticIds, 25u);
    TMAP_C loaded;
    ASSERT_TRUE(LoadBytes(loaded, SaveBytes(grown)));
    // The loader must size the static list from the saved buffer, not from the saved count of 0.
    // Otherwise these adds would run past the list before growth is due.
    for (int i = 0; i < 25; ++i) loaded.AddStaticEntry(2, i, 1, 0, 0);  // stays inside the list (ASan)
    EXPECT_EQ(loaded.currentStaticIdsNumber, 25u);
    EXPECT_EQ(loaded.staticEntries[24].cellX, 24);
}

TEST(CollisionResultsTest, CorruptStreamsAreRefusedAndLeaveTheBufferAlone) {
    const Bytes good = SaveBytes(Populated());
    // Offsets: BRECT list head at 0 (buffer, count).
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // Each case overwrites one 32-bit field of a valid stream. A count must stay below its buffer
    // so the spare slot exists, and a growth step of 0 could never grow.
    const Case cases[] = {
        {"count equal to the buffer", 4, 5},
        {"negative count", 4, -1},
        {"zero buffer", 0, 0},
        {"huge buffer", 0, 0x7FFFFFFF},
        {"growth step 0", good.size() - 8, 0},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        PutI32(bad, c.at, c.value);
        CollisionResults r;
        // Prior content that a refused load must leave in place.
        r.NextCircle().id = 77;
        r.CommitCircle();
        EXPECT_FALSE(LoadBytes(r, bad)) << c.what;
        EXPECT_EQ(r.currentCirclesNumber, 1) << c.what;
        EXPECT_EQ(r.circles[0].id, 77u) << c.what;
    }
    // Prefixes at every 11th length, starting from the empty stream, must all be refused.
    for (std::size_t n = 0; n < good.size(); n += 11) {
        CollisionResults r;
        EXPECT_FALSE(LoadBytes(r, Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << n;
    }
}

}  // namespace
