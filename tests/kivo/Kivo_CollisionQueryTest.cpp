// Kivo::CollisionQuery over contact records built by hand: the queries on
// this object's own shapes and the tile-map entry filters.

#include "Kivo_CollisionQuery.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Collision2D::CollisionResults;

// A circle contact of `points` points whose own segment and circle ids are
// `mine`, touching the static shape `userId`.
void AddCircleContact(CollisionResults& results, std::int32_t points, std::array<std::int32_t, 4> mine,
                      std::uint32_t userId) {
    // The record that NextCircle hands out is filled in place and then committed, so each row's
    // query sees exactly one circle contact.
    Collision2D::CIR_C& record = results.NextCircle();
    record.numberOfIntersectedPoints = points;
    record.userId = userId;
    // Every slot of both id arrays gets the same ids, so one record answers both segment and
    // circle queries. Slots past the point count still hold ids, which lets a row show that the
    // count alone limits the search.
    for (int i = 0; i < 4; ++i) record.myLineSegmentUserId[i] = record.myCircleUserId[i] = mine[static_cast<std::size_t>(i)];
    results.CommitCircle();
}

TEST(CollisionQueryTest, OwnShapeQueriesCountOnlyThisStepsPoints) {
    // A default-built query has no results, so it answers false and zero.
    EXPECT_FALSE(Kivo::CollisionQuery().IsMyLineSegmentCollided(7));
    EXPECT_EQ(Kivo::CollisionQuery().GetNumberOfCollidedSprites(true), 0);

    const struct {
        const char* what;
        std::int32_t points;
        std::array<std::int32_t, 4> mine;
        std::uint32_t staticId;
        std::int32_t asked;
        // When this is not -1, the contact's userId must also equal it, as in the rows for static
        // shapes 11 and 12.
        std::int32_t other;  // -1: the one-argument form
        bool segment;
        bool expected;
    } rows[] = {
        {"second of two points", 2, {3, 7, 0, 0}, 11, 7, -1, true, true},
        {"past the point count", 1, {3, 7, 0, 0}, 11, 7, -1, true, false},
        {"with the static shape it touched", 2, {3, 7, 0, 0}, 11, 7, 11, true, true},
        {"with another static shape", 2, {3, 7, 0, 0}, 11, 7, 12, true, false},
        {"circle 4 touched circle 11 only", 1, {4, 0, 0, 0}, 11, 4, 12, false, false},
        {"circle 4 touched circle 11", 1, {4, 0, 0, 0}, 11, 4, 11, false, true},
        {"a count beyond four points reads four", 9, {1, 2, 3, 4}, 11, 4, -1, true, true},
    };
    // The last row stores a count of 9 and asks for id 4, which sits in the fourth and last slot.
    // The answer is true, so the count is read as at most four.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CollisionResults results;
        AddCircleContact(results, row.points, row.mine, row.staticId);
        const Kivo::CollisionQuery query(&results);
        EXPECT_EQ(query.GetNumberOfCollidedCircles(), 1);
        bool answer = false;
        // A segment row asks with IsMyLineSegmentCollided and a circle row with
        // IsMyCircleCollided. Both read the same record.
        if (row.segment)
            answer = row.other < 0 ? query.IsMyLineSegmentCollided(row.asked)
                                   : query.IsMyLineSegmentCollided(row.asked, row.other);
        else
            answer = row.other < 0 ? query.IsMyCircleCollided(row.asked) : query.IsMyCircleCollided(row.asked, row.other);
        EXPECT_EQ(answer, row.expected);
    }

    // A shape contact's sub-contacts count too, and only within their counts;
    // the other object's shape ids answer the sprite queries.
    CollisionResults results;
    Collision2D::DGEO_C& pair = results.NextDynamicGeometry();
    Collision2D::LNS_C& sub = pair.lineSegments[0];
    sub.numberOfIntersectedPoints = 1;
    sub.myLineSegmentUserId[0] = 5;
    sub.userId = 21;
    pair.CommitLineSegment();
    // This sub-contact lies past the committed count, so its id 6 and userId 22 must not answer,
    // as the checks below confirm.
    pair.lineSegments[1].numberOfIntersectedPoints = 1;  // a stale spare record
    pair.lineSegments[1].myLineSegmentUserId[0] = 6;
    pair.lineSegments[1].userId = 22;
    results.CommitDynamicGeometry();
    const Kivo::CollisionQuery query(&results);
    // True counts the shape contacts, here the one pair. False counts the bounding-rectangle
    // contacts, of which there are none.
    EXPECT_EQ(query.GetNumberOfCollidedSprites(true), 1);
    EXPECT_EQ(query.GetNumberOfCollidedSprites(false), 0);
    EXPECT_TRUE(query.IsMyLineSegmentCollided(5));
    EXPECT_TRUE(query.IsMyLineSegmentCollided(5, 21));
    EXPECT_FALSE(query.IsMyLineSegmentCollided(6));
    EXPECT_TRUE(query.IsCollidedWithSpriteLineSegment(21));
    EXPECT_FALSE(query.IsCollidedWithSpriteLineSegment(22));
    // The only sub-contact is a segment, so asking for a sprite circle with id 21 finds nothing.
    EXPECT_FALSE(query.IsCollidedWithSpriteCircle(21));
    // Index 1 is past the single pair and -1 is before it, so both give nullptr.
    EXPECT_EQ(query.GetCollidedSprite(1), nullptr);
    EXPECT_EQ(query.GetCollidedSprite(-1), nullptr);
}

