// Level 8's script on fixture levels: the wiring rows, written at the start
// and again in restart frames, a turn that walks a row with a blank slot,
// and the fall test.

#include "Game_DeviceClass.h"
#include "Game_Level8Class.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "LevelScriptChecks.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace PuzzleTest;
using LevelScriptTest::RestartFrame;
using LevelScriptTest::Row;

constexpr std::uint32_t kLevel8 = 8;

}  // namespace

// The rows at the start (the blank slots written as " "); a slot the level
// does not name keeps what it holds; ordinary frames leave the table alone;
// a restart frame writes the rows again.
TEST(Level8Script, WiringRowsAndTheirRewriteInRestartFrames) {
    GameTest::GameTestHarness h;
    MyGame& game = h.Game();
    game.ClearNameTables();
    (*game.TileObjectNames(11))[1] = "stale";  // the level writes " " over it
    (*game.TileObjectNames(11))[3] = "kept";   // not one of the level's slots
    h.SwitchLevel(kLevel8);
    ASSERT_NE(dynamic_cast<Level8Class*>(h.Level()), nullptr);
    const auto expectWiring = [&] {
        const std::vector<std::string> none(4, " ");
        EXPECT_EQ(Row(game, 1), (std::vector<std::string>{"ladder01", " ", " ", " "}));
        EXPECT_EQ(Row(game, 2), (std::vector<std::string>{"exit", " ", " ", " "}));
        EXPECT_EQ(Row(game, 3), (std::vector<std::string>{"device01", " ", " ", " "}));
        EXPECT_EQ(Row(game, 6), (std::vector<std::string>{"ladder02", " ", " ", " "}));
        EXPECT_EQ(Row(game, 7), none);
        EXPECT_EQ(Row(game, 8), (std::vector<std::string>{"device03", " ", " ", " "}));
        EXPECT_EQ(Row(game, 11), (std::vector<std::string>{"ladder03", " ", "device04", "kept"}));
        for (int tile : {4, 5, 9, 10, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(Row(game, tile), none) << "tile " << tile;
    };
    expectWiring();

    (*game.TileObjectNames(11))[2] = "moved";
    (*game.TileObjectNames(1))[1] = "ladder99";
    h.Step(3);
    EXPECT_EQ((*game.TileObjectNames(11))[2], "moved");
    RestartFrame(h);
    expectWiring();
}

// A quarter turn of tile11 carries ladder03 and device04 about the tile's
// centre: the blank slot between them does not end the walk through the row.
TEST(Level8Script, TurningTile11CarriesBothOfItsObjects) {
    GameTest::GameTestHarness h;
    h.Factory().Set(kLevel8, [](Kivo::Level&, Kivo::Layer& layer) {
        Add<TileClass>(layer, "tile11", 0.0f, -1000.0f, {});
        Add<Kivo::Sprite>(layer, "ladder03", 0.0f, -950.0f, {});
        Add<DeviceClass>(layer, "device04", 187.0f, -1168.0f, {});
    });
    h.SwitchLevel(kLevel8);
    TileClass* tile = h.Find<TileClass>("tile11");
    ASSERT_NE(tile, nullptr);
    tile->turning = true;
    h.Step(25);
    ASSERT_FALSE(tile->turning);
    EXPECT_NEAR(tile->GetRotationAngle(), 90.0f, 0.01f);
    const struct {
        const char* name;
        float x, y;
    } carried[] = {{"ladder03", -50.0f, -1000.0f}, {"device04", 168.0f, -813.0f}};
    for (const auto& expected : carried) {
        SCOPED_TRACE(expected.name);
        const Kivo::Sprite* sprite = h.Find<Kivo::Sprite>(expected.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_NEAR(sprite->GetPositionX(), expected.x, 0.05f);
        EXPECT_NEAR(sprite->GetPositionY(), expected.y, 0.05f);
        EXPECT_NEAR(sprite->GetRotationAngle(), 90.0f, 0.01f);
    }
}

// The fall test is strict: at y -2000 exactly nothing is asked; below it a
// restart is asked in every frame until one is under way.
TEST(Level8Script, FallTestStrictAtMinus2000) {
    GameTest::GameTestHarness h;
    h.Factory().Set(kLevel8, [](Kivo::Level&, Kivo::Layer& layer) { Add<PlayerClass>(layer, "player", -140.0f, -169.0f, {}); });
    h.SwitchLevel(kLevel8);
    LevelScriptTest::ExpectStrictFallTest(h, Level8Class::kFallLimitY);
}
