// Level 7's script on fixture levels: the two chains of energy paths, the
// exit that follows them one frame late, the restart and the fall test.

#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_Level7Class.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "LevelScriptChecks.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace PuzzleTest;
using LevelScriptTest::RestartFrame;
using LevelScriptTest::Row;

constexpr std::uint32_t kLevel7 = 7;
// Where the bullet waits between shots.
constexpr float kAwayX = -3000.0f;
constexpr float kAwayY = 3000.0f;

struct ChainNames {
    const char* source;
    std::array<const char*, 4> paths;
    float y;  // the row the chain lies on
};
constexpr ChainNames kChain1{"energysource01", {"energypath01", "energypath02", "energypath03", "energypath04"}, 0.0f};
constexpr ChainNames kChain2{"energysource02", {"energypath21", "energypath22", "energypath23", "energypath24"},
                             -1000.0f};

// Each chain on its row, every link made: the source (a 50-unit square, by
// shapes), the first path 40 to its right, the second 40 further, the third
// apart at 300 and the fourth 40 right of it (paths by rectangles). The
// bullet (the content's actor: a circle of 11 in a 30-unit rectangle) waits
// far off; the exit has no collision object.
void BuildChains(GameTest::GameTestHarness& h, bool withPlayer = false, float playerY = 0.0f) {
    h.Factory().Set(kLevel7, [withPlayer, playerY](Kivo::Level&, Kivo::Layer& layer) {
        const int square = AddSquareFramesActor(2);
        for (const ChainNames& chain : {kChain1, kChain2}) {
            Add<EnergySourceClass>(layer, chain.source, 0.0f, chain.y, {square, 0, {0}, 1, true});
            const float xs[] = {40.0f, 80.0f, 300.0f, 340.0f};
            for (int i = 0; i < 4; ++i) Add<EnergyPathClass>(layer, chain.paths[i], xs[i], chain.y, {square, 0, {0}, 0, true});
        }
        Add<Kivo::Sprite>(layer, "bulletA", kAwayX, kAwayY, {kBulletActor, 0, {0}, 1});
        Add<ExitClass>(layer, "exit", 2000.0f, 2000.0f, {});
        if (withPlayer) Add<PlayerClass>(layer, "player", -2000.0f, playerY, {});
    });
    h.SwitchLevel(kLevel7);
}

Level7Class& Script(GameTest::GameTestHarness& h) {
    auto* level = dynamic_cast<Level7Class*>(h.Level());
    EXPECT_NE(level, nullptr);
    return *level;
}

void MoveTo(GameTest::GameTestHarness& h, const char* name, float x, float y) {
    Kivo::GameObject* object = h.Find<Kivo::GameObject>(name);
    ASSERT_NE(object, nullptr) << name;
    JumpTo(*object, x, y);
}

// The bullet's circle crosses the source's right edge; or, diagonally off
// the corner, only the two rectangles overlap.
void Shoot(GameTest::GameTestHarness& h, const ChainNames& chain, bool rectanglesOnly = false) {
    if (rectanglesOnly)
        MoveTo(h, "bulletA", 38.0f, chain.y + 38.0f);
    else
        MoveTo(h, "bulletA", 30.0f, chain.y);
    h.Step(2);  // the contact, then the script's look at it
    MoveTo(h, "bulletA", kAwayX, kAwayY);
}

std::string Lit(GameTest::GameTestHarness& h, const ChainNames& chain) {
    std::string lit;
    for (const char* name : chain.paths) {
        const EnergyPathClass* path = h.Find<EnergyPathClass>(name);
        lit += !path ? '?' : path->powered ? '1' : '0';
    }
    return lit;
}

bool SourcePowered(GameTest::GameTestHarness& h, const ChainNames& chain) {
    const EnergySourceClass* source = h.Find<EnergySourceClass>(chain.source);
    return source && source->powered;
}

}  // namespace

// Chain 1 from a fresh restart: which links are made, whether (and how) a
// bullet hit the source, and what the script lights. Chain 2 is never hit,
// so the exit stays shut throughout.
TEST(Level7Script, ChainTableToLitPathsAndClosedChain) {
    const struct {
        const char* what;
        bool shot;
        bool rectanglesOnly;
        bool sourceLink, middleLink, lastLink;
        bool hit;
        const char* lit;  // energypath01..04
        bool closed;
    } rows[] = {
        {"not hit: nothing examined", false, false, true, true, true, false, "0000", false},
        {"only the rectangles met the bullet", true, true, true, true, true, false, "0000", false},
        {"hit, every link made", true, false, true, true, true, true, "1111", true},
        {"hit, first path off its source", true, false, false, true, true, true, "0000", false},
        {"hit, second path off the first", true, false, true, false, true, true, "1000", false},
        {"hit, fourth path off the third", true, false, true, true, false, true, "1110", false},
        {"hit, the fourth link alone made", true, false, false, false, true, true, "0000", false},
    };
    GameTest::GameTestHarness h;
    BuildChains(h);
    Level7Class& script = Script(h);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RestartFrame(h);
        ASSERT_FALSE(script.source1Hit);
        ASSERT_EQ(Lit(h, kChain1), "0000");
        if (!row.sourceLink) MoveTo(h, "energypath01", 1000.0f, 1000.0f);
        if (!row.middleLink) MoveTo(h, "energypath02", 1200.0f, 1000.0f);
        if (!row.lastLink) MoveTo(h, "energypath04", 1400.0f, 1000.0f);
        h.Step(2);
        if (row.shot) Shoot(h, kChain1, row.rectanglesOnly);
        h.Step(3);
        EXPECT_EQ(script.source1Hit, row.hit);
        EXPECT_EQ(SourcePowered(h, kChain1), row.hit);
        EXPECT_EQ(Lit(h, kChain1), row.lit);
        EXPECT_EQ(script.chain1Closed, row.closed);
        EXPECT_FALSE(script.source2Hit);
        EXPECT_EQ(Lit(h, kChain2), "0000");
        EXPECT_FALSE(script.exitOpen);
        EXPECT_FALSE(h.Find<ExitClass>("exit")->enabled);
    }
}