TEST(CollisionQueryTest, TileMapEntryFilters) {
    CollisionResults results;
    Collision2D::TMAP_C& map = results.NextTileMap();
    // The three entries get indices 0, 1 and 2, in the order they are added. Entries 0 and 2 share
    // the tile id 7 and the next-to-last two arguments.
    map.AddStaticEntry(7, 1, 2, 3, 0);
    map.AddStaticEntry(8, 1, 3, 4, 1);
    map.AddStaticEntry(7, 2, 2, 3, 1);
    results.CommitTileMap();
    const Kivo::CollisionQuery query(&results);
    using Filter = Kivo::CollisionQuery::TileEntryFilter;
    // In the "any entry" filter, 255 and the -1 and 0 fields match every entry. A row narrows the
    // result by setting one or more of them.
    const struct {
        const char* what;
        Filter filter;
        std::int32_t start;
        std::vector<std::uint8_t> expected;
    } rows[] = {
        {"any entry", {255, -1, -1, -1, 0}, 0, {0, 1, 2}},
        {"any entry from index 2", {255, -1, -1, -1, 0}, 2, {2}},
        {"start past the count", {255, -1, -1, -1, 0}, 3, {}},
        {"by tile id", {7, -1, -1, -1, 0}, 0, {0, 2}},
        {"by hot spot and cell", {255, 1, 1, -1, 0}, 0, {1}},
        {"by cell y and side", {255, -1, -1, 2, 3}, 0, {0, 2}},
        {"nothing matches", {9, -1, -1, -1, 0}, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The 0 picks the first tile-map contact. Start skips lower indices, so 2 leaves {2} and
        // 3, past the three entries, leaves nothing.
        EXPECT_EQ(query.GetTileMapStaticEntries(row.filter, 0, row.start), row.expected);
    }
    // Only static entries were added, so the new-entry list is empty. Tile map 1 does not exist,
    // and a query without results answers empty.
    EXPECT_TRUE(query.GetTileMapNewEntries({}, 0, 0).empty());
    EXPECT_TRUE(query.GetTileMapStaticEntries({}, 1, 0).empty());
    EXPECT_TRUE(Kivo::CollisionQuery().GetTileMapStaticEntries({}, 0, 0).empty());
}

}  // namespace
