// The content of levels 5 and 6, built by the game's factory from the
// game's tables: each level against its snapshot, and the facts the level
// scripts, the level flow and the objects rely on, one Game per level.

#include "Audio_SoundSource.h"
#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Game_DeviceClass.h"
#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_Level5Class.h"
#include "Game_Level6Class.h"
#include "Game_MachineClass.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "SupportChecker.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using ContentTest::ContentGame;

namespace {

using ContentTest::CanCollide;
using ContentTest::ExpectLoopingVoice;

class LevelContent : public ContentGame {
public:
    explicit LevelContent(std::uint32_t level) : ContentGame(GameContent::GameContentTables(), level), level_(level) {}

    std::vector<Kivo::GameObject*> Built(std::uint32_t layer) { return Factory().Built(level_, layer); }
    std::vector<std::string> Names(std::uint32_t layer) {
        std::vector<std::string> names;
        for (Kivo::GameObject* object : Built(layer)) names.push_back(object ? object->GetName().ToStdString() : "?");
        return names;
    }
    // How many objects of the layer's rows the collision loader found when
    // it read the layer's file; -1 when the file was not read.
    long HeldAtLoad(std::uint32_t layer) {
        for (const auto& load : Factory().loads)
            if (load.level == level_ && load.layer == layer) return static_cast<long>(load.held);
        return -1;
    }
    std::vector<std::string> PlayingSounds(std::uint32_t layer) {
        std::vector<std::string> playing;
        for (Kivo::GameObject* object : Built(layer))
            if (auto* sound = dynamic_cast<Kivo::Sound*>(object); sound && sound->IsPlaying())
                playing.push_back(sound->GetName().ToStdString());
        return playing;
    }

private:
    std::uint32_t level_;
};

struct Counts {
    int collisions = 0;
    int bodies = 0;
    std::set<int> zValues;
};
Counts CountEngines(const std::vector<Kivo::GameObject*>& objects) {
    Counts counts;
    for (const Kivo::GameObject* object : objects) {
        if (!object) continue;
        if (const Collision2D::DynamicObject* c = object->GetCollisionObject()) {
            ++counts.collisions;
            counts.zValues.insert(c->GetZ_Collision());
        }
        if (object->GetRigidBodyId() != 0) ++counts.bodies;
    }
    return counts;
}

// The HUD of levels 5 and 6: the twelve objects of the chapter levels'
// HUD, hidden placeholder text first; collision objects only on the cover
// and the question panel, no body.
void ExpectChapterHud(LevelContent& game, float textX, float textY, const char* font) {
    const std::vector<std::string> names = {"myText",     "chapterText", "blackLoad",      "greyOverlay",
                                            "optionMenu", "optionGear",  "volumeBar",      "muteTick",
                                            "fullscreenTick", "resumeButton", "menuButton", "youSureMenu"};
    std::vector<std::string> built = game.Names(0);
    built.resize(names.size());
    EXPECT_EQ(built, names);
    auto* text = dynamic_cast<Kivo::Text*>(game.Built(0)[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText().ToStdString(), "MyText");
    EXPECT_FALSE(text->GetVisible());
    EXPECT_TRUE(text->IsHUDObject());
    EXPECT_EQ(text->GetPositionX(), textX);
    EXPECT_EQ(text->GetPositionY(), textY);
    const std::string& dump = game.Factory().dumps[game.Factory().built.back()];
    const std::string first = dump.substr(0, dump.find("object 2 "));
    EXPECT_NE(first.find(std::string("font \"") + font + "\""), std::string::npos) << first;
    std::vector<std::string> colliding;
    for (Kivo::GameObject* object : game.Built(0)) {
        ASSERT_NE(object, nullptr);
        if (object->GetCollisionObject()) colliding.push_back(object->GetName().ToStdString());
        EXPECT_EQ(object->GetRigidBodyId(), 0) << object->GetName().View();
    }
    EXPECT_EQ(colliding, (std::vector<std::string>{"blackLoad", "youSureMenu"}));
}

// The level built from the game's tables as its snapshot says, by its
// class, with these row counts in layers 0 to 3.
void ExpectBuilt(LevelContent& game, std::uint32_t level, const char* className, const std::array<std::size_t, 4>& rows) {
    ASSERT_EQ(game.Factory().built.back(), level);
    EXPECT_EQ(game.Factory().CheckSnapshot(level), "");
    EXPECT_STREQ(game.Level()->GetClassName(), className);
    for (std::uint32_t layer = 0; layer < 4; ++layer) ASSERT_EQ(game.Built(layer).size(), rows[layer]) << "layer " << layer;
}

}  // namespace

TEST(Content_Level5, BuildFacts) {
    LevelContent game(5);
    ExpectBuilt(game, 5, "Level5Class", {12, 39, 0, 18});
    if (HasFatalFailure()) return;
    for (std::uint32_t layer = 0; layer < 4; ++layer) EXPECT_GE(game.HeldAtLoad(layer), 0) << "layer " << layer;
    EXPECT_EQ(game.HeldAtLoad(1), 39);

    // The HUD: myText in the font WHITE at (-260, 130).
    ExpectChapterHud(game, -260.0f, 130.0f, "WHITE");

    // The play layer: 13 sounds then 26 sprites; only levelsound plays.
    const std::vector<Kivo::GameObject*> play = game.Built(1);
    for (std::size_t i = 0; i < play.size(); ++i)
        EXPECT_EQ(dynamic_cast<Kivo::Sound*>(play[i]) != nullptr, i < 13) << i;
    EXPECT_EQ(game.PlayingSounds(1), std::vector<std::string>{"levelsound"});
    ExpectLoopingVoice(game.Find<Kivo::Sound>("levelsound"), 1.0f, 2.0f);
    const Counts counts = CountEngines(play);
    EXPECT_EQ(counts.collisions, 19);
    EXPECT_EQ(counts.bodies, 10);
    EXPECT_EQ(counts.zValues, (std::set<int>{0, 1, 4, 99}));
    // tile02 alone of the tiles meets the box.
    const std::map<std::string, std::vector<int>> with = {
        {"tile01", {1}}, {"tile02", {1, 99}}, {"tile03", {1}}, {"tile04", {1}}, {"tile05", {1}},
        {"box01", {0, 1}}, {"energysource01", {0, 1, 3, 99}}, {"exit", {1, 4}}, {"player", {0}}};
    for (const auto& [name, zs] : with) EXPECT_EQ(CanCollide(game.Find<Kivo::Sprite>(name.c_str())), zs) << name;
    const std::map<std::string, int> frames = {{"tile01", 0}, {"tile02", 2}, {"tile03", 0}, {"tile04", 3}, {"tile05", 1}};
    for (const auto& [name, frame] : frames) {
        auto* tile = game.Find<TileClass>(name.c_str());
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_EQ(tile->GetCurrentFrameIndex(), frame) << name;
        EXPECT_FALSE(tile->IsPlaying()) << name;
        EXPECT_EQ(tile->GetCollisionObject()->GetCollisionThickness(), name == "tile01" ? 4.0f : 8.0f) << name;
    }
    auto* pathTwo = game.Find<Kivo::Sprite>("energyPath02");
    ASSERT_NE(pathTwo, nullptr);
    EXPECT_TRUE(pathTwo->GetFlipHorizontal());
    EXPECT_EQ(pathTwo->GetRotationAngle(), 90.0f);
    EXPECT_FALSE(game.Find<Kivo::Sprite>("energyPath01")->GetFlipHorizontal());
    auto* sand = game.Find<Kivo::Sprite>("sand");
    ASSERT_NE(sand, nullptr);
    EXPECT_NE(sand->GetRigidBodyId(), 0);
    EXPECT_EQ(sand->GetCollisionObject(), nullptr);
    std::vector<std::pair<float, float>> triggers;
    for (Kivo::GameObject* object : play)
        if (object->GetName().View() == "restartTrigger") triggers.push_back({object->GetPositionX(), object->GetPositionY()});
    EXPECT_EQ(triggers, (std::vector<std::pair<float, float>>{{500, -418}, {344, -218}, {657, -218}}));
    for (const char* name : {"thoughtBubble", "movementTutorial"}) {
        EXPECT_FALSE(game.Find<Kivo::Sprite>(name)->GetVisible()) << name;
        EXPECT_EQ(game.Find<Kivo::Sprite>(name)->GetOpacity(), 0.0f) << name;
    }
    EXPECT_EQ(game.Find<Kivo::Sprite>("thoughtBubble")->GetCurrentFrameIndex(), 2);

    // The backdrop: no collision object and no body anywhere, actors 90-101.
    std::set<int> actors;
    for (Kivo::GameObject* object : game.Built(3)) {
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetCollisionObject(), nullptr) << sprite->GetName().View();
        EXPECT_EQ(sprite->GetRigidBodyId(), 0) << sprite->GetName().View();
        actors.insert(sprite->GetCollisionActorIndex());
    }
    std::set<int> expected;
    for (int actor = 90; actor <= 101; ++actor) expected.insert(actor);
    EXPECT_EQ(actors, expected);

