// The rotating tile in a running game: the quarter turn and what it carries,
// the angle wrap, the collision rules of disabled and turning tiles with the
// real collision engine, and the restart.

#include "Game_BoxClass.h"
#include "Game_DeviceClass.h"
#include "Game_ExitClass.h"
#include "Game_LadderClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_CollisionQuery.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PuzzleTest;

// Cell 7 (column 2, row 2) of the grid.
constexpr float kTileX = 500.0f;
constexpr float kTileY = -500.0f;
// The carried objects turn by 5 degrees a step with pi taken as 3.142.
const double kStepRadians = 5.0 * 3.142 / 180.0;

void SetRow(MyGame& game, int tile, std::initializer_list<const char*> names) {
    MyGame::NameRow& row = *game.TileObjectNames(tile);
    row.fill(MyGame::kEmptyName);
    std::size_t slot = 0;
    for (const char* name : names) row[slot++] = name;
}

// tile07 carries the exit 200 above its centre and a ladder 200 to its
// right; a device stands beside it, and tile12 below.
void BuildTurnLevel(Kivo::Layer& layer) {
    Add<TileClass>(layer, "tile07", kTileX, kTileY, {kTileActor, 0, {kPlayerZ, kBoxZ}});
    Add<TileClass>(layer, "tile12", kTileX, kTileY - 500.0f, {kTileActor, 0, {kPlayerZ, kBoxZ}});
    Add<ExitClass>(layer, "exit", kTileX, kTileY + 200.0f, {kExitActor, 4, {}});
    Add<LadderClass>(layer, "ladder01", kTileX + 200.0f, kTileY, {-1, 0, {}});
    Add<DeviceClass>(layer, "device01", kTileX - 700.0f, kTileY, {kDeviceActor, 0, {kPlayerZ}});
}

TEST(PuzzleTileTest, AQuarterTurnTakesNineteenStepsAndCarriesItsRow) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, BuildTurnLevel);
    SetRow(h.Game(), 7, {"nothing-here", "exit", "ladder01"});
    TileClass* tile = h.Find<TileClass>("tile07");
    ExitClass* exit = h.Find<ExitClass>("exit");
    LadderClass* ladder = h.Find<LadderClass>("ladder01");
    DeviceClass* device = h.Find<DeviceClass>("device01");
    ASSERT_TRUE(tile && exit && ladder && device);

    // The device asks for the turn by cell number; the turn runs one step a
    // frame in the tile's update.
    device->TurnTileByNumber(7);
    ASSERT_TRUE(tile->turning);
    // A second request while turning neither restarts nor lengthens it.
    int frames = 0;
    while (tile->turning && frames < 40) {
        h.Step();
        ++frames;
        if (frames == 5) device->TurnTileByNumber(7);
        if (frames == 18) {
            EXPECT_TRUE(tile->turning);
            EXPECT_EQ(tile->GetRotationAngle(), 90.0f);
        }
    }
    EXPECT_EQ(frames, 19);
    EXPECT_EQ(tile->turnStep, 0);
    EXPECT_EQ(tile->GetRotationAngle(), 90.0f);

    // Carried angles move by exactly 5 degrees a step; positions by the
    // 3.142-based angle: 0.04 units off the exact quarter turn at radius 200.
    EXPECT_EQ(exit->GetRotationAngle(), 90.0f);
    EXPECT_EQ(ladder->GetRotationAngle(), 90.0f);
    double ex = 0.0, ey = 200.0, lx = 200.0, ly = 0.0;
    for (int i = 0; i < 18; ++i) {
        const double c = std::cos(kStepRadians), s = std::sin(kStepRadians);
        const double ex2 = ex * c - ey * s, ey2 = ex * s + ey * c;
        const double lx2 = lx * c - ly * s, ly2 = lx * s + ly * c;
        ex = ex2, ey = ey2, lx = lx2, ly = ly2;
    }
    EXPECT_NEAR(exit->GetPositionX() - kTileX, ex, 2e-3);
    EXPECT_NEAR(exit->GetPositionY() - kTileY, ey, 2e-3);
    EXPECT_NEAR(ladder->GetPositionX() - kTileX, lx, 2e-3);
    EXPECT_NEAR(ladder->GetPositionY() - kTileY, ly, 2e-3);
    EXPECT_NEAR(ladder->GetPositionX() - kTileX, -0.0408, 2e-3);
    EXPECT_NEAR(exit->GetPositionX() - kTileX, -200.0, 2e-3);

    // A disabled tile does not start a turn; a missing one is left alone.
    tile->disabled = true;
    device->TurnTileByNumber(7);
    EXPECT_FALSE(tile->turning);
    device->TurnTileByNumber(12);
    EXPECT_TRUE(h.Find<TileClass>("tile12")->turning);
    device->TurnTileByNumber(3);
}

