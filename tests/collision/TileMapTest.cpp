/*
 * Tests Collision2D::TileMap end to end. They cover parsing the text map format (header counts,
 * per-tile animation frames, solid cells), refusing malformed input while leaving the map
 * unchanged, and reading only regular files. They also check frame timing, neighbour-cell queries,
 * and the binary save/load round trip with a deep clone. The fixture calls ResetGlobals before and
 * after every test so no test sees another's global state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_TileMap.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;

// A 40 x 20 map of 32-unit cells, which the test expects to be 1280 x 640 wide and high. Tile 0
// has two frames (0.5 s, 0.25 s, ids 3 and 4) and tile 1 has one (id 9). The three solid cells are
// written as (column,row,tile index).
const std::string kFixture =
    "C: 40\n"
    "R: 20\n"
    "Dim: 32\n"
    "NumOfTiles: 2\n"
    "\n"
    "Tile 0\n"
    "Fcnt:2\n"
    "Durations: 0.5 0.25\n"
    "ImagesIndex: 1 2\n"
    "IDs:3 4\n"
    "\n"
    "Tile 1\n"
    "Fcnt:1\n"
    "Durations: 1.0\n"
    "ImagesIndex: 7\n"
    "IDs:9\n"
    "\n"
    "SolidCells: 3\n"
    "(0,0,0)\n"
    "(1,0,1)\n"
    "(39,19,0)\n";

// Only the first match is replaced; if the pattern is absent the text comes back unchanged, and
// that case would then parse and fail its EXPECT_FALSE.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The length is passed explicitly, so the parser gets no terminating null to rely on.
bool Parse(TileMap& map, const std::string& text) { return map.ParseInformation(text.data(), text.size()); }

class TileMapTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
};

TEST_F(TileMapTest, FixtureParses) {
    TileMap map;
    ASSERT_TRUE(Parse(map, kFixture));
    EXPECT_EQ(map.NumberOfColumns(), 40);
    EXPECT_EQ(map.NumberOfRows(), 20);
    EXPECT_EQ(map.Dimension(), 32);
    EXPECT_EQ(map.Width(), 1280);
    EXPECT_EQ(map.Height(), 640);
    ASSERT_EQ(map.NumberOfTiles(), 2);
    const Tile& t0 = *map.GetTile(0);
    EXPECT_EQ(t0.frameCount, 2);
    EXPECT_EQ(t0.ids[0], 3);
    EXPECT_EQ(t0.ids[1], 4);
    EXPECT_FLOAT_EQ(t0.durations[1], 0.25f);
    EXPECT_EQ(t0.images[1], 2);
    EXPECT_TRUE(t0.isActivated);
    EXPECT_EQ(map.GetTile(1)->ids[0], 9);
    int solid = 0;
    for (int c = 0; c < 40; ++c)
        for (int r = 0; r < 20; ++r) solid += map.IsCellUsed(c, r) ? 1 : 0;
    EXPECT_EQ(solid, 3);
    // Cell (1,0) uses tile 1, whose only id is 9.
    EXPECT_EQ(map.GetCell(1, 0)->GetCurrentTileId(), 9);
    EXPECT_EQ(map.GetCell(39, 19)->myTileIndex, 0);
    // A cell with no solid entry reports 255 as its tile id.
    EXPECT_EQ(map.GetCell(5, 5)->GetCurrentTileId(), 255);
    // Columns run 0..39, so column 40 is one past the map and yields null.
    EXPECT_EQ(map.GetCell(40, 0), nullptr);

    // CRLF line ends read the same.
    std::string crlf;
    // Inserts a '\r' before every '\n', turning each line end into CRLF.
    for (char c : kFixture) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    TileMap other;
    ASSERT_TRUE(Parse(other, crlf));
    EXPECT_EQ(SaveBytes(other).size(), SaveBytes(map).size());
    // Cell (39,19) uses tile 0, which is still on frame 0, id 3.
    EXPECT_EQ(other.GetCell(39, 19)->GetCurrentTileId(), 3);
}

TEST_F(TileMapTest, BadFilesAreRejectedAndTheMapStaysAsItWas) {
    const std::pair<const char*, std::string> cases[] = {
        {"negative column count", Replace(kFixture, "C: 40", "C: -40")},
        {"negative tile count", Replace(kFixture, "NumOfTiles: 2", "NumOfTiles: -2")},
        {"negative solid-cell count", Replace(kFixture, "SolidCells: 3", "SolidCells: -3")},
        {"zero frames", Replace(kFixture, "Fcnt:1", "Fcnt:0")},
        {"cell outside the map", Replace(kFixture, "(39,19,0)", "(40,19,0)")},
        {"negative row", Replace(kFixture, "(1,0,1)", "(1,-1,1)")},
        {"tile index not below the count", Replace(kFixture, "(1,0,1)", "(1,0,2)")},
        {"13-character number field", Replace(kFixture, "R: 20", "R: 0000000000020")},
        {"13-character token", Replace(kFixture, "Durations: 1.0", "Durations: 1.00000000000")},
        {"missing token", Replace(kFixture, "IDs:3 4", "IDs:3")},
        {"extra token", Replace(kFixture, "ImagesIndex: 7", "ImagesIndex: 7 8")},
        {"not a number", Replace(kFixture, "Dim: 32", "Dim: 3x")},
        {"infinite duration", Replace(kFixture, "0.5 0.25", "inf 0.25")},
        {"id above a byte", Replace(kFixture, "IDs:9", "IDs:256")},
        {"huge map", Replace(Replace(kFixture, "C: 40", "C: 100000"), "R: 20", "R: 100000")},
        {"tile count beyond the file", Replace(kFixture, "NumOfTiles: 2", "NumOfTiles: 99999")},
        {"truncated", kFixture.substr(0, kFixture.size() / 2)},
        {"empty", ""},
        {"trailing text", kFixture + "(2,2,0)\n"},
    };
    TileMap map;
    // A 2 x 1 map with no tiles and one solid cell whose tile index is -1. The parser accepts it
    // as a used cell with no tile, which the checks after the loop confirm (id 255).
    const char small[] = "C: 2\nR: 1\nDim: 10\nNumOfTiles: 0\n\nSolidCells: 1\n(1,0,-1)";
    // sizeof counts the array's terminating null, so one is subtracted.
    ASSERT_TRUE(map.ParseInformation(small, sizeof(small) - 1));
    const Bytes before = SaveBytes(map);
    for (const auto& [what, text] : cases) {
        EXPECT_FALSE(Parse(map, text)) << what;
        EXPECT_EQ(SaveBytes(map), before) << what;
    }
    EXPECT_TRUE(map.IsCellUsed(1, 0));
    EXPECT_EQ(map.GetCell(1, 0)->GetCurrentTileId(), 255);
}

TEST_F(TileMapTest, ReadInformationRefusesWhatIsNotARegularFile) {
    char pattern[] = "/tmp/cogsley_tilemap_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/map.txt";
    std::ofstream(file, std::ios::binary) << kFixture;
    const std::string fifo = dir + "/fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    TileMap map;
    EXPECT_FALSE(map.ReadInformation(dir + "/missing.txt"));
    EXPECT_FALSE(map.ReadInformation(dir));   // a folder
    EXPECT_FALSE(map.ReadInformation(fifo));  // returns at once, no writer needed
    // The failed reads left the map empty.
    EXPECT_EQ(map.NumberOfColumns(), 0);
    EXPECT_TRUE(map.ReadInformation(file));
    EXPECT_EQ(map.NumberOfColumns(), 40);
    std::filesystem::remove_all(dir);
}

TEST_F(TileMapTest, TileAnimation) {
    TileMap map;
    ASSERT_TRUE(Parse(map, kFixture));
    map.SetPosition({100, 50});
    map.SetBoundingRectangle(KivRect(640, 0, 1280, 0));
    const int expected[] = {0, 0, 1, 1, 0};
    for (int frame : expected) {
        map.UpdateTiles(0.2f);
        EXPECT_EQ(map.GetTile(0)->currentFrame, frame);
        EXPECT_EQ(map.GetTile(1)->currentFrame, 0);  // one frame never changes
    }
    // The first and last components are shifted by the position's 50, the middle two by its 100:
    // 640+50=690, 0+100=100, 1280+100=1380, 0+50=50.
    EXPECT_EQ(map.GetCurrentBoundingRectangle(), KivRect(690, 100, 1380, 50));
    // A deactivated tile stays on its frame even after a 5 s update.
    map.GetTile(0)->isActivated = false;
    map.UpdateTiles(5);
    EXPECT_EQ(map.GetTile(0)->currentFrame, 0);
}

TEST_F(TileMapTest, NeighbourQueries) {
    TileMap map;
    // A 3 x 3 map of 10-unit cells with all cells solid except the centre, each using tile 0 whose
    // id is 7.
    const char text[] = "C: 3\nR: 3\nDim: 10\nNumOfTiles: 1\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 5\nIDs:7\n\n"
                        "SolidCells: 8\n(0,0,0)\n(1,0,0)\n(2,0,0)\n(0,1,0)\n(2,1,0)\n(0,2,0)\n(1,2,0)\n(2,2,0)\n";
    ASSERT_TRUE(map.ParseInformation(text, sizeof(text) - 1));
    map.SetPosition({100, 100});
    const Point2D centre(115, 115);  // cell (1, 1), the only empty one
    for (int direction = 1; direction <= 8; ++direction)
        EXPECT_EQ(map.GetCollidedCellId(centre, direction), 7) << direction;
    // Directions outside 1..8 give 255 rather than a neighbour.
    for (int direction : {0, 9, -1}) EXPECT_EQ(map.GetCollidedCellId(centre, direction), 255) << direction;
    EXPECT_EQ(map.GetCollidedCellId({125, 125}, 5), 255);  // outside the map
    EXPECT_EQ(map.GetCollidedCellId({115, 125}, 2), 255);  // the empty centre cell

    // The bounding-rectangle query walks a side of the object's rectangle.
    CollisionActor* actor = MakeActor();
    DynamicObject o;
    o.SetCollisionActor(actor, 1, 0);  // rectangle (5, -5, 5, -5)
    o.SetPosition({115, 115});
    o.ResetMotion();  // world rectangle (120, 110, 120, 110): cells 1..2
    // Up: row 2, columns 1..2. Left: column 1, rows 1..2 ((1, 1) is empty).
    // Up-right: the top row, the right column, then the corner once more.
    EXPECT_EQ(map.GetCollidedCellsIDWithBoundingRectangle(o, 1).size(), 2u);
    EXPECT_EQ(map.GetCollidedCellsIDWithBoundingRectangle(o, 3).size(), 1u);
    EXPECT_EQ(map.GetCollidedCellsIDWithBoundingRectangle(o, 5).size(), 5u);
    // Direction 9 is out of range here too, giving an empty list.
    EXPECT_TRUE(map.GetCollidedCellsIDWithBoundingRectangle(o, 9).empty());
    DestroyCollisionActor(actor);
}

TEST_F(TileMapTest, SaveLoadAndDeepClone) {
    TileMap map;
    ASSERT_TRUE(Parse(map, kFixture));
    map.SetOffset({3, 4});
    map.SetPosition({10, 20});
    map.SetZCollision(6);
    map.UpdateTiles(0.6f);
    const Bytes bytes = SaveBytes(map);
    // 61 header bytes, then 13 bytes per tile plus 9 per frame (tile 0: 13+18, tile 1: 13+9), then
    // 5 bytes for each of the 40*20=800 cells. That totals 4114.
    EXPECT_EQ(bytes.size(), 61u + (13 + 18) + (13 + 9) + 5 * 800);
    // The counter is set far from the saved id to show that loading overwrites it.
    TileMapIdCounter = 50;

    TileMap loaded{TileMap::ForLoading{}};
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    // Loading restores the saved id 1 and puts the counter past it, so the clone made below gets
    // id 2.
    EXPECT_EQ(TileMapIdCounter, 2);
    EXPECT_EQ(loaded.GetId(), 1);
    EXPECT_EQ(loaded.GetOffset(), Point2D(0, 0));
    // The offset is not kept: position (10,20) minus offset (3,4) comes back as (7,16), with the
    // offset zero.
    EXPECT_EQ(loaded.GetPosition(), Point2D(7, 16));
    // UpdateTiles(0.6) had moved tile 0 to frame 1, which is saved, so cell (0,0) now reports id
    // 4.
    EXPECT_EQ(loaded.GetTile(0)->currentFrame, 1);
    EXPECT_EQ(loaded.GetCell(0, 0)->GetCurrentTileId(), 4);
    EXPECT_EQ(SaveBytes(loaded), bytes);

    TileMap* copy = map.Clone();
    EXPECT_EQ(copy->GetId(), 2);
    EXPECT_EQ(copy->GetOffset(), Point2D(3, 4));
    // The clone's cells point at the clone's own tiles, so changing the original's frame leaves
    // the clone at id 4.
    EXPECT_EQ(copy->GetCell(0, 0)->MyTile, copy->GetTile(0));
    map.GetTile(0)->currentFrame = 0;
    EXPECT_EQ(copy->GetCell(0, 0)->GetCurrentTileId(), 4);  // its own tiles
    delete copy;

    // Corrupt forms: a cell naming a tile that does not exist, a tile with no
    // frames, a current frame past the frames, and truncations.
    const std::size_t firstTile = 61;
    // 61 header bytes plus 31 and 22 bytes for the two tiles gives 114, the first cell record.
    const std::size_t firstCell = 61 + 31 + 22;
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    const Case cases[] = {
        {"cell tile index 2", firstCell, 2},
        {"cell tile index -2", firstCell, -2},
        {"tile without frames", firstTile, 0},
        {"current frame past the frames", firstTile + 4 + 18, 2},
        {"negative rows", 49, -1},
        {"foreign type", 0, 3},
    };
    for (const Case& c : cases) {
        Bytes bad = bytes;
        PutI32(bad, c.at, c.value);
        TileMap t{TileMap::ForLoading{}};
        EXPECT_FALSE(LoadBytes(t, bad)) << c.what;
    }
    // Every 29th prefix, starting at zero bytes, is shorter than the full save and must be
    // refused.
    for (std::size_t n = 0; n < bytes.size(); n += 29) {
        TileMap t{TileMap::ForLoading{}};
        EXPECT_FALSE(LoadBytes(t, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)))) << n;
    }
}

}  // namespace