    // Supports: the player drops 9 onto tile01, the box 9 onto the floor of
    // tile02's pocket; the source floats in tile04's slot.
    SupportCheck::Options options;
    options.skipNames = {"energysource01"};
    const auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); },
                                                     {{"player", 23.0f, "tile01"}, {"box01", 40.0f, "tile02"}}, 60, options);
    EXPECT_EQ(SupportCheck::Failures(rests), "");
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u), options);
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);

    // The drop with the real engines: tile02 turned twice from device01 (the
    // box turns with it and settles in the pocket), then disabled by
    // machine01; the box falls through it into tile04's slot onto the source,
    // which is powered, and the exit opens.
    auto* device = game.Find<DeviceClass>("device01");
    auto* tile = game.Find<TileClass>("tile02");
    auto* box = game.Find<Kivo::Sprite>("box01");
    auto* source = game.Find<EnergySourceClass>("energysource01");
    ASSERT_TRUE(device && tile && box && source);
    for (int turn = 0; turn < 2; ++turn) {
        device->TurnTileByNumber(2);
        game.Step(40);
        EXPECT_FALSE(tile->turning);
    }
    EXPECT_EQ(tile->GetRotationAngle(), 180.0f);
    // The box has dropped onto the pocket's other side (its top at 180
    // degrees), 25 above the pocket's floor.
    game.Step(150);
    EXPECT_NEAR(box->GetPositionY(), -175.0f, 1.0f);
    EXPECT_GE(box->GetPositionX(), 474.0f);
    EXPECT_LE(box->GetPositionX(), 526.0f);
    EXPECT_FALSE(source->powered);
    EXPECT_FALSE(game.Find<ExitClass>("exit")->enabled);
    game.Find<MachineClass>("machine01")->activated = true;
    game.Step();
    EXPECT_TRUE(tile->disabled);
    auto* level = dynamic_cast<Level5Class*>(game.Level());
    ASSERT_NE(level, nullptr);
    for (int frame = 0; frame < 600 && !source->powered; ++frame) game.Step();
    EXPECT_TRUE(level->boxDropped);
    EXPECT_TRUE(source->powered) << box->GetPositionX() << ", " << box->GetPositionY();
    game.Step(30);
    EXPECT_NEAR(box->GetPositionX(), 500.0f, 25.0f) << "inside tile04's slot (x 450..550)";
    EXPECT_LT(box->GetPositionY(), -251.0f) << "inside tile04's slot";
    EXPECT_TRUE(level->sourcePowered);
    EXPECT_TRUE(game.Find<ExitClass>("exit")->enabled);
    EXPECT_TRUE(game.Find<EnergyPathClass>("energyPath01")->powered);
    EXPECT_TRUE(game.Find<MachineClass>("machine01")->enabled);
}