TEST(PuzzleTileTest, AnglesWrapFrom355ToZero) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 5, [](Kivo::Layer& layer) {
        BuildTurnLevel(layer);
        // Turned before the level starts: the start angle is 355.
        layer.FindByName("tile07")->front()->SetRotationAngle(355.0f);
    });
    SetRow(h.Game(), 7, {"ladder01"});
    TileClass* tile = h.Find<TileClass>("tile07");
    LadderClass* ladder = h.Find<LadderClass>("ladder01");
    ASSERT_TRUE(tile && ladder);
    EXPECT_EQ(tile->startAngle, 355.0f);
    ladder->SetRotationAngle(355.0f);
    tile->turning = true;
    tile->TurnStep();
    EXPECT_EQ(tile->GetRotationAngle(), 0.0f);
    EXPECT_EQ(ladder->GetRotationAngle(), 0.0f);
    tile->TurnStep();
    EXPECT_EQ(tile->GetRotationAngle(), 5.0f);
    EXPECT_EQ(ladder->GetRotationAngle(), 5.0f);
    EXPECT_EQ(tile->turnStep, 2);
}

// The player (Z 1) and a box (Z 99) are dropped onto the floor of tile02:
// who meets the tile and who is held by it, for an enabled, a disabled and a
// turning tile. The turning tile turns by 0 degrees a step, so that its floor
// stays where it is while its turn runs.
TEST(PuzzleTileTest, DisabledAndTurningTilesLetThePlayerPass) {
    const struct {
        const char* what;
        bool disabled;
        bool turning;
        bool playerHeld;
        bool boxHeld;
    } rows[] = {
        {"enabled", false, false, true, true},
        {"disabled", true, false, false, false},
        {"turning", false, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        GameTest::GameTestHarness h;
        EnterLevel(h, 5, [](Kivo::Layer& layer) {
            Add<TileClass>(layer, "tile02", 0.0f, 0.0f, {kTileActor, 0, {kPlayerZ, kBoxZ}});
            // 25 units above the floor line, 200 below the tile's centre.
            PlayerClass* player = Add<PlayerClass>(layer, "player", -100.0f, -152.0f, {kPlayerActor, kPlayerZ, {}});
            GiveBody(*player, 10.0f);
            BoxClass* box = Add<BoxClass>(layer, "box01", 100.0f, -150.0f, {kBoxActor, kBoxZ, {}});
            GiveBody(*box, 0.0f);
        });
        SetRow(h.Game(), 2, {});
        TileClass* tile = h.Find<TileClass>("tile02");
        PlayerClass* player = h.Find<PlayerClass>("player");
        BoxClass* box = h.Find<BoxClass>("box01");
        ASSERT_TRUE(tile && player && box);
        tile->disabled = row.disabled;
        if (row.turning) {
            tile->turning = true;
            tile->stepDegrees = 0;
            tile->turnSteps = 1000;
        }
        bool playerMet = false;
        bool boxMet = false;
        for (int frame = 0; frame < 120; ++frame) {
            h.Step();
            playerMet = playerMet || player->GetCollisionQuery().IsCollidedWithSprite("tile02", true);
            boxMet = boxMet || box->GetCollisionQuery().IsCollidedWithSprite("tile02", true);
        }
        Collision2D::DynamicObject* collision = tile->GetCollisionObject();
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->GetCanCollid(kPlayerZ), row.playerHeld);
        EXPECT_EQ(collision->GetCanCollid(kBoxZ), row.boxHeld);
        EXPECT_FLOAT_EQ(tile->GetOpacity(), row.disabled ? 0.1f : 1.0f);
        EXPECT_EQ(playerMet, row.playerHeld);
        EXPECT_EQ(boxMet, row.boxHeld);
        // The tile is held still: the level's rules stop the movers on it
        // without pushing it.
        EXPECT_EQ(tile->GetPositionX(), 0.0f);
        EXPECT_EQ(tile->GetPositionY(), 0.0f);
        // Held: standing on the floor line; passed: far below it.
        const float playerAbove = player->GetPositionY() - tile->GetPositionY() + 200.0f;
        const float boxAbove = box->GetPositionY() - tile->GetPositionY() + 200.0f;
        if (row.playerHeld) {
            EXPECT_NEAR(playerAbove, 23.0f, 6.0f);
        } else {
            EXPECT_LT(playerAbove, -100.0f);
        }
        if (row.boxHeld) {
            EXPECT_NEAR(boxAbove, 25.0f, 6.0f);
        } else {
            EXPECT_LT(boxAbove, -100.0f);
        }
    }
}

