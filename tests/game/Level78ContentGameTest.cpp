// The content of levels 7 and 8 as the game's factory builds it from the
// game's tables, one Game per level: each level against its snapshot, the
// facts its script, the player and the game's machines rely on, and the
// support checker over its play layer.

#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Game_ExitClass.h"
#include "Game_Level7Class.h"
#include "Game_Level8Class.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "SupportChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <set>
#include <string>
#include <vector>

using ContentTest::CanCollide;
using ContentTest::ContentGame;

namespace {

std::vector<std::string> Names(const std::vector<Kivo::GameObject*>& objects) {
    std::vector<std::string> names;
    for (const Kivo::GameObject* object : objects) names.push_back(object ? object->GetName().ToStdString() : "?");
    return names;
}

// Drawn in screen space (sprites and texts; anything else is not).
bool IsHud(const Kivo::GameObject* object) {
    if (const auto* sprite = dynamic_cast<const Kivo::Sprite*>(object)) return sprite->IsHUDObject();
    if (const auto* text = dynamic_cast<const Kivo::Text*>(object)) return text->IsHUDObject();
    return false;
}

std::set<std::string> Distinct(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

// The sprites of `objects` without a collision object.
std::vector<std::string> WithoutCollision(const std::vector<Kivo::GameObject*>& objects) {
    std::vector<std::string> names;
    for (Kivo::GameObject* object : objects)
        if (dynamic_cast<Kivo::Sprite*>(object) && !object->GetCollisionObject())
            names.push_back(object->GetName().ToStdString());
    return names;
}

// The sounds of `objects` that play.
std::vector<std::string> Playing(const std::vector<Kivo::GameObject*>& objects) {
    std::vector<std::string> names;
    for (Kivo::GameObject* object : objects)
        if (auto* sound = dynamic_cast<Kivo::Sound*>(object); sound && sound->IsPlaying())
            names.push_back(sound->GetName().ToStdString());
    return names;
}

// What differs between the builds of levels 7 and 8 beyond the play layer.
struct BuildFacts {
    std::uint32_t level;
    std::size_t playRows;
    std::string chapterText;
    float cheeseback2Z;
    std::size_t cheesegrd2Row;
    float cheesegrd2Z;
    float spaceshipZ;
};

// The build against its snapshot and its layer counts. Levels 7 and 8 share
// their HUD but for the chapter caption, and their backdrop but for three
// pictures; layer 2 holds only the camera; the play layer's names are
// unique and recur in no other layer. Answers the play layer's objects.
template <typename LevelClass>
std::vector<Kivo::GameObject*> ExpectBuild(ContentGame& game, const BuildFacts& facts) {
    ContentTest::RecordingFactory& factory = game.Factory();
    const std::uint32_t level = facts.level;
    EXPECT_NE(dynamic_cast<LevelClass*>(game.Level()), nullptr);
    EXPECT_EQ(factory.CheckSnapshot(level), "");
    const auto held = factory.HeldAtCollisionLoad(level);
    EXPECT_EQ(held.at(0), 13u);
    EXPECT_EQ(held.at(1), facts.playRows);
    EXPECT_EQ(held.at(2), 1u);  // the camera; the file is still read
    Kivo::Layer::ObjectList inLayer2;
    game.Level()->GetLayer(2u)->GetHeldObjects(inLayer2);
    std::set<Kivo::GameObject*> inLayer2Objects;
    for (const auto& object : inLayer2) inLayer2Objects.insert(object.Get());  // held by name too
    EXPECT_EQ(Names({inLayer2Objects.begin(), inLayer2Objects.end()}), std::vector<std::string>{"camera0"});

    const std::vector<Kivo::GameObject*> hud = factory.Built(level, 0);
    EXPECT_EQ(hud.size(), 13u);
    EXPECT_EQ(Distinct(Names(hud)).size(), 13u);
    for (Kivo::GameObject* object : hud) {
        if (!object) continue;
        const std::string name = object->GetName().ToStdString();
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsHud(object));
        EXPECT_EQ(object->GetCollisionObject() != nullptr, name == "blackLoad" || name == "youSureMenu");
    }
    const auto* chapter = game.Find<Kivo::Text>("chapterText");
    EXPECT_TRUE(chapter && chapter->GetText().ToStdString() == facts.chapterText && !chapter->GetVisible());

    const std::vector<Kivo::GameObject*> back = factory.Built(level, 3);
    EXPECT_EQ(held.at(3), 15u);
    if (back.size() != 15u || std::count(back.begin(), back.end(), nullptr) != 0) {
        ADD_FAILURE() << "layer 3 holds " << back.size() << " rows";
        return {};
    }
    for (Kivo::GameObject* object : back) {
        EXPECT_FALSE(IsHud(object)) << object->GetName().ToStdString();
        EXPECT_NE(object->GetCollisionObject(), nullptr) << object->GetName().ToStdString();
    }
    const std::vector<std::string> names = Names(back);
    EXPECT_EQ(std::count(names.begin(), names.end(), "cheesetop"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "cheesemid"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "cheesegrd1"), 2);
    EXPECT_EQ(names[facts.cheesegrd2Row - 1], "cheesegrd2");
    EXPECT_FLOAT_EQ(back[facts.cheesegrd2Row - 1]->GetZOrder(), facts.cheesegrd2Z);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("cheeseback2")->GetZOrder(), facts.cheeseback2Z);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("spaceship")->GetZOrder(), facts.spaceshipZ);
    EXPECT_EQ(game.Find<Kivo::Sprite>("cheeseback2")->GetCurrentAnimationName().ToStdString(), "CHEESEBACK3");

    // The play layer: unique names, none of which recurs in another layer.
    const std::vector<Kivo::GameObject*> play = factory.Built(level, 1);
    EXPECT_EQ(play.size(), facts.playRows);
    const std::set<std::string> playNames = Distinct(Names(play));
    EXPECT_EQ(playNames.size(), facts.playRows);
    for (const std::string& name : Names(hud)) EXPECT_EQ(playNames.count(name), 0u) << name;
    for (const std::string& name : names) EXPECT_EQ(playNames.count(name), 0u) << name;
    return play;
}

