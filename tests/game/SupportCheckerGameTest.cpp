// The support checker: on fixture levels built in code (floors near and far,
// a floor facing down, a tile turned away from its content pose; a player
// resting and one falling), and on levels 1, 10 and 9 built by the real
// factory from the installed static-collision files with the objects that
// stand on them (fixture tables of data/statics).

#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "PlayerScenes.h"
#include "SupportChecker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace GameContent {
const ContentTableSet& SupportFixtureTables();
}

namespace {

using PlayerScenes::Actor;
using PlayerScenes::SmartPointer;

constexpr int kTriggerActor = 16;  // a 64 x 64 rectangle centred on the position
constexpr float kTriggerHalf = 32.0f;

// A still sprite with `actor`'s first frame (collision type 1), turned by
// `degrees`.
SmartPointer<Kivo::Sprite> AddStill(Kivo::Layer& layer, const char* name, int actor, float x, float y,
                                    float degrees = 0.0f) {
    SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{}));
    sprite->SetName(name);
    sprite->SetPosition(Math::Point2D(x, y));
    sprite->SetRotationAngle(degrees);
    auto* object = new Collision2D::DynamicObject();
    object->SetCollisionActor(Actor(actor), 0, 0);
    object->SetCollisionType(1);
    object->SetUpdateOnIdle(true);
    sprite->SetCollisionActorIndex(actor);
    if (sprite->AddCollision(object, layer.GetLayerCollision()) == 0) delete object;
    layer.AddGameObject(sprite.Get());
    return sprite;
}

