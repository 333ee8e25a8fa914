// Level 6's script on a level built in code: the sea-life batches (their
// cadence, the draws in order and the copies made from given draws), the
// picture swap of the three tiles, tile08's start pose, the restart frames
// and the fall test.

#include "EmptyGameLevels.h"
#include "Game_Level6Class.h"
#include "Game_LevelNames.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_Random.h"
#include "Math_Vector2D.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using GameTest::GameTestHarness;

constexpr std::uint32_t kLevel = 6;

// f of a draw, as the framework's random functions take it.
float Fraction(int r) { return static_cast<float>(static_cast<double>(r) / 32767.0); }

// The copies of `master` in layer `layer` (the masters themselves left out).
std::vector<Kivo::Sprite*> Copies(Kivo::Level& level, std::uint32_t layer, const Kivo::Sprite* master) {
    std::vector<Kivo::Sprite*> copies;
    Kivo::Layer::ObjectList held;
    level.GetLayer(layer)->GetHeldObjects(held);
    for (const auto& object : held) {
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object.Get());
        if (!sprite || sprite == master || sprite->GetName() != master->GetName()) continue;
        if (std::find(copies.begin(), copies.end(), sprite) == copies.end()) copies.push_back(sprite);
    }
    return copies;
}

// Level 6 with its four layers: the masters (hidden, with bodies) and the
// three picture tiles of seven frames in layer 1, the player far from them.
struct Level6Fixture {
    explicit Level6Fixture(bool withTiles = true) {
        h.Factory().SetLevel(kLevel, [withTiles] {
            Core::SmartPointer<Kivo::Level> level = CreateEmptyGameLevel(kLevel);
            for (int i = 0; i < 4; ++i) level->AddLayer(Core::SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer(0.0f)));
            Kivo::Layer& play = *level->GetLayer(1u);
            play.AddGameObject(GameTest::Place<Kivo::Sprite>("blackLoad", 0, 0).Get());  // the restart's fade
            for (const char* name : {"masterFish", "masterBubble", "masterJelly"}) {
                auto master = GameTest::Place<Kivo::Sprite>(name, -900, 300);
                master->SetVisible(false);
                play.AddGameObject(master.Get());
                PuzzleTest::GiveBody(*master, 0.0f);
            }
            struct Tile {
                const char* name;
                float x, y, angle;
                int frame;
            };
            const Tile tiles[] = {{"tile03", 1000, 0, 0, 1}, {"tile08", 1000, -500, 90, 1}, {"tile12", 501, -1000, 0, 1}};
            for (const Tile& t : tiles) {
                if (!withTiles) break;
                auto tile = GameTest::Place<TileClass>(t.name, t.x, t.y,
                                                       PuzzleTest::Animations({{"LEVEL6", "LEVEL6", 3, 3, 7}}));
                tile->SetRotationAngle(t.angle);
                tile->SetCurrentFrameIndex(t.frame);
                play.AddGameObject(tile.Get());
            }
            play.AddGameObject(GameTest::Place<PlayerClass>("player", -122, -382).Get());
            return level;
        });
        h.SwitchLevel(kLevel);
    }
    Level6Class* Level() { return dynamic_cast<Level6Class*>(h.Game().GetCurrentLevel()); }
    TileClass* Tile(const char* name) { return h.Find<TileClass>(name); }
    std::array<int, 3> Frames() {
        return {Tile("tile03")->GetCurrentFrameIndex(), Tile("tile08")->GetCurrentFrameIndex(),
                Tile("tile12")->GetCurrentFrameIndex()};
    }

    GameTestHarness h;
};

}  // namespace