TEST(Content_Level6, BuildFacts) {
    LevelContent game(6);
    ExpectBuilt(game, 6, "Level6Class", {13, 47, 0, 21});
    if (HasFatalFailure()) return;

    // The HUD: level 4's with myText moved, then the bubble emitter last.
    ExpectChapterHud(game, -194.0f, 143.0f, "DefaultFont");
    auto* bubbles = dynamic_cast<Kivo::ParticleSystem*>(game.Built(0)[12]);
    ASSERT_NE(bubbles, nullptr);
    EXPECT_EQ(bubbles->GetName().View(), "bubble0system");
    EXPECT_TRUE(bubbles->IsHUDObject());
    EXPECT_EQ(bubbles->GetCollisionObject(), nullptr);
    EXPECT_EQ(bubbles->GetRigidBodyId(), 0);
    EXPECT_EQ(bubbles->GetAliveCount(), 0u);
    EXPECT_EQ(bubbles->GetPositionX(), 1667.0f);
    EXPECT_EQ(bubbles->GetPositionY(), -846.0f);

    // The play layer: a world-space text, 12 sounds, 34 sprites.
    const std::vector<Kivo::GameObject*> play = game.Built(1);
    auto* text = dynamic_cast<Kivo::Text*>(play[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName().View(), "myText");
    EXPECT_FALSE(text->GetVisible());
    EXPECT_FALSE(text->IsHUDObject());
    for (std::size_t i = 1; i < play.size(); ++i) EXPECT_EQ(dynamic_cast<Kivo::Sound*>(play[i]) != nullptr, i < 13) << i;
    EXPECT_EQ(game.PlayingSounds(1), (std::vector<std::string>{"bubbleSound", "levelsound"}));
    ExpectLoopingVoice(game.Find<Kivo::Sound>("bubbleSound"), 0.2f, 1.2f);
    ExpectLoopingVoice(game.Find<Kivo::Sound>("levelsound"), 1.0f, 2.0f);
    const Counts counts = CountEngines(play);
    EXPECT_EQ(counts.collisions, 29);
    EXPECT_EQ(counts.bodies, 14);
    EXPECT_EQ(counts.zValues, (std::set<int>{0, 1}));
    for (Kivo::GameObject* object : play) {
        const Collision2D::DynamicObject* c = object ? object->GetCollisionObject() : nullptr;
        if (!c) continue;
        const std::string name = object->GetName().ToStdString();
        const bool thick = name == "tile06" || name == "tile12" || name == "player";
        EXPECT_EQ(c->GetCollisionThickness(), thick ? 8.0f : 4.0f) << name;
    }
    for (const char* name : {"masterFish", "masterBubble", "masterJelly"}) {
        auto* master = game.Find<Kivo::Sprite>(name);
        ASSERT_NE(master, nullptr) << name;
        EXPECT_FALSE(master->GetVisible()) << name;
        EXPECT_TRUE(master->IsPlaying()) << name;
        EXPECT_NE(master->GetRigidBodyId(), 0) << name;
        EXPECT_EQ(master->GetCollisionObject(), nullptr) << name;
    }
    // What the level flow has the tiles carry lies within 250 units of them.
    const std::map<std::string, std::vector<std::string>> carried = {
        {"tile07", {"exit"}},
        {"tile08", {"device01", "device02", "ladder06", "ladder07"}},
        {"tile12", {"ladder01", "ladder03", "ladder04"}},
        {"tile13", {"device03", "ladder05"}},
        {"tile17", {"device04"}}};
    for (const auto& [tileName, names] : carried) {
        const Kivo::Sprite* tile = game.Find<TileClass>(tileName.c_str());
        ASSERT_NE(tile, nullptr) << tileName;
        for (const std::string& name : names) {
            const Kivo::Sprite* object = game.Find<Kivo::Sprite>(name.c_str());
            ASSERT_NE(object, nullptr) << name;
            EXPECT_LE(std::fabs(object->GetPositionX() - tile->GetPositionX()), 250.0f) << name;
            EXPECT_LE(std::fabs(object->GetPositionY() - tile->GetPositionY()), 250.0f) << name;
        }
    }
    auto* tile08 = game.Find<TileClass>("tile08");
    ASSERT_NE(tile08, nullptr);
    EXPECT_EQ(tile08->GetCurrentFrameIndex(), 1);
    EXPECT_EQ(tile08->GetRotationAngle(), 90.0f);

    // Layer 2 holds only the camera and still reads its file.
    EXPECT_EQ(game.HeldAtLoad(2), 1);
    Kivo::Layer::ObjectList held;
    game.Level()->GetLayer(2u)->GetHeldObjects(held);
    std::set<std::string> heldNames;  // an object may be held more than once
    for (const auto& object : held) heldNames.insert(object->GetName().ToStdString() + ":" + object->GetClassName());
    EXPECT_EQ(heldNames, std::set<std::string>{"camera0:CameraClass"});

    // The ocean: 21 sprites, each with its collision object, inside the
    // layer's grid.
    const Kivo::Layer* ocean = game.Level()->GetLayer(3u);
    const float left = ocean->GetGridOrigin().x, bottom = ocean->GetGridOrigin().y;
    EXPECT_EQ(game.HeldAtLoad(3), 21);
    for (Kivo::GameObject* object : game.Built(3)) {
        ASSERT_NE(object, nullptr);
        SCOPED_TRACE(object->GetName().ToStdString());
        EXPECT_NE(object->GetCollisionObject(), nullptr);
        EXPECT_EQ(object->GetRigidBodyId(), 0);
        EXPECT_GE(object->GetPositionX(), left);
        EXPECT_LE(object->GetPositionX(), left + static_cast<float>(ocean->GetGridWidth()));
        EXPECT_GE(object->GetPositionY(), bottom);
        EXPECT_LE(object->GetPositionY(), bottom + static_cast<float>(ocean->GetGridHeight()));
    }

    // The first update shows tile08 as its mirror picture at 0 degrees.
    game.Step();
    EXPECT_EQ(tile08->GetCurrentFrameIndex(), 6);
    EXPECT_EQ(tile08->GetRotationAngle(), 0.0f);

    // Supports, tile08 in that pose: the player drops 45 into tile06's
    // corridor. The exit (180 degrees), device02 (180) and device03 (270)
    // hang from a ceiling or a wall until their tiles are turned.
    SupportCheck::Options options;
    options.skipNames = {"exit", "device02", "device03"};
    const auto rests =
        SupportCheck::RunAndCheckRest([&] { game.Step(); }, {{"player", -427.0f, "tile06"}}, 60, options);
    EXPECT_EQ(SupportCheck::Failures(rests), "");
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u), options);
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);

    // The bubbles: never more than the 128 records, all alive after 2 s.
    std::uint32_t most = 0;
    for (int frame = 0; frame < 150; ++frame) {
        game.Step();
        most = std::max(most, bubbles->GetAliveCount());
    }
    EXPECT_EQ(most, 128u);
}