// Restart frames put back the start angle and disabled flag; a turn under
// way when the restart comes is dropped, so that neither the tile nor what it
// carries is left between quarter turns (it used to go on turning from the
// start angle and end short of a quarter). The rows: restarts of one and of
// six frames, with the carried door updating before and after the tile.
TEST(PuzzleTileTest, ARestartInTheMiddleOfATurnLeavesTheTileSquare) {
    for (const bool doorFirst : {false, true}) {
        for (const int restartFrames : {1, 6}) {
            SCOPED_TRACE(testing::Message() << (doorFirst ? "door first, " : "tile first, ") << restartFrames
                                            << " restart frame(s)");
            GameTest::GameTestHarness h;
            EnterLevel(h, 5, [doorFirst](Kivo::Layer& layer) {
                if (doorFirst) Add<ExitClass>(layer, "exit", kTileX, kTileY + 200.0f, {kExitActor, 4, {}});
                Add<TileClass>(layer, "tile07", kTileX, kTileY, {kTileActor, 0, {kPlayerZ, kBoxZ}});
                if (!doorFirst) Add<ExitClass>(layer, "exit", kTileX, kTileY + 200.0f, {kExitActor, 4, {}});
            });
            MyGame& game = h.Game();
            SetRow(game, 7, {"exit"});
            TileClass* tile = h.Find<TileClass>("tile07");
            ExitClass* exit = h.Find<ExitClass>("exit");
            ASSERT_TRUE(tile && exit);
            EXPECT_FALSE(tile->disabledAtStart);

            tile->turning = true;
            h.Step(7);
            ASSERT_EQ(tile->GetRotationAngle(), 35.0f);
            ASSERT_EQ(exit->GetRotationAngle(), 35.0f);
            tile->disabled = true;
            game.restartState = 1;
            h.Step(restartFrames);
            game.restartState = 0;
            EXPECT_EQ(tile->GetRotationAngle(), 0.0f);
            EXPECT_FALSE(tile->disabled);
            EXPECT_FALSE(tile->turning);
            EXPECT_EQ(tile->turnStep, 0);
            EXPECT_EQ(exit->GetRotationAngle(), 0.0f);
            EXPECT_EQ(exit->GetPositionX(), kTileX);
            EXPECT_EQ(exit->GetPositionY(), kTileY + 200.0f);

            // Nothing turns on after the restart: tile and door stay upright.
            h.Step(30);
            EXPECT_EQ(tile->GetRotationAngle(), 0.0f);
            EXPECT_EQ(exit->GetRotationAngle(), 0.0f);
            // The next turn is a whole quarter turn again.
            tile->turning = true;
            h.Step(19);
            EXPECT_FALSE(tile->turning);
            EXPECT_EQ(tile->GetRotationAngle(), 90.0f);
            EXPECT_EQ(exit->GetRotationAngle(), 90.0f);
        }
    }
}

// A tile named in the disabled list starts disabled at opacity 0.1 and plays
// "tileDisabledSound" once; disabled again later it stays silent.
TEST(PuzzleTileTest, DisabledTilesPlayTheirSoundOnce) {
    GameTest::GameTestHarness h;
    h.Game().disabledTileNames[3] = "tile12";
    EnterLevel(h, 5, [&h](Kivo::Layer& layer) {
        AddSound(h, layer, "tileDisabledSound");
        BuildTurnLevel(layer);
    });
    TileClass* tile12 = h.Find<TileClass>("tile12");
    TileClass* tile07 = h.Find<TileClass>("tile07");
    ASSERT_TRUE(tile12 && tile07);
    EXPECT_TRUE(tile12->disabled);
    EXPECT_TRUE(tile12->disabledAtStart);
    EXPECT_FALSE(tile07->disabled);
    EXPECT_FLOAT_EQ(tile12->GetOpacity(), 0.1f);
    EXPECT_TRUE(TakePlayed(h, "tileDisabledSound"));
    tile12->disabled = false;
    h.Step(2);
    tile12->disabled = true;
    h.Step(2);
    EXPECT_FALSE(TakePlayed(h, "tileDisabledSound"));
    // tile07 has never played it.
    tile07->disabled = true;
    h.Step();
    EXPECT_TRUE(TakePlayed(h, "tileDisabledSound"));
}

}  // namespace