// The player settles `drop` below its start on `carrier`; everything that
// should stand on something does, but `hanging` (fixed to a ceiling or a
// wall of its tile: see TurnAndCheck).
void ExpectSupports(ContentGame& game, float playerStartY, float drop, const std::string& carrier,
                    const std::vector<std::string>& hanging) {
    testing::internal::CaptureStderr();
    const auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); }, {{"player", playerStartY - drop, carrier}});
    EXPECT_EQ(SupportCheck::Failures(rests), "");
    SupportCheck::Options options;
    options.skipNames = hanging;
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u), options);
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("cannot be opened"), std::string::npos) << messages;
}

// Turns each tile by its quarter turns, one turn after the other, then
// checks that everything stands (what hung now stands on the turned tile)
// and where `object` ended up.
void TurnAndCheck(ContentGame& game, const std::vector<std::pair<const char*, int>>& turns, const char* object,
                  float x, float y) {
    for (const auto& [name, quarters] : turns) {
        TileClass* tile = game.Find<TileClass>(name);
        ASSERT_NE(tile, nullptr) << name;
        for (int q = 0; q < quarters; ++q) {
            tile->turning = true;
            for (int frame = 0; frame < 30 && tile->turning; ++frame) game.Step();
            ASSERT_FALSE(tile->turning) << name;
        }
    }
    game.Step();
    const Kivo::Sprite* sprite = game.Find<Kivo::Sprite>(object);
    ASSERT_NE(sprite, nullptr) << object;
    EXPECT_NEAR(sprite->GetPositionX(), x, 0.5f) << object;  // 5-degree steps drift a little
    EXPECT_NEAR(sprite->GetPositionY(), y, 0.5f) << object;
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u));
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
}

// Entered through the level flow (which clears the name tables before the
// level starts) the level's wiring stands and the grid is 3 x 3; a restart
// through MyGame's restart fade writes the wiring again.
void EnterThroughFlowAndRestart(ContentGame& game, std::uint32_t level, int tile, int slot, const char* name) {
    MyGame& myGame = game.Game();
    myGame.LevelSM->ChangeState(level == 7 ? "LEVEL7" : "LEVEL8");
    game.Step(2);
    ASSERT_EQ(game.Factory().built, (std::vector<std::uint32_t>{level, level}));
    EXPECT_EQ(myGame.gridColumns, 3);
    EXPECT_EQ(myGame.gridRows, 3);
    EXPECT_EQ((*myGame.TileObjectNames(tile))[static_cast<std::size_t>(slot)], name);
    (*myGame.TileObjectNames(tile))[static_cast<std::size_t>(slot)] = "lost";
    myGame.RequestRestart();
    bool restarted = false;
    for (int frame = 0; frame < 300 && (myGame.restartBusy || myGame.restartState != 0); ++frame) {
        game.Step();
        restarted = restarted || myGame.restartState == 1;
    }
    EXPECT_TRUE(restarted);
    EXPECT_FALSE(myGame.restartBusy);
    EXPECT_EQ((*myGame.TileObjectNames(tile))[static_cast<std::size_t>(slot)], name);
    EXPECT_EQ(game.Factory().built.size(), 2u);  // a restart does not build the level again
}

}  // namespace