const SupportCheck::Entry* FindEntry(const std::vector<SupportCheck::Entry>& entries, const std::string& name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

TEST(SupportChecker, FixtureLevels) {
    PlayerScenes::PlayerRig rig;
    // The tile's first frame has its floor 200 below its centre. Turned by
    // 90 degrees, its only up-facing edge is its former right side, 249
    // above the centre from x + 200 to x + 249.
    constexpr float kTileX = 0.0f, kTileY = -500.0f;
    constexpr float kFloorY = -800.0f;
    rig.Switch(3, [&](Kivo::Layer& layer) {
        PlayerScenes::AddFloor(layer, -1900.0f, -1500.0f, 0.0f);
        AddStill(layer, "near", kTriggerActor, -1700.0f, kTriggerHalf + 3.0f);
        PlayerScenes::AddFloor(layer, -1400.0f, -1000.0f, 0.0f);
        AddStill(layer, "far", kTriggerActor, -1200.0f, kTriggerHalf + 20.0f);
        layer.AddStaticLineSegment(Math::Point2D(-600.0f, 0.0f), Math::Point2D(-900.0f, 0.0f), 0, 0);
        AddStill(layer, "underside", kTriggerActor, -750.0f, kTriggerHalf + 3.0f);
        AddStill(layer, "tile01", PlayerScenes::kTileActor, kTileX, kTileY, 90.0f);
        AddStill(layer, "turned", kTriggerActor, kTileX + 225.0f, kTileY + 249.0f + kTriggerHalf + 3.0f);
        PlayerScenes::AddFloor(layer, 1000.0f, 1900.0f, kFloorY);
        PlayerScenes::AddPlayer(layer, 1400.0f, kFloorY + PlayerScenes::kFeetBelowPosition + 10.0f, {});
    });

    // The player falls 10 units and rests on the floor; the still objects
    // rest where they were put. An expectation of the wrong support fails.
    // (The fixture levels have one layer.)
    SupportCheck::Options options;
    options.layer = 0;
    const float restY = kFloorY + PlayerScenes::kFeetBelowPosition;
    const auto rests = SupportCheck::RunAndCheckRest(
        [&] { rig.Step(); },
        {{"player", restY}, {"player", restY, "tile01"}, {"turned", -216.0f, "tile01"}, {"missing", 0.0f}}, 60,
        options);
    ASSERT_EQ(rests.size(), 4u);
    EXPECT_TRUE(rests[0].ok) << rests[0].problem;
    EXPECT_NEAR(rests[0].y, restY, 1.0f);
    EXPECT_EQ(rests[0].support.by, "static");
    EXPECT_FALSE(rests[1].ok);
    EXPECT_EQ(rests[1].problem, "rests on static, not tile01");
    EXPECT_TRUE(rests[2].ok) << rests[2].problem;
    EXPECT_FALSE(rests[3].present);
    EXPECT_EQ(SupportCheck::Failures(rests),
              "player: rests on static, not tile01\nmissing: not in the level for the whole run\n");

    options.extraNames = {"near", "far", "underside", "turned"};
    const std::vector<SupportCheck::Entry> entries =
        SupportCheck::CheckSupports(*rig.Game().GetCurrentLevel()->GetLayer(0u), options);
    SCOPED_TRACE(SupportCheck::Describe(entries));
    struct Row {
        const char* name;
        bool ok;
        const char* by;
        float gap;
    };
    const Row rows[] = {
        {"near", true, "static", 3.0f},     // 3 units above a floor
        {"far", false, "", 0.0f},           // 20 above: out of reach
        {"underside", false, "", 0.0f},     // above a floor that faces down
        {"turned", true, "tile01", 3.0f},   // the tile's shapes as it stands now
        {"player", true, "static", -2.0f},  // its rectangle reaches 2 below its feet
    };
    EXPECT_EQ(entries.size(), std::size(rows));  // the tile is not listed
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SupportCheck::Entry* entry = FindEntry(entries, row.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ok, row.ok);
        EXPECT_EQ(entry->support.found, row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(entry->support.by, row.by);
        EXPECT_NEAR(entry->gap, row.gap, 0.6f);
    }
    EXPECT_NE(SupportCheck::Failures(entries).find("far (Kivo::Sprite)"), std::string::npos);

    // A player with nothing under it is still falling after 60 frames.
    rig.Switch(3, [&](Kivo::Layer& layer) { PlayerScenes::AddPlayer(layer, 0.0f, 500.0f, {}); });
    const auto falling = SupportCheck::RunAndCheckRest([&] { rig.Step(); }, {{"player", 500.0f}}, 60, options);
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_FALSE(falling[0].ok);
    EXPECT_EQ(falling[0].problem.rfind("still moving", 0), 0u) << falling[0].problem;
}

// The three levels whose floors are static shapes: the player (and what
// else stands there) at its content position, 60 frames without input.
TEST(SupportChecker, LevelsWithStaticFloors) {
    struct Row {
        std::uint32_t level;
        float restY;  // the feet 23 below the position, on the floor
        std::vector<std::pair<std::string, std::string>> supports;  // name, what carries it
    };
    const Row rows[] = {
        {1, -27.0f, {{"exit", "tile02"}, {"jumpTrigger", "static"}, {"player", "static"}}},
        {10, -230.0f, {{"exitStory", "static"}, {"player", "static"}}},
        {9, -71.0f, {{"player", "static"}}},
    };
    testing::internal::CaptureStderr();
    ContentTest::ContentGame game(GameContent::SupportFixtureTables(), rows[0].level);
    for (const Row& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        if (row.level != rows[0].level) game.SwitchLevel(row.level);
        const auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); }, {{"player", row.restY}});
        EXPECT_EQ(SupportCheck::Failures(rests), "");
        const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u));
        SCOPED_TRACE(SupportCheck::Describe(entries));
        EXPECT_EQ(SupportCheck::Failures(entries), "");
        std::vector<std::pair<std::string, std::string>> supports;
        for (const auto& entry : entries) supports.push_back({entry.name, entry.support.by});
        std::sort(supports.begin(), supports.end());
        EXPECT_EQ(supports, row.supports);
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("cannot be opened"), std::string::npos) << messages;
}