// A batch every 62 frames: NO_FISH's hold of 1.0 s fires in its 61st update
// (sixty steps of the float 1/60 add up to just under 1), then FISH for one
// frame. Six draws a batch without a jellyfish and ten with one; FISHIESSM keeps its
// rhythm across a restart and the copies stay.
TEST(Level6Script, SpawnCadenceAcrossARestart) {
    Level6Fixture f(false);
    ASSERT_NE(f.Level(), nullptr);
    const Kivo::Sprite* fish = f.h.Find<Kivo::Sprite>("masterFish");
    std::vector<int> batchFrames;
    std::vector<std::size_t> draws;
    std::size_t fishCount = Copies(*f.Level(), 1, fish).size();
    for (int frame = 1; frame <= 320; ++frame) {
        if (frame == 150) f.h.Game().RequestRestart();
        Kivo::ScopedRandomDraws counted;
        f.h.Step();
        const std::size_t now = Copies(*f.Level(), 1, fish).size();
        if (now != fishCount) {
            EXPECT_EQ(now, fishCount + 2) << frame;
            batchFrames.push_back(frame);
            draws.push_back(counted.GetDrawCount());
        }
        fishCount = now;
    }
    ASSERT_GE(batchFrames.size(), 5u);
    for (std::size_t i = 1; i < batchFrames.size(); ++i) EXPECT_EQ(batchFrames[i] - batchFrames[i - 1], 62) << i;
    for (const std::size_t n : draws) EXPECT_TRUE(n == 6 || n == 10) << n;
}