TEST(Content_Level7, RowsSnapshotFactsAndSupports) {
    ContentGame game(GameContent::GameContentTables(), 7);
    const std::vector<Kivo::GameObject*> play = ExpectBuild<Level7Class>(game, {7, 42, "", 0.05f, 8, 0.1f, 0.5f});
    ASSERT_EQ(play.size(), 42u);
    // The master bullet lies far outside the puzzle but inside the layer's
    // collision grid, with its collision object.
    const auto* bullet = game.Find<Kivo::Sprite>("bulletA");
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->GetPosition(), Math::Point2D(-5000.0f, 3000.0f));
    EXPECT_NE(bullet->GetCollisionObject(), nullptr);
    const Kivo::Layer& layer1 = *game.Level()->GetLayer(1u);
    const Math::Point2D origin = layer1.GetGridOrigin();
    EXPECT_GE(-5000.0f, origin.x);
    EXPECT_LE(-5000.0f, origin.x + static_cast<float>(layer1.GetGridWidth()));
    EXPECT_GE(3000.0f, origin.y);
    EXPECT_LE(3000.0f, origin.y + static_cast<float>(layer1.GetGridHeight()));
    EXPECT_EQ(CanCollide(bullet), (std::vector<int>{0, 1}));
    EXPECT_EQ(bullet->GetCollisionObject()->GetZ_Collision(), 3);

    EXPECT_EQ(game.Find<Kivo::Sprite>("energypath01")->GetAnimationsCount(), 2);
    EXPECT_EQ(game.Find<Kivo::Sprite>("energypath21")->GetAnimationsCount(), 1);
    EXPECT_EQ(game.Find<Kivo::Sprite>("energypath01")->GetCurrentAnimationIndex(), 0);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("energysource02")->GetRotationAngle(), 180.0f);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("energysource01")->GetRotationAngle(), 0.0f);
    EXPECT_EQ(WithoutCollision(play), (std::vector<std::string>{"activationWave", "activationWave2"}));
    EXPECT_EQ(Playing(play), (std::vector<std::string>{"levelsound"}));
    PlayerClass* player = game.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(CanCollide(player), (std::vector<int>{0, 3}));  // a bullet reaches it
    // The level's wiring is written at its start.
    EXPECT_EQ((*game.Game().TileObjectNames(7))[0], "sentry01");
    EXPECT_EQ((*game.Game().TileObjectNames(8))[2], "energypath24");

    // energysource02 hangs upside down under tile12's shelf until two turns
    // stand it on it.
    ExpectSupports(game, -520.0f, 20.0f, "tile06", {"energysource02"});
    TurnAndCheck(game, {{"tile12", 2}}, "energysource02", 500.0f, -1103.0f);
    // The script keeps the exit shut until both chains close.
    EXPECT_FALSE(game.Find<ExitClass>("exit")->enabled);
    // The player's dying strip is found by name.
    player->SetCurrentAnimationName("DIE", false);
    EXPECT_EQ(player->GetCurrentAnimationIndex(), 4);

    EnterThroughFlowAndRestart(game, 7, 7, 1, "device02");
    auto* script = dynamic_cast<Level7Class*>(game.Level());
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->source1Hit || script->source2Hit || script->exitOpen);
}

TEST(Content_Level8, RowsSnapshotFactsAndSupports) {
    ContentGame game(GameContent::GameContentTables(), 8);
    const std::vector<Kivo::GameObject*> play = ExpectBuild<Level8Class>(game, {8, 34, "s", 0.09f, 14, 0.6f, 0.7f});
    ASSERT_EQ(play.size(), 34u);
    EXPECT_EQ(game.Find<Kivo::GameObject>("device02"), nullptr);
    EXPECT_EQ(game.Find<Kivo::GameObject>("tileDisabledSound"), nullptr);
    for (const char* tile : {"tile01", "tile02", "tile03", "tile06", "tile07", "tile08", "tile11", "tile12"}) {
        SCOPED_TRACE(tile);
        const TileClass* sprite = game.Find<TileClass>(tile);
        ASSERT_NE(sprite, nullptr);
        const std::vector<int> expected = std::string(tile) == "tile01" ? std::vector<int>{1} : std::vector<int>{1, 3};
        EXPECT_EQ(CanCollide(sprite), expected);
    }
    EXPECT_EQ(game.Find<TileClass>("tile13"), nullptr);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("tile08")->GetRotationAngle(), 90.0f);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sprite>("exit")->GetRotationAngle(), 180.0f);
    EXPECT_EQ(WithoutCollision(play), (std::vector<std::string>{"activationWave", "activationWave2"}));
    EXPECT_EQ(Playing(play), (std::vector<std::string>{"levelsound"}));
    EXPECT_EQ((*game.Game().TileObjectNames(11))[2], "device04");

    // device03 stands on tile08's wall and the exit hangs under tile02's top
    // block until three turns of tile08 and two of tile02 stand them upright.
    ExpectSupports(game, -169.0f, 8.0f, "tile01", {"device03", "exit"});
    TurnAndCheck(game, {{"tile08", 3}, {"tile02", 2}}, "device03", 991.0f, -669.0f);
    EXPECT_NEAR(game.Find<Kivo::Sprite>("exit")->GetPositionY(), -153.0f, 0.5f);
    // Without a dying strip the player falls back to its first strip.
    PlayerClass* player = game.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    player->SetCurrentAnimationIndex(1, false);
    player->SetCurrentAnimationName("DIE", false);
    EXPECT_EQ(player->GetCurrentAnimationIndex(), 0);
    EXPECT_EQ(player->GetCurrentAnimationName().ToStdString(), "PLAYER_WALKING");

    EnterThroughFlowAndRestart(game, 8, 11, 2, "device04");
}
