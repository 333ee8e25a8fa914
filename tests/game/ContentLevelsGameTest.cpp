// The content of the intro and of level 1 as the real factory builds it from
// the game's tables: the row counts, the snapshot, and the set-up the level
// scripts rely on.
#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Game_ContentTable.h"
#include "Game_ExitClass.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ContentTest::ContentGame;

// One field of one object of the dump taken right after the build (before
// OnStart and the first update): the rest of its line after the key.
std::string DumpField(const std::string& dump, const std::string& objectLine, const std::string& key) {
    const std::size_t start = dump.find(objectLine + "\n");
    if (start == std::string::npos) return "no object";
    std::istringstream lines(dump.substr(start + objectLine.size() + 1));
    std::string line;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0)
        if (line.rfind("  " + key + " ", 0) == 0) return line.substr(key.size() + 3);
    return "no field";
}

// The objects a layer holds, each once, in the order they were added.
std::vector<Kivo::GameObject*> LayerObjects(Kivo::Level& level, std::uint32_t layer) {
    Kivo::Layer::ObjectList held;
    level.GetLayer(layer)->GetHeldObjects(held);
    std::vector<Kivo::GameObject*> objects;
    for (const auto& object : held)
        if (std::find(objects.begin(), objects.end(), object.Get()) == objects.end()) objects.push_back(object.Get());
    return objects;
}

std::map<std::uint32_t, std::size_t> HeldAtCollisionLoad(const ContentTest::RecordingFactory& factory,
                                                         std::uint32_t level) {
    std::map<std::uint32_t, std::size_t> held;
    for (const auto& load : factory.loads)
        if (load.level == level) held[load.layer] = load.held;
    return held;
}

bool HasCollisionObject(const char* name) {
    const auto* sprite = Kivo::FindObject<Kivo::Sprite>(Core::String(name));
    return sprite && sprite->GetCollisionObject() != nullptr;
}

}  // namespace