// The values of a batch from given draws, in the order they are taken: the
// two fish (y = 200 - r mod 3200), the bubble's side, rise and scale, the
// jellyfish test and, when it passes, its x, rise, depth and scale.
TEST(Level6Script, SpawnValuesFromGivenDraws) {
    Level6Fixture f(false);
    Level6Class* level = f.Level();
    ASSERT_NE(level, nullptr);
    const Kivo::Sprite* fish = f.h.Find<Kivo::Sprite>("masterFish");
    const Kivo::Sprite* bubble = f.h.Find<Kivo::Sprite>("masterBubble");
    const Kivo::Sprite* jelly = f.h.Find<Kivo::Sprite>("masterJelly");
    struct Row {
        const char* what;
        std::vector<int> draws;
        float fishY[2];
        bool bubbleRight;
        float bubbleRise;
        bool jellyfish;
        float jellyRise;
        float jellyZ;
    };
    // RandomIntegerInRange(a, b) = a + nearest(f x (b - a)), halves down.
    const Row rows[] = {
        {"left bubble, no jellyfish", {5000, 3199, 0, 32767, 16384, 0}, {-1600, -2999}, false, 10, false, 0, 0},
        {"right bubble, a jellyfish in front",
         {32767, 3200, 32767, 0, 0, 16384, 32767, 32767, 0, 32767},
         {-567, 200}, true, 5, true, 10, 1.1f},
        {"a jellyfish behind", {0, 100, 10000, 10000, 10000, 16384, 1000, 0, 32767, 12345},
         {200, 100}, false, 7, true, 8, -0.1f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto fishBefore = Copies(*level, 1, fish);
        const auto bubblesBefore = Copies(*level, 3, bubble);
        const auto jelliesBefore = Copies(*level, 1, jelly);
        {
            Kivo::ScopedRandomDraws given(row.draws);
            level->SpawnSeaLife();
            EXPECT_EQ(given.GetDrawCount(), row.draws.size());
        }
        const auto fishAfter = Copies(*level, 1, fish);
        ASSERT_EQ(fishAfter.size(), fishBefore.size() + 2);
        for (int i = 0; i < 2; ++i) {
            const Kivo::Sprite* copy = fishAfter[fishBefore.size() + static_cast<std::size_t>(i)];
            Math::Vector2D velocity;
            ASSERT_TRUE(copy->GetVelocity(velocity));
            EXPECT_FLOAT_EQ(velocity.x, i == 0 ? -15.0f : -10.0f);
            EXPECT_FLOAT_EQ(velocity.y, 0.0f);
            EXPECT_EQ(copy->GetPositionY(), row.fishY[i]);
            EXPECT_EQ(copy->GetPositionX(), 3000.0f);
            EXPECT_EQ(copy->GetZOrder(), 0.5f);
            EXPECT_TRUE(copy->GetVisible());
            EXPECT_EQ(copy->GetLifeTime(), 40.0f);
        }
        const auto bubblesAfter = Copies(*level, 3, bubble);
        ASSERT_EQ(bubblesAfter.size(), bubblesBefore.size() + 1);
        const Kivo::Sprite* b = bubblesAfter.back();
        Math::Vector2D rise;
        ASSERT_TRUE(b->GetVelocity(rise));
        EXPECT_FLOAT_EQ(rise.y, row.bubbleRise);
        EXPECT_FLOAT_EQ(rise.x, 0.0f);
        EXPECT_EQ(b->GetPositionX(), row.bubbleRight ? 1103.0f : 850.0f);
        EXPECT_EQ(b->GetPositionY(), row.bubbleRight ? -1400.0f : -1850.0f);
        const float bubbleScale = 0.1f + (1.0f - 0.1f) * Fraction(row.draws[4]);
        EXPECT_FLOAT_EQ(b->GetScaleX(), bubbleScale);
        EXPECT_FLOAT_EQ(b->GetScaleY(), bubbleScale);
        EXPECT_EQ(b->GetZOrder(), 0.149f);
        EXPECT_EQ(b->GetLifeTime(), 40.0f);
        EXPECT_TRUE(b->GetVisible());
        const auto jelliesAfter = Copies(*level, 1, jelly);
        ASSERT_EQ(jelliesAfter.size(), jelliesBefore.size() + (row.jellyfish ? 1u : 0u));
        if (!row.jellyfish) continue;
        const Kivo::Sprite* j = jelliesAfter.back();
        const float x = -1445.0f + (2200.0f - -1445.0f) * Fraction(row.draws[6]);
        EXPECT_FLOAT_EQ(j->GetPositionX(), x);
        EXPECT_EQ(j->GetPositionY(), -2100.0f);
        Math::Vector2D up;
        ASSERT_TRUE(j->GetVelocity(up));
        EXPECT_FLOAT_EQ(up.y, row.jellyRise);
        EXPECT_EQ(j->GetZOrder(), row.jellyZ);
        const float jellyScale = 0.5f + (1.0f - 0.5f) * Fraction(row.draws[9]);
        EXPECT_FLOAT_EQ(j->GetScaleX(), jellyScale);
        EXPECT_EQ(j->GetLifeTime(), 50.0f);
        EXPECT_TRUE(j->GetVisible());
    }
    // The copies move off on the next frame.
    const Kivo::Sprite* first = Copies(*level, 1, fish).front();
    f.h.Step();
    EXPECT_LT(first->GetPositionX(), 3000.0f);
}

// The picture swap as a table: at 90 degrees or more frames 1 and 6 swap and
// the angle returns to 0; another frame only returns to 0; below 90 nothing
// changes.
TEST(Level6Script, PictureSwapTable) {
    Level6Fixture f;
    TileClass* tile = f.Tile("tile03");
    ASSERT_NE(tile, nullptr);
    const struct {
        int frame;
        float angle;
        int frameAfter;
        float angleAfter;
    } rows[] = {
        {1, 90, 6, 0}, {6, 90, 1, 0}, {3, 90, 3, 0}, {1, 180, 6, 0}, {6, 270, 1, 0},
        {1, 89.5f, 1, 89.5f}, {6, 45, 6, 45}, {0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.frame) + " at " + std::to_string(row.angle));
        tile->SetCurrentFrameIndex(row.frame);
        tile->SetRotationAngle(row.angle);
        Level6Class::ShowTurnAsPicture(*tile);
        EXPECT_EQ(tile->GetCurrentFrameIndex(), row.frameAfter);
        EXPECT_EQ(tile->GetRotationAngle(), row.angleAfter);
    }
}

