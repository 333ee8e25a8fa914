/*
 * Unit tests for the 32-bit collision identifier, KivRect geometry and CollisionGrid. They check
 * how a 16-bit kind-and-index value splits into type bands and how layer and Z are packed above
 * it. They also cover rectangle overlap, intersection and union, the bounding box of a placed and
 * rotated rectangle, and grid cell lookup with clamping. The last tests cover cell id-list growth
 * and the grid's byte layout on save and load. Each test builds its own grid, so nothing is shared
 * between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CollisionTestSupport.h"
#include "Collision_Common.h"
#include "Collision_Grid.h"
#include "Collision_KivRect.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;

// Each row gives the first and last value of a band; the index is the value minus the band's
// start, e.g. 3534 - 535 = 2999 and 65535 - 9535 = 56000, while values below 535 give kTypeNone
// with index 0.
TEST(CollisionIdTest, BandEdgesNameTheRightKindAndIndex) {
    struct Case {
        std::uint32_t value;
        std::int32_t type;
        std::int32_t index;
    };
    const Case cases[] = {
        {0, kTypeNone, 0},           {534, kTypeNone, 0},
        {535, kTypeStaticCircle, 0}, {3534, kTypeStaticCircle, 2999},
        {3535, kTypeStaticLineSegment, 0}, {6534, kTypeStaticLineSegment, 2999},
        {6535, kTypeReserved4, 0},   {7534, kTypeReserved4, 999},
        {7535, kTypeReserved5, 0},   {8534, kTypeReserved5, 999},
        {8535, kTypeTileMap, 0},     {9534, kTypeTileMap, 999},
        {9535, kTypeDynamic, 0},     {65535, kTypeDynamic, 56000},
    };
    for (const Case& c : cases) {
        const IdKind k = ClassifyKindAndIndex(c.value);
        EXPECT_EQ(k.type, c.type) << c.value;
        EXPECT_EQ(k.index, c.index) << c.value;
    }
}

TEST(CollisionIdTest, PackAndUnpackRoundTrip) {
    // The expected value shows the layout: low 16 bits kind-and-index, bits 16-23 Z (third
    // argument, 3), bits 24 and up layer (second argument, 2); kDynamicBase must equal 9535 for
    // this to hold.
    const CollisionObjectId id = PackCollisionObjectId(kDynamicBase + 7, 2, 3);
    EXPECT_EQ(id, (9535u + 7) | (3u << 16) | (2u << 24));
    const UnpackedId u = UnpackCollisionObjectId(id);
    EXPECT_EQ(u.kindAndIndex, 9535u + 7);
    EXPECT_EQ(u.layer, 2);
    EXPECT_EQ(u.z, 3);
    const IdKind k = ClassifyKindAndIndex(u.kindAndIndex);
    EXPECT_EQ(k.type, kTypeDynamic);
    EXPECT_EQ(k.index, 7);
    // The index part never spills into the Z bits.
    EXPECT_EQ(PackCollisionObjectId(0x1FFFF, 0, 0), 0xFFFFu);
}

// KivRect is built as (top, left, right, bottom) with y growing upward; in the first row the boxes
// share only the point (10, 10), so out gets the larger left and bottom and the smaller top and
// right, all 10.
TEST(KivRectTest, OverlapAndIntersectionCases) {
    struct Case {
        KivRect a, b;
        bool overlap, intersect;
        KivRect out;
    };
    const Case cases[] = {
        // Corners touch: overlap, no intersection, out still written.
        {{10, 0, 10, 0}, {20, 10, 20, 10}, true, false, {10, 10, 10, 10}},
        // Width 0.5 truncates to nothing; width 1 intersects.
        {{10, 0, 10, 0}, {10, 9.5f, 20, 0}, true, false, {10, 9.5f, 10, 0}},
        {{10, 0, 10, 0}, {10, 9, 20, 0}, true, true, {10, 9, 10, 0}},
        // Apart.
        {{10, 0, 10, 0}, {30, 11, 20, 20}, false, false, {10, 11, 10, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectanglesOverlap(c.a, c.b), c.overlap);
        // Pre-filling with -1 proves IntersectRectangles writes every field even when it returns
        // false, as in the last row where out becomes the inverted box (10, 11, 10, 20).
        KivRect out(-1, -1, -1, -1);
        EXPECT_EQ(IntersectRectangles(c.a, c.b, out), c.intersect);
        EXPECT_EQ(out, c.out);
    }
    KivRect u;
    // The union takes the larger top and right and the smaller left and bottom: (20, 0, 20, 0).
    UniteRectangles({10, 0, 10, 0}, {20, 10, 20, 10}, u);
    EXPECT_EQ(u, KivRect(20, 0, 20, 0));
}

TEST(KivRectTest, BoundingRectangleOfAPlacedTurnedRectangle) {
    // A 4 wide, 2 high box turned 90 degrees about the placement point (100, 50) becomes 2 wide
    // and 4 high: left 99, right 101, top 52, bottom 48.
    const KivRect local(1, -2, 2, -1);
    KivRect out;
    ComputeBoundingRectangle(local, out, 100, 50, 90);
    EXPECT_NEAR(out.top, 52, 1e-4);
    EXPECT_NEAR(out.left, 99, 1e-4);
    EXPECT_NEAR(out.right, 101, 1e-4);
    EXPECT_NEAR(out.bottom, 48, 1e-4);
    // 0 and 360 exactly take the unrotated path (bit-exact); 720 rotates.
    for (float angle : {0.0f, 360.0f}) {
        ComputeBoundingRectangle(local, out, 100, 50, angle);
        EXPECT_EQ(out, KivRect(51, 98, 102, 49)) << angle;
    }
    // 720 degrees goes through the rotation, whose rounding shows on a large
    // rectangle.
    const KivRect large(1000, -2000, 2000, -1000);
    ComputeBoundingRectangle(large, out, 0, 0, 720);
    EXPECT_NE(out, large);
    // Only the left edge is checked closely; the rounding stays within 0.1 of -2000.
    EXPECT_NEAR(out.left, -2000, 0.1);
}

TEST(CollisionGridTest, CellsAndPointClamping) {
    CollisionGrid grid;
    // Build takes rows before columns; each count is extent / cell size + 1, so 500 / 50 + 1 = 11
    // rows and 1000 / 50 + 1 = 21 columns.
    ASSERT_TRUE(grid.Build({0, 0}, 1000, 500, 500 / 50 + 1, 1000 / 50 + 1, 50));
    EXPECT_EQ(grid.GetColumns(), 21);
    EXPECT_EQ(grid.GetRows(), 11);
    std::int32_t c = -1, r = -1;
    // x = -5 clamps to column 0 and y = 2000 to the last row, 10.
    grid.PointToCell(-5, 2000, c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 10);
    // 75 / 50 = 1.5 truncates to column 1; 49.9 stays in row 0.
    grid.PointToCell(75, 49.9f, c, r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 0);
    // A NaN x lands in column 0 and a huge y in the last row rather than outside the grid.
    grid.PointToCell(NAN, 1e30f, c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 10);
    // Edges of cell (1, 2), clockwise.
    const GridCell& cell = grid.Cell(1, 2);
    // Cell(column, row): column 1 spans x 50..100 and row 2 spans y 100..150, so the top edge lies
    // at y = 150.
    EXPECT_EQ(cell.topEdge, Math::LineSegment2D(50, 150, 100, 150));
    EXPECT_EQ(cell.leftEdge, Math::LineSegment2D(50, 100, 50, 150));
    EXPECT_EQ(cell.rightEdge, Math::LineSegment2D(100, 150, 100, 100));
    EXPECT_EQ(cell.bottomEdge, Math::LineSegment2D(100, 100, 50, 100));
    // Refused builds leave the grid as it was.
    EXPECT_FALSE(grid.Build({0, 0}, 10, 10, 0, 3, 50));
    // A 2048 by 2048 grid is refused just like zero rows, and the check below shows the 21-column
    // grid survived both.
    EXPECT_FALSE(grid.Build({0, 0}, 10, 10, 1 << 11, 1 << 11, 50));
    EXPECT_EQ(grid.GetColumns(), 21);
}

TEST(CollisionGridTest, IdListsGrowByTenAndStaticIdsAreFiledOnce) {
    CollisionGrid grid;
    ASSERT_TRUE(grid.Build({0, 0}, 640, 480, 4, 6, 100));
    // Eleven ids overflow the first list of 10, so capacity grows by ten to 20; clearing resets
    // count but keeps that storage.
    for (int i = 1; i <= 11; ++i) grid.AddDynamicObject(2, 1, i);
    EXPECT_EQ(grid.Cell(2, 1).dynamicObjects.count, 11);
    EXPECT_EQ(grid.Cell(2, 1).dynamicObjects.capacity, 20);
    grid.ClearDynamicObjects(2, 1);
    EXPECT_EQ(grid.Cell(2, 1).dynamicObjects.count, 0);
    EXPECT_EQ(grid.Cell(2, 1).dynamicObjects.capacity, 20);

    grid.AddStaticCircle(1, 1, 4);
    // The second add of the same static id is dropped, so the cell lists it once.
    grid.AddStaticCircle(1, 1, 4);
    EXPECT_EQ(grid.Cell(1, 1).staticCircles.count, 1);
    // Out-of-range cells are clamped into the grid.
    grid.AddStaticLineSegment(99, -3, 7);
    EXPECT_EQ(grid.Cell(5, 0).staticLineSegments.count, 1);
    EXPECT_EQ(grid.Cell(1, 1).staticCircles.capacity, 10);
}

TEST(CollisionGridTest, SaveLengthAndRoundTrip) {
    CollisionGrid grid;
    ASSERT_TRUE(grid.Build({-10, 5}, 640, 480, 4, 6, 100));
    grid.AddStaticCircle(0, 0, 1);
    grid.AddStaticCircle(0, 0, 2);
    grid.AddStaticLineSegment(3, 2, 1);
    grid.AddDynamicObject(5, 3, 1);
    // 6 by 4 cells give 24 cells of 88 bytes each; four ids are filed (two circles, one segment,
    // one dynamic object).
    const Bytes bytes = SaveBytes(grid);
    // 28 + per cell 88 + 4 per id.
    EXPECT_EQ(bytes.size(), 28u + 24 * 88 + 4 * 4);

    CollisionGrid loaded;
    Core::MemoryFile in(bytes);
    // Loaded lists get the same initial capacity of 10 as lists filled by adding.
    ASSERT_TRUE(loaded.Load(in, 2, 3, 2));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.Cell(0, 0).staticCircles.count, 2);
    EXPECT_EQ(loaded.Cell(0, 0).staticCircles.capacity, 10);

    // An id beyond what the layer holds is refused.
    Core::MemoryFile tight(bytes);
    // Lowering the middle limit from 3 to 2 refuses the load, since the grid holds static circle
    // id 2.
    EXPECT_FALSE(loaded.Load(tight, 2, 2, 2));
}

}  // namespace