// Source 2 first powers only source 2; the exit opens the frame after the
// second chain closes, shuts the frame after a link breaks, and a restart
// clears everything: both sources must be hit again.
TEST(Level7Script, ExitFollowsBothChainsOneFrameLate) {
    GameTest::GameTestHarness h;
    BuildChains(h);
    Level7Class& script = Script(h);
    ExitClass* exit = h.Find<ExitClass>("exit");
    ASSERT_NE(exit, nullptr);
    h.Step(2);
    EXPECT_FALSE(exit->enabled);  // the script shuts the door the exit opens with

    Shoot(h, kChain2);
    h.Step(2);
    EXPECT_TRUE(script.source2Hit);
    EXPECT_TRUE(SourcePowered(h, kChain2));
    EXPECT_TRUE(script.chain2Closed);
    EXPECT_EQ(Lit(h, kChain2), "1111");
    EXPECT_FALSE(script.source1Hit);
    EXPECT_FALSE(SourcePowered(h, kChain1));
    EXPECT_EQ(Lit(h, kChain1), "0000");  // linked, but its source is not hit
    EXPECT_FALSE(exit->enabled);

    // Frame by frame from the shot at source 1.
    MoveTo(h, "bulletA", 30.0f, kChain1.y);
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) {
        h.Step();
        frames.push_back(std::string(script.source1Hit ? "hit " : "- ") + (script.chain1Closed ? "closed " : "open ") +
                         (exit->enabled ? "enabled" : "shut"));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"- open shut", "hit open shut", "hit closed shut",
                                                "hit closed enabled"}));
    MoveTo(h, "bulletA", kAwayX, kAwayY);
    h.Step(2);
    EXPECT_TRUE(exit->enabled);
    EXPECT_TRUE(script.exitOpen);

    // A broken last link: the chain opens in the frame the script sees the
    // missing contact, the exit one frame later.
    MoveTo(h, "energypath24", 1400.0f, 1000.0f);
    frames.clear();
    for (int i = 0; i < 3; ++i) {
        h.Step();
        frames.push_back(std::string(script.chain2Closed ? "closed " : "open ") + (exit->enabled ? "enabled" : "shut"));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"closed enabled", "open enabled", "open shut"}));
    EXPECT_EQ(Lit(h, kChain2), "1110");
    // Mended again (the paths are re-examined every frame).
    MoveTo(h, "energypath24", 340.0f, kChain2.y);
    h.Step(3);
    EXPECT_TRUE(script.chain2Closed);
    EXPECT_TRUE(exit->enabled);

    // A restart: flags cleared, sources and paths back off; with every link
    // still made nothing lights until the sources are hit again.
    RestartFrame(h);
    EXPECT_FALSE(script.source1Hit || script.source2Hit || script.chain1Closed || script.chain2Closed ||
                 script.exitOpen);
    h.Step(5);
    EXPECT_EQ(Lit(h, kChain1), "0000");
    EXPECT_EQ(Lit(h, kChain2), "0000");
    EXPECT_FALSE(SourcePowered(h, kChain1) || SourcePowered(h, kChain2));
    EXPECT_FALSE(exit->enabled);
    Shoot(h, kChain1);
    Shoot(h, kChain2);
    h.Step(3);
    EXPECT_TRUE(exit->enabled);
}

// The ten entries at the start and in a restart frame; slots the level does
// not name keep what they hold; other frames leave the table alone.
TEST(Level7Script, WiringWrittenAtStartAndInRestartFrames) {
    GameTest::GameTestHarness h;
    MyGame& game = h.Game();
    game.ClearNameTables();
    (*game.TileObjectNames(7))[2] = "kept";
    BuildChains(h);
    const auto row = [&](int tile) { return Row(game, tile); };
    const auto expectWiring = [&] {
        EXPECT_EQ(row(2), (std::vector<std::string>{"energysource01", "energypath01", " ", " "}));
        EXPECT_EQ(row(6), (std::vector<std::string>{"device01", " ", " ", " "}));
        EXPECT_EQ(row(7), (std::vector<std::string>{"sentry01", "device02", "kept", " "}));
        EXPECT_EQ(row(8), (std::vector<std::string>{"exit", "energypath04", "energypath24", " "}));
        EXPECT_EQ(row(12), (std::vector<std::string>{"energysource02", "energypath21", " ", " "}));
        for (int tile : {1, 3, 4, 5, 9, 10, 11, 13, 14, 15, 16, 17})
            EXPECT_EQ(row(tile), (std::vector<std::string>(4, " "))) << "tile " << tile;
    };
    expectWiring();
    (*game.TileObjectNames(8))[1] = "moved";
    (*game.TileObjectNames(2))[0] = " ";
    h.Step(2);
    EXPECT_EQ((*game.TileObjectNames(8))[1], "moved");
    RestartFrame(h);
    expectWiring();
}

// Strictly below y -1350 the player asks for a restart, every frame until
// one is under way.
TEST(Level7Script, FallTestBelowMinus1350) {
    GameTest::GameTestHarness h;
    BuildChains(h, true, 0.0f);
    LevelScriptTest::ExpectStrictFallTest(h, Level7Class::kFallLimitY);
}