// tile08 starts as frame 1 at 90 degrees and shows frame 6 at 0 from the
// first update; a turn of tile12 by the player shows as the other picture;
// a restart shows frames 1 / 6 / 1 in its frames and leaves tile08 in its
// converted pose after them; the fall test asks for a restart below -1700.
TEST(Level6Script, TilePicturesRestartFramesAndFall) {
    Level6Fixture f;
    MyGame& game = f.h.Game();
    ASSERT_NE(f.Level(), nullptr);
    EXPECT_EQ(f.Tile("tile08")->GetCurrentFrameIndex(), 6);
    EXPECT_EQ(f.Tile("tile08")->GetRotationAngle(), 0.0f);
    f.h.Step(3);
    EXPECT_EQ(f.Frames(), (std::array<int, 3>{1, 6, 1}));
    EXPECT_EQ(f.Tile("tile08")->GetRotationAngle(), 0.0f);

    // A quarter turn of tile12: 18 steps of 5 degrees, then the other picture.
    f.Tile("tile12")->turning = true;
    int frames = 0;
    while (f.Tile("tile12")->GetCurrentFrameIndex() == 1 && frames < 40) {
        f.h.Step();
        ++frames;
        EXPECT_LE(f.Tile("tile12")->GetRotationAngle(), 90.0f);
    }
    EXPECT_EQ(f.Tile("tile12")->GetCurrentFrameIndex(), 6);
    EXPECT_EQ(f.Tile("tile12")->GetRotationAngle(), 0.0f);
    f.h.Step(3);
    EXPECT_FALSE(f.Tile("tile12")->turning);
    EXPECT_EQ(f.Frames(), (std::array<int, 3>{1, 6, 6}));

    // tile08 as it stands when it started before the level's first update
    // (a first frame with the game paused): still turned, with that start
    // angle. The update converts the pose and makes it the start pose.
    TileClass* tile08 = f.Tile("tile08");
    tile08->SetCurrentFrameIndex(1);
    tile08->SetRotationAngle(90.0f);
    tile08->startAngle = 90.0f;
    f.h.Step();
    EXPECT_EQ(tile08->GetCurrentFrameIndex(), 6);
    EXPECT_EQ(tile08->GetRotationAngle(), 0.0f);
    EXPECT_EQ(tile08->startAngle, 0.0f);

    // A restart: frames 1 / 6 / 1 in its frames, and still after them.
    f.Tile("tile03")->SetCurrentFrameIndex(6);
    game.RequestRestart();
    int restartFrames = 0;
    for (int frame = 0; frame < 400 && game.restartBusy; ++frame) {
        f.h.Step();
        if (game.restartState != 1) continue;
        ++restartFrames;
        EXPECT_EQ(f.Frames(), (std::array<int, 3>{1, 6, 1}));
    }
    EXPECT_GT(restartFrames, 0);
    f.h.Step(5);
    EXPECT_EQ(f.Frames(), (std::array<int, 3>{1, 6, 1}));
    for (const char* name : {"tile03", "tile08", "tile12"}) EXPECT_EQ(f.Tile(name)->GetRotationAngle(), 0.0f) << name;

    // The fall test.
    PlayerClass* player = f.h.Find<PlayerClass>("player");
    PuzzleTest::JumpTo(*player, 0, -1700);
    f.h.Step(2);
    EXPECT_FALSE(game.restartBusy) << "-1700 is not below -1700";
    PuzzleTest::JumpTo(*player, 0, -1700.5f);
    f.h.Step();
    EXPECT_TRUE(game.restartBusy);
}

// A level 6 of one layer with only a fish master: the bubble's and the
// jellyfish's parts are skipped with their draws, the fish have no layer 1
// to join and are dropped; nothing else happens.
TEST(Level6Script, MissingMastersAndLayers) {
    GameTestHarness h;
    h.Factory().Set(kLevel, [](Kivo::Level&, Kivo::Layer& layer) {
        auto master = GameTest::Place<Kivo::Sprite>("masterFish", 0, 0);
        layer.AddGameObject(master.Get());
    });
    h.SwitchLevel(kLevel);
    auto* level = dynamic_cast<Level6Class*>(h.Game().GetCurrentLevel());
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetLayersCount(), 1u);
    const int draws[] = {1, 2, 3, 4, 5, 6};
    Kivo::ScopedRandomDraws given(draws);
    level->SpawnSeaLife();
    EXPECT_EQ(given.GetDrawCount(), 2u);
    EXPECT_EQ(Copies(*level, 0, h.Find<Kivo::Sprite>("masterFish")).size(), 0u);
    h.Step(130);
    EXPECT_EQ(Copies(*level, 0, h.Find<Kivo::Sprite>("masterFish")).size(), 0u);
}
