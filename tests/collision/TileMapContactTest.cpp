/*
 * Checks which tile-map cells a dynamic object's step records as contacts, and how they are
 * recorded. `BuildMap` parses a 6 x 6 map from text and places it, and `Mover` gives a fresh
 * object either a bounding rectangle or hot spots and sets both its old and new poses. `CheckCase`
 * runs one row of `kCases` through `TestDynamicObject` and compares the new entries (with position
 * and normal) and the static entries, in order. Further tests check the record's head fields, wild
 * non-finite or huge poses, and an empty map or frameless object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CollisionTestSupport.h"
#include "Collision_DynamicObject.h"
#include "Collision_TileMap.h"

namespace {

using namespace Collision2D;
using namespace CollisionTest;
using Math::Point2D;

// The tile id written as `IDs:7` in the map text; every entry is expected to report it.
constexpr std::uint8_t kTileId = 7;

// A 6 x 6 map of 32-unit cells whose solid cells all show a tile of id 7.
void BuildMap(TileMap& map, const std::vector<std::pair<int, int>>& solid, const Point2D& at) {
    // Each solid cell is appended as (column, row, 0) after a count of the cells.
    std::string text =
        "C: 6\nR: 6\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 3\nIDs:7\n\n"
        "SolidCells: " +
        std::to_string(solid.size()) + "\n";
    for (const auto& [column, row] : solid)
        text += "(" + std::to_string(column) + "," + std::to_string(row) + ",0)\n";
    // Because this is an `ASSERT` inside a helper, a parse failure ends only `BuildMap`; the
    // calling test goes on and fails on its own checks.
    ASSERT_TRUE(map.ParseInformation(text.data(), text.size()));
    // The map is placed after parsing; case positions are added to this point.
    map.SetPosition(at);
}

// A dynamic object with one frame: a bounding rectangle and hot spots.
class Mover {
public:
    // `rectangleMode` picks checking by the bounding rectangle over checking by the hot spots.
    Mover(const KivRect& box, const std::vector<Point2D>& hotSpots, bool rectangleMode) : actor_(new CollisionActor()) {
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(box, false);
        for (const Point2D& h : hotSpots) frame->AddHotSpot(h, false);
        animation->AddCollisionFrame(frame);
        actor_->AddCollisionAnimation(animation);
        object_ = std::make_unique<DynamicObject>();
        object_->SetCollisionActor(actor_, 0, 0);
        object_->SetBoundingRectangleCheckingTileMap(rectangleMode);
    }
    ~Mover() {
        // The object is destroyed before the actor it was given.
        object_.reset();
        DestroyCollisionActor(actor_);
    }
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    // Sets the old and new poses directly rather than committing a previous step, so each case
    // fully controls where the step starts and ends.
    DynamicObject& Move(const Point2D& from, const Point2D& to, float fromAngle = 0.0f, float toAngle = 0.0f) {
        object_->SetOldPosition(from);
        object_->SetPosition(to);
        object_->SetOldOrientation(fromAngle);
        object_->SetOrientation(toAngle);
        EXPECT_TRUE(object_->PrepareStep());
        return *object_;
    }

private:
    CollisionActor* actor_;
    std::unique_ptr<DynamicObject> object_;
};

// A cell entered during the step, with where the contact happened and the surface normal there.
struct NewEntry {
    int column, row, side, hotSpot;
    Point2D position;  // relative to the map's position
    float nx, ny;
};

// A cell the object is in contact with where no crossing position is recorded.
struct StaticEntry {
    int column, row, side, hotSpot;
};

struct Case {
    const char* name;
    bool rectangleMode;
    KivRect box;
    std::vector<Point2D> hotSpots;
    Point2D from, to;  // the object's positions, relative to the map's position
    float fromAngle, toAngle;
    std::vector<std::pair<int, int>> solid;
    std::vector<NewEntry> newEntries;
    std::vector<StaticEntry> staticEntries;
};

const KivRect kBox80(40, -40, 40, -40);
const KivRect kBox32(16, -16, 16, -16);
const KivRect kSmall(4, -4, 4, -4);

// Positions are relative to the map, and cells are 32 wide. Example: in the falling case the
// 32-box drops from y = 100 to 78, its bottom edge reaches row 1's top at y = 64 when the centre
// is at 80, hence (48, 80) and the normal (0, 1). The hot spot moving straight down starts at (40,
// 70) and meets the same edge when the object is at y = 72.
const std::vector<Case> kCases = {
    // ---- bounding-rectangle mode
    {"box staying within its cells: static entries bottom, top, left, right",
     true, kBox80, {}, {80, 80}, {82, 81}, 0, 0,
     {{2, 1}, {2, 3}, {1, 2}, {3, 2}, {1, 1}},
     {},
     {{1, 1, 6, 0}, {2, 1, 6, 0}, {2, 3, 3, 0}, {1, 1, 2, 0}, {1, 2, 2, 0}, {3, 2, 1, 0}}},
    {"box moving right one column: the new column, then top, left, bottom",
     true, kBox80, {}, {80, 80}, {100, 80}, 0, 0,
     {{4, 1}, {4, 2}, {4, 3}, {1, 2}, {2, 3}},
     {{4, 1, 1, 0, {88, 80}, -1, 0}, {4, 2, 1, 0, {88, 80}, -1, 0}, {4, 3, 1, 0, {88, 80}, -1, 0}},
     {{2, 3, 3, 0}, {4, 3, 3, 0}, {1, 2, 2, 0}, {4, 1, 6, 0}}},
    {"box falling onto a floor stands on it",
     true, kBox32, {}, {48, 100}, {48, 78}, 0, 0,
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
     {{1, 1, 6, 0, {48, 80}, 0, 1}, {2, 1, 6, 0, {48, 80}, 0, 1}},
     {{1, 1, 2, 0}, {2, 1, 1, 0}}},
    {"box moving down-right: new column over the old rows, new row over the old columns",
     true, kBox32, {}, {48, 100}, {80, 78}, 0, 0,
     {{3, 2}, {1, 1}},
     {{3, 2, 1, 0, {80, 78}, -1, 0}, {1, 1, 6, 0, {80, 80}, 0, 1}},
     {{3, 2, 3, 0}}},
    {"box just left of the map touches nothing",
     true, kBox32, {}, {-20, 48}, {-20, 48}, 0, 0, {{0, 1}, {0, 2}}, {}, {}},
    {"box entering the map from the left",
     true, kBox32, {}, {-20, 48}, {-10, 48}, 0, 0,
     {{0, 1}},
     {{0, 1, 1, 0, {-16, 48}, -1, 0}},
     {{0, 1, 6, 0}}},
    // ---- hot-spot mode
    {"hot spot passing exactly through a corner",
     false, kSmall, {{0, 0}}, {70, 70}, {100, 100}, 30, 30,
     {{3, 3}},
     {{3, 3, 4, 0, {96, 96}, -1, -1}},
     {}},
    {"hot spot off the position passing through a corner",
     false, kSmall, {{6, -4}}, {64, 74}, {94, 104}, 0, 0,
     {{3, 3}},
     {{3, 3, 4, 0, {90, 100}, -1, -1}},
     {}},
    {"hot spot crossing the column border first (up-right)",
     false, kSmall, {{6, -4}}, {88, 54}, {94, 74}, 0, 0,
     {{3, 1}, {3, 2}},
     {{3, 1, 1, 0, {90, 56.666667f + 4}, -1, 0}, {3, 2, 3, 0, {92.2f, 68}, 0, -1}},
     {}},
    {"hot spot crossing the row border first (down-left), empty cell skipped",
     false, kSmall, {{0, 0}}, {70, 70}, {60, 50}, 0, 0,
     {{1, 1}},
     {{1, 1, 2, 0, {64, 58}, 1, 0}},
     {}},
    {"hot spot moving straight down",
     false, kSmall, {{0, -8}}, {40, 78}, {40, 58}, 0, 0,
     {{1, 1}},
     {{1, 1, 6, 0, {40, 72}, 0, 1}},
     {}},
    {"hot spot moving straight right",
     false, kSmall, {{8, 0}}, {52, 40}, {62, 40}, 0, 0,
     {{2, 1}},
     {{2, 1, 1, 0, {56, 40}, -1, 0}},
     {}},
    {"object turning in place carries its hot spot across a corner region",
     false, kSmall, {{40, 0}}, {50, 50}, {50, 50}, 0, 90,
     {{2, 2}, {1, 2}},
     {{2, 2, 3, 0, {76, 24}, 0, -1}, {1, 2, 2, 0, {64, 36}, 1, 0}},
     {}},
    {"hot spot staying in a solid cell",
     false, kSmall, {{0, 0}, {40, 0}}, {10, 10}, {12, 12}, 0, 0,
     {{1, 0}},
     {},
     {{1, 0, 0, 1}}},
    {"hot spots left of the map touch nothing",
     false, kSmall, {{0, 0}, {-490, 0}}, {-10, 40}, {-10, 41}, 0, 0, {{0, 1}}, {}, {}},
    {"hot spot entering the map from the left",
     false, kSmall, {{0, 0}}, {-10, 40}, {10, 40}, 0, 0,
     {{0, 1}},
     {{0, 1, 1, 0, {0, 40}, -1, 0}},
     {}},
};

class TileMapContactTest : public ::testing::Test {
protected:
    // Resetting before and after keeps global counters from leaking between tests.
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
};

// One case with the map at `m`; the positions of the case are relative to it.
void CheckCase(const Case& c, const Point2D& m) {
    TileMap map;
    BuildMap(map, c.solid, m);
    Mover mover(c.box, c.hotSpots, c.rectangleMode);
    DynamicObject& object = mover.Move({m.x + c.from.x, m.y + c.from.y}, {m.x + c.to.x, m.y + c.to.y},
                                       c.fromAngle, c.toAngle);
    // `TestDynamicObject` is expected to report true exactly when the case lists at least one
    // entry.
    const bool expected = !c.newEntries.empty() || !c.staticEntries.empty();
    EXPECT_EQ(map.TestDynamicObject(object, 0, 1), expected);
    const CollisionResults& results = object.GetResults();
    ASSERT_EQ(results.currentTileMapsNumber, expected ? 1 : 0);
    const TMAP_C& record = results.tileMaps[0];

    ASSERT_EQ(record.currentNewIdsNumber, c.newEntries.size());
    for (std::size_t i = 0; i < c.newEntries.size(); ++i) {
        SCOPED_TRACE("new entry " + std::to_string(i));
        const NewEntry& want = c.newEntries[i];
        const TMAP_DATA& got = record.newEntries[i];
        EXPECT_EQ(got.id, kTileId);
        EXPECT_EQ(got.cellX, want.column);
        EXPECT_EQ(got.cellY, want.row);
        EXPECT_EQ(got.collisionSide, want.side);
        EXPECT_EQ(got.hotSpotIndex, want.hotSpot);
        // The map offset is added back; the tolerance allows for float rounding at offsets such as
        // 1000.5.
        EXPECT_NEAR(got.position.x, m.x + want.position.x, 2e-3);
        EXPECT_NEAR(got.position.y, m.y + want.position.y, 2e-3);
        EXPECT_EQ(got.normal.x, want.nx);
        EXPECT_EQ(got.normal.y, want.ny);
        // Hot-spot entries carry the step's start angle; rectangle entries always carry 0.
        EXPECT_EQ(got.zAngle, c.rectangleMode ? 0.0f : c.fromAngle);
    }
    ASSERT_EQ(record.currentStaticIdsNumber, c.staticEntries.size());
    for (std::size_t i = 0; i < c.staticEntries.size(); ++i) {
        SCOPED_TRACE("static entry " + std::to_string(i));
        const StaticEntry& want = c.staticEntries[i];
        const TMAP_DATA_BASE& got = record.staticEntries[i];
        EXPECT_EQ(got.id, kTileId);
        EXPECT_EQ(got.cellX, want.column);
        EXPECT_EQ(got.cellY, want.row);
        EXPECT_EQ(got.collisionSide, want.side);
        EXPECT_EQ(got.hotSpotIndex, want.hotSpot);
    }
}

// Every case runs with the map at the origin and at two other places: the
// entries must not depend on where the map lies.
TEST_F(TileMapContactTest, EntriesByModeAndMotion) {
    // A fractional offset such as 1000.5 checks that cell lookup and positions do not assume a map
    // at the origin.
    const Point2D places[] = {{0, 0}, {-100, 50}, {1000.5f, -300.25f}};
    for (const Case& c : kCases) {
        for (const Point2D& m : places) {
            SCOPED_TRACE(std::string(c.name) + " / map at (" + std::to_string(m.x) + ", " + std::to_string(m.y) + ")");
            CheckCase(c, m);
        }
    }
}

// The contact's own fields: identifier from the map's index, layer and Z;
// the object's pose at the end of the step; no penetration; the map's owner.
// Nothing is left over from what the spare record held before.
TEST_F(TileMapContactTest, RecordHeadIsSetFromTheStep) {
    // Both maps are identical apart from Z and owner, so any difference between their records must
    // come from those fields.
    TileMap first, second;
    BuildMap(first, {{2, 1}}, {-100, 50});
    BuildMap(second, {{2, 1}}, {-100, 50});
    first.SetZCollision(4);
    second.SetZCollision(9);
    // Any distinct pointer will do; it is compared, never used.
    Core::Object* const owner = reinterpret_cast<Core::Object*>(&second);  // only compared
    second.SetOwner(owner);
    Mover mover(kBox32, {}, true);
    DynamicObject& object = mover.Move({-100 + 50, 50 + 48}, {-100 + 52, 50 + 47}, 10, 15);

    // Spare records are filled with junk so the test can see that a committed record overwrites
    // these fields.
    for (TMAP_C& spare : object.GetResults().tileMaps) {
        spare.contactPosition = {999, 999};
        spare.contactOrientation = 77;
        spare.penetrationDistance = 5;
    }
    ASSERT_TRUE(first.TestDynamicObject(object, 3, 2));
    ASSERT_TRUE(second.TestDynamicObject(object, 3, 5));
    const CollisionResults& results = object.GetResults();
    ASSERT_EQ(results.currentTileMapsNumber, 2);
    const std::uint32_t ids[] = {PackCollisionObjectId(kTileMapBase + 2, 3, 4),
                                 PackCollisionObjectId(kTileMapBase + 5, 3, 9)};
    for (int i = 0; i < 2; ++i) {
        const TMAP_C& record = results.tileMaps[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.id, ids[i]);
        EXPECT_EQ(record.contactPosition, object.GetPosition());
        // The end-of-step orientation, 15, and not the starting angle of 10.
        EXPECT_EQ(record.contactOrientation, 15.0f);
        EXPECT_EQ(record.penetrationDistance, 0.0f);
        EXPECT_GE(record.currentStaticIdsNumber, 1u);
    }
    // The first map was never given an owner.
    EXPECT_EQ(results.tileMaps[0].otherOwner, nullptr);
    EXPECT_EQ(results.tileMaps[1].otherOwner, owner);

    // A map the object does not reach commits nothing.
    TileMap far;
    BuildMap(far, {{0, 0}}, {5000, 5000});
    EXPECT_FALSE(far.TestDynamicObject(object, 3, 6));
    // The count stays at 2, so a failed test does not take a record.
    EXPECT_EQ(results.currentTileMapsNumber, 2);
}

// Poses that are not numbers or lie far beyond the map give no entry with a
// position that is not a number, and no more entries than the map's border
// cells can give (no walk over cells outside the map).
TEST_F(TileMapContactTest, WildPosesGiveBoundedFiniteEntries) {
    // Refusals of non-finite poses are allowed here instead of failing the test.
    const RefusalsAllowed refusals;  // the poses that are not finite are refused
    TileMap map;
    BuildMap(map, {{0, 0}, {5, 5}, {2, 3}}, {-100, 50});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<Point2D, Point2D> moves[] = {
        {{nan, nan}, {nan, nan}}, {{nan, 0}, {-100 + 80, 50 + 112}}, {{1e30f, -1e30f}, {-1e30f, 1e30f}},
        {{inf, 0}, {inf, 0}},     {{-inf, -inf}, {-3e9f, -3e9f}},
    };
    for (const bool rectangleMode : {true, false}) {
        for (const auto& [from, to] : moves) {
            Mover mover(kBox32, {{0, 0}}, rectangleMode);
            DynamicObject& object = mover.Move(from, to);
            // The return value is ignored; only the bounds on what gets recorded matter.
            map.TestDynamicObject(object, 0, 1);
            for (std::int32_t i = 0; i < object.GetResults().currentTileMapsNumber; ++i) {
                const TMAP_C& record = object.GetResults().tileMaps[static_cast<std::size_t>(i)];
                for (std::uint32_t e = 0; e < record.currentNewIdsNumber; ++e) {
                    EXPECT_TRUE(std::isfinite(record.newEntries[e].position.x));
                    EXPECT_TRUE(std::isfinite(record.newEntries[e].position.y));
                }
                // 36 is the map's 6 x 6 cells.
                EXPECT_LE(record.currentNewIdsNumber + record.currentStaticIdsNumber, 36u);
            }
        }
    }
}

// A map without cells and an object without a frame are left alone.
TEST_F(TileMapContactTest, EmptyMapOrFramelessObjectRecordsNothing) {
    // Never parsed, so it has no cells.
    TileMap empty;
    Mover mover(kBox32, {{0, 0}}, false);
    DynamicObject& object = mover.Move({0, 0}, {10, 10});
    EXPECT_FALSE(empty.TestDynamicObject(object, 0, 1));

    TileMap map;
    BuildMap(map, {{0, 0}}, {0, 0});
    // Never given an actor, so it has no frame to test.
    DynamicObject frameless;
    EXPECT_FALSE(map.TestDynamicObject(frameless, 0, 1));
    EXPECT_EQ(frameless.GetResults().currentTileMapsNumber, 0);
}

}  // namespace
