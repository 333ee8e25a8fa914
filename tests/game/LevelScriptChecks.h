#pragma once
// What the Game tests of the level scripts of levels 7 and 8 share: the
// first four slots of a tile's wiring row, one restart frame, and the fall
// test at the level's floor.

#include "Game_MyGame.h"
#include "GameTestHarness.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace LevelScriptTest {

inline std::vector<std::string> Row(MyGame& game, int tile) {
    const MyGame::NameRow& names = *game.TileObjectNames(tile);
    return {names.begin(), names.begin() + 4};
}

// One restart frame: every object back at its start pose, the script's
// restart step run.
inline void RestartFrame(GameTest::GameTestHarness& h) {
    h.Game().restartState = 1;
    h.Step();
    h.Game().restartState = 0;
}

// The level's "player" stands exactly at `limit`: nothing is asked. Just
// below it a restart is asked, and asked again in the next frame when
// nothing took the request.
inline void ExpectStrictFallTest(GameTest::GameTestHarness& h, float limit) {
    MyGame& game = h.Game();
    Kivo::GameObject* player = h.Find<Kivo::GameObject>("player");
    ASSERT_NE(player, nullptr);
    const float x = player->GetPositionX();
    PuzzleTest::JumpTo(*player, x, limit);
    h.Step(3);
    EXPECT_EQ(player->GetPositionY(), limit);
    EXPECT_EQ(game.restartState, 0);
    EXPECT_FALSE(game.restartBusy);
    PuzzleTest::JumpTo(*player, x, std::nextafter(limit, limit - 1.0f));
    h.Step();
    EXPECT_EQ(game.restartState, 2);
    EXPECT_TRUE(game.restartBusy);
    game.restartState = 0;
    game.restartBusy = false;
    h.Step();
    EXPECT_EQ(game.restartState, 2);
}

}  // namespace LevelScriptTest
