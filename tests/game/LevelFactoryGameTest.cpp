// The level factory inside a running game: the actors before anything else,
// no level outside 0..10, Reset, a rebuild, and the built hook.

#include "Collision_Actor.h"
#include "ContentTestSupport.h"
#include "Kivo_Camera.h"
#include "Kivo_Layer.h"

#include <gtest/gtest.h>

using ContentTest::ContentGame;
using ContentTest::RecordingFactory;

TEST(LevelFactory, CreateResetRebuildAndBuiltHook) {
    // The intro: no rows, so no object holds an actor and the game's list
    // may be emptied.
    ContentGame game(GameContent::ContentFixtureTables(), 0);
    RecordingFactory& factory = game.Factory();
    ASSERT_EQ(factory.built, (std::vector<std::uint32_t>{0}));

    // Indices past the levels: the actors are built, registered in order,
    // and no level comes back.
    for (std::uint32_t index : {11u, 4294967295u}) {
        game.Game().ClearCollisionAssets();
        EXPECT_EQ(factory.CreateLevel(index).Get(), nullptr) << index;
        const auto& assets = game.Game().GetCollisionAssets();
        ASSERT_EQ(assets.size(), 160u) << index;
        for (std::uint32_t k = 0; k < 160; ++k) {
            EXPECT_EQ(assets[k], factory.collisionActors[k]) << index << " actor " << k;
            EXPECT_NE(assets[k], nullptr);
        }
    }
    EXPECT_EQ(factory.built, (std::vector<std::uint32_t>{0}));

    game.SwitchLevel(2);
    ASSERT_EQ(factory.built, (std::vector<std::uint32_t>{0, 2}));

    // Reset: every field and slot null, the actors kept.
    Collision2D::CollisionActor* actors[160];
    std::copy(std::begin(factory.collisionActors), std::end(factory.collisionActors), actors);
    EXPECT_NE(factory.levels[2], nullptr);
    EXPECT_NE(factory.level2Camera, nullptr);
    factory.Reset();
    Kivo::Camera* MyLevelFactory::*const cameras[] = {
        &MyLevelFactory::introCamera,  &MyLevelFactory::level1Camera, &MyLevelFactory::menuCamera,
        &MyLevelFactory::level2Camera, &MyLevelFactory::level3Camera, &MyLevelFactory::level4Camera,
        &MyLevelFactory::level5Camera, &MyLevelFactory::level6Camera, &MyLevelFactory::level7Camera,
        &MyLevelFactory::level8Camera, &MyLevelFactory::level9Camera, &MyLevelFactory::storyRoomCamera};
    for (auto camera : cameras) EXPECT_EQ(factory.*camera, nullptr);
    EXPECT_EQ(factory.viewport, nullptr);
    for (auto* layer : factory.layers) EXPECT_EQ(layer, nullptr);
    EXPECT_EQ(factory.level1JukeBox, nullptr);
    EXPECT_EQ(factory.jukeBox, nullptr);
    for (auto* level : factory.levels) EXPECT_EQ(level, nullptr);
    ASSERT_GT(factory.GetObjectSlotsCount(), 0u);
    for (std::uint32_t s = 0; s < factory.GetObjectSlotsCount(); ++s) EXPECT_EQ(factory.GetObjectSlot(s), nullptr);
    EXPECT_TRUE(std::equal(std::begin(actors), std::end(actors), std::begin(factory.collisionActors)));

    // The hook comes last: every slot of the level is filled by then and its
    // last layer has read its collision file.
    std::vector<std::string> atHook;
    factory.onBuilt = [&](std::uint32_t index) {
        std::uint32_t filled = 0;
        for (std::uint32_t s = 0; s < factory.GetObjectSlotsCount(); ++s) filled += factory.GetObjectSlot(s) ? 1 : 0;
        atHook.push_back(std::to_string(index) + " filled " + std::to_string(filled) + " loads " +
                         std::to_string(factory.loads.size()));
    };

    // A rebuild of the level fills the level's slots again, with new objects
    // in its layers; the hook ran once, last, with the level's index.
    factory.loads.clear();
    game.SwitchLevel(2);
    ASSERT_EQ(factory.built, (std::vector<std::uint32_t>{0, 2, 2}));
    const GameContent::ContentTableSet& tables = factory.GetTables();
    std::uint32_t levelRows = 0;
    for (std::uint32_t y = 0; y < 4; ++y) {
        const GameContent::ContentLayer* table = tables.FindLayer(2, y);
        for (std::uint32_t i = 0; table && i < table->rowCount; ++i) {
            Kivo::GameObject* object = factory.GetObjectSlot(table->firstSlot + i);
            ASSERT_NE(object, nullptr) << y << " " << i;
            EXPECT_EQ(object->GetName().ToStdString(), table->rows[i].name);
            EXPECT_EQ(object->GetLayer(), game.Level()->GetLayer(y));
            ++levelRows;
        }
    }
    EXPECT_EQ(atHook, (std::vector<std::string>{"2 filled " + std::to_string(levelRows) + " loads 4"}));
    EXPECT_EQ(factory.levels[2], game.Level());
    // Level 4's slots stayed empty.
    const GameContent::ContentLayer* other = tables.FindLayer(4, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(factory.GetObjectSlot(other->firstSlot), nullptr);
}
