// The player without a game: its puzzle cell (500-unit cells, column 1 from
// x = -225, row 1 from y = 300 down to above -200, numbered row by row from
// the top left) and the values a level start gives its fields.

#include "Game_PlayerClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PlayerMovement, CellFormulaAtItsBoundaries) {
    const struct {
        float x, y;
        int column, row, index;
    } rows[] = {
        {275.0f, 0.0f, 2, 1, 2},
        {std::nextafter(275.0f, 0.0f), 0.0f, 1, 1, 1},
        {-225.0f, 0.0f, 1, 1, 1},
        {-225.5f, 0.0f, 0, 1, 0},
        {0.0f, 300.0f, 1, 1, 1},
        {0.0f, std::nextafter(300.0f, 400.0f), 1, 0, -4},
        {0.0f, -200.0f, 1, 2, 6},
        {0.0f, std::nextafter(-200.0f, 0.0f), 1, 1, 1},
        // The centre of cell (c, r) is (500 c - 500, 500 - 500 r).
        {1500.0f, -1500.0f, 4, 4, 19},
        {2000.0f, -2000.0f, 5, 5, 25},
        // Far outside the grid: far cells, no overflow.
        {3.0e38f, -3.0e38f, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
         std::numeric_limits<int>::max()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "x " << row.x << ", y " << row.y);
        const PlayerClass::Cell cell = PlayerClass::CellAt(row.x, row.y);
        EXPECT_EQ(cell.column, row.column);
        EXPECT_EQ(cell.row, row.row);
        EXPECT_EQ(cell.index, row.index);
    }
}

// OnStart gives every field its start value; the door contact starts
// cleared, so an action key in the first frame cannot count as at the door.
TEST(PlayerMovement, StartValues) {
    PlayerClass player;
    player.SetPosition(Math::Point2D(-40.0f, 75.0f));
    player.touchingExit = 1;
    player.moveX = 300;
    player.jumpCount = 3;
    player.airborne = player.hit = player.inputLocked = player.canClimbUp = true;
    player.deviceName = "ladder01";
    player.deviceKind = PlayerClass::kDeviceLadder;
    player.OnStart();
    EXPECT_EQ(player.touchingExit, 0);
    EXPECT_EQ(player.moveX, 0);
    EXPECT_EQ(player.walkSpeed, 300);
    EXPECT_EQ(player.gravityStrength, 100);
    EXPECT_EQ(player.jumpForce, 1600);
    EXPECT_EQ(player.jumpCount, 0);
    EXPECT_EQ(player.maxJumps, 1);
    EXPECT_FALSE(player.airborne || player.hit || player.inputLocked || player.canClimbUp);
    EXPECT_TRUE(player.deviceName.View().empty());
    EXPECT_EQ(player.deviceKind, 0);
    EXPECT_EQ(player.selectedCell, 1);
    EXPECT_FLOAT_EQ(player.startX, -40.0f);
    EXPECT_FLOAT_EQ(player.startY, 75.0f);
    EXPECT_FLOAT_EQ(player.GetZOrder(), 5.0f);
    // The movement machine is built and left alone.
    ASSERT_TRUE(player.platformSM);
    EXPECT_EQ(player.platformSM->GetCurrent(), PlayerClass::kOnGround);
    EXPECT_TRUE(player.platformSM->IsFirstUpdate());
}

}  // namespace