TEST(Content_Intro, RowsSnapshotAndHiddenSprites) {
    ContentGame game(GameContent::GameContentTables(), 0);
    EXPECT_EQ(game.Factory().CheckSnapshot(0), "");
    const auto held = HeldAtCollisionLoad(game.Factory(), 0);
    EXPECT_EQ(held.at(0), 1u);
    EXPECT_EQ(held.at(1), 2u);
    EXPECT_EQ(held.at(2), 1u);  // the camera

    struct Row {
        const char* name;
        int actor;
        float z;
        bool hud;
    };
    for (const Row& row : {Row{"blackLoading", 0, 0.1f, true}, Row{"stennicklogo", 1, 0.1f, false},
                           Row{"kvlogo", 2, 0.1f, false}}) {
        SCOPED_TRACE(row.name);
        const auto* sprite = game.Find<Kivo::Sprite>(row.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_FALSE(sprite->GetVisible());
        EXPECT_FLOAT_EQ(sprite->GetOpacity(), 1.0f);
        EXPECT_EQ(sprite->GetCollisionActorIndex(), row.actor);
        EXPECT_EQ(sprite->GetCollisionObject(), nullptr);
        EXPECT_FLOAT_EQ(sprite->GetZOrder(), row.z);
        EXPECT_EQ(sprite->IsHUDObject(), row.hud);
    }
}

TEST(Content_Level1, RowsSnapshotAndTheSetUpTheScriptsUse) {
    ContentGame game(GameContent::GameContentTables(), 1);
    ContentTest::RecordingFactory& factory = game.Factory();
    EXPECT_EQ(factory.CheckSnapshot(1), "");
    const auto held = HeldAtCollisionLoad(factory, 1);
    EXPECT_EQ(held.at(0), 20u);
    EXPECT_EQ(held.at(1), 53u);
    EXPECT_EQ(held.at(3), 29u);

    // HUD: the skip caption keeps the gap for the RETURN-key picture.
    const auto* skip = game.Find<Kivo::Text>("skipText");
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(std::string(skip->GetText().View()), "Press" + std::string(31, ' ') + "to skip\n");
    EXPECT_EQ(skip->GetText().View().size(), 44u);
    const auto* grey = game.Find<Kivo::Sprite>("greyOverlay");
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->GetPosition(), Math::Point2D(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(grey->GetScaleX(), 640.0f);
    EXPECT_FLOAT_EQ(grey->GetScaleY(), 384.0f);
    // Of the HUD only "youSureMenu" (frame 2) has a collision object.
    for (Kivo::GameObject* object : LayerObjects(*game.Level(), 0)) {
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object);
        if (!sprite) continue;
        SCOPED_TRACE(sprite->GetName().View());
        const bool question = sprite->GetName().View() == "youSureMenu";
        EXPECT_EQ(sprite->GetCollisionObject() != nullptr, question);
        if (question) {
            EXPECT_EQ(sprite->GetCurrentFrameIndex(), 2);
        }
    }
    // The title menu.
    const auto* start = game.Find<Kivo::Sprite>("startButton");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->GetCollisionObject(), nullptr);
    EXPECT_TRUE(start->GetCollisionObject()->GetCanCollid(0));
    EXPECT_TRUE(start->GetCollisionObject()->GetCanCollid(1));
    EXPECT_FALSE(start->GetCollisionObject()->GetCanCollid(2));
    EXPECT_TRUE(start->GetCollisionObject()->GetUpdateOnIdle());
    for (const char* gear : {"gear01", "gear02", "gear03"}) {
        const auto* sprite = game.Find<Kivo::Sprite>(gear);
        ASSERT_NE(sprite, nullptr) << gear;
        EXPECT_EQ(sprite->GetCollisionActorIndex(), 29) << gear;
    }

    // Play layer. Repeated names find the first one created.
    const auto* tile = game.Find<Kivo::Sprite>("tile01");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetPosition(), Math::Point2D(-1394.0f, 0.0f));
    const auto* black = game.Find<Kivo::Sprite>("blackTile");
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->GetPosition(), Math::Point2D(-1394.0f, -497.0f));
    const std::vector<Kivo::GameObject*> play = LayerObjects(*game.Level(), 1);
    ASSERT_GE(play.size(), 53u);
    EXPECT_EQ(game.Find<Kivo::ParticleSystem>("particleSystem0"), play[49]);  // row 50, not layer 3's
    EXPECT_EQ(game.Find<Kivo::GameObject>("masterRain"), play[15]);
    // The sounds: only the level sound plays.
    for (Kivo::GameObject* object : play) {
        if (auto* sound = dynamic_cast<Kivo::Sound*>(object)) {
            EXPECT_EQ(sound->IsPlaying(), sound->GetName().View() == "levelsound") << sound->GetName().View();
        }
    }
    // No collision object, yet the actor is recorded; the hint has a body.
    for (const auto& [name, actor] : std::vector<std::pair<const char*, int>>{
             {"activationWave", 20}, {"activationWave2", 22}, {"boulder2", 21}}) {
        const auto* sprite = game.Find<Kivo::Sprite>(name);
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_EQ(sprite->GetCollisionObject(), nullptr) << name;
        EXPECT_EQ(sprite->GetCollisionActorIndex(), actor) << name;
    }
    const auto* hint = game.Find<Kivo::Sprite>("movementTutorial");
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->GetRigidBodyId(), 0);
    // The exit and the player before the level started, and after.
    const std::string& dump = factory.dumps.at(1);
    EXPECT_EQ(DumpField(dump, "object 15 sprite \"exit\"", "z"), "0");
    EXPECT_EQ(DumpField(dump, "object 40 sprite \"player\"", "z"), "1");
    EXPECT_EQ(DumpField(dump, "object 40 sprite \"player\"", "position"), "-1234 -26");
    EXPECT_EQ(game.Find<PlayerClass>("player")->GetCollisionActorIndex(), 23);

    // Background: every sprite has a collision object; the islands of rows
    // 13, 14, 17, 22, 23 and 25 show their second frame.
    const std::vector<Kivo::GameObject*> back = LayerObjects(*game.Level(), 3);
    ASSERT_EQ(back.size(), 29u);
    int withCollision = 0;
    for (std::size_t i = 0; i < back.size(); ++i) {
        auto* sprite = dynamic_cast<Kivo::Sprite*>(back[i]);
        if (!sprite) continue;
        withCollision += sprite->GetCollisionObject() != nullptr;
        const int row = static_cast<int>(i) + 1;
        if (row >= 13) {
            const bool second = row == 13 || row == 14 || row == 17 || row == 22 || row == 23 || row == 25;
            EXPECT_EQ(sprite->GetCurrentFrameIndex(), second ? 1 : 0) << "row " << row;
        }
    }
    EXPECT_EQ(withCollision, 27);

    // The level flow starts at the intro: straight to level 1, which is built
    // again and started.
    game.Game().LevelSM->ChangeState("LEVEL1");
    game.Step(2);
    ASSERT_EQ(factory.built, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_FLOAT_EQ(game.Find<ExitClass>("exit")->GetZOrder(), 2.0f);
    EXPECT_FLOAT_EQ(game.Find<PlayerClass>("player")->GetZOrder(), 5.0f);
    // Rain falls; a look-up of "masterRain" still finds the original.
    game.Step(3);
    const std::vector<Kivo::GameObject*> started = LayerObjects(*game.Level(), 1);
    EXPECT_GT(started.size(), 53u);
    EXPECT_EQ(game.Find<RainClass>("masterRain"), started[15]);
    EXPECT_TRUE(HasCollisionObject("tile02"));
}
