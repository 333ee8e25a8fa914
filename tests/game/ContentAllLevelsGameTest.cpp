// The whole game's content: all eleven levels built one after another by
// name, the game resetting its engines between builds, each against its
// tables (object counts by kind, collision objects, the snapshot of every
// level whose layers are all transcribed), every sprite's animations against
// its collision actor, and every layer's static collision file read. Once no
// layer of layers.txt is pending any more, the totals of the whole game are
// checked too.
#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Game_CollisionActorTable.h"
#include "Game_LevelNames.h"
#include "Kivo_Camera.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Counts {
    int objects = 0;
    int sprites = 0;
    int withCollision = 0;
    int texts = 0;
    int sounds = 0;
    int particles = 0;

    Counts& operator+=(const Counts& o) {
        objects += o.objects;
        sprites += o.sprites;
        withCollision += o.withCollision;
        texts += o.texts;
        sounds += o.sounds;
        particles += o.particles;
        return *this;
    }
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << c.objects << " objects (" << c.sprites << " sprites, " << c.withCollision << " with collision, "
               << c.texts << " texts, " << c.sounds << " sounds, " << c.particles << " particle systems)";
}

// What the game's tables say level `level` holds.
Counts TableCounts(const GameContent::ContentTableSet& tables, std::uint32_t level) {
    Counts c;
    for (std::uint32_t y = 0; y < MyLevelFactory::kLayersCount; ++y) {
        const GameContent::ContentLayer* layer = tables.FindLayer(level, y);
        for (std::uint32_t i = 0; layer && i < layer->rowCount; ++i) {
            const GameContent::ContentRow& row = layer->rows[i];
            ++c.objects;
            switch (row.kind) {
            case GameContent::RowKind::kSprite:
                ++c.sprites;
                c.withCollision += row.sprite.hasCollision;
                break;
            case GameContent::RowKind::kText: ++c.texts; break;
            case GameContent::RowKind::kSound: ++c.sounds; break;
            case GameContent::RowKind::kParticles: ++c.particles; break;
            }
        }
    }
    return c;
}

// The levels whose layers are all transcribed (none marked pending in
// layers.txt); `pendingLines` counts the pending layers of the whole game.
std::set<std::uint32_t> CompleteLevels(int& pendingLines) {
    std::ifstream file(std::string(ENGINE_SOURCE_DIR) + "/game/content/levels/layers.txt");
    EXPECT_TRUE(file.good());
    std::set<std::uint32_t> complete;
    for (std::uint32_t level = 0; level < kGameLevelCount; ++level) complete.insert(level);
    pendingLines = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word, pending;
        std::uint32_t level = 0, layer = 0, rows = 0;
        if (!(words >> word >> level >> layer >> rows) || word != "layer") continue;
        if (words >> pending && pending == "pending") {
            complete.erase(level);
            ++pendingLines;
        }
    }
    return complete;
}

// "" when the sprite's animations are its actor's, strip for strip (name
// and frame count); else what differs.
std::string CompareWithActor(const Kivo::Sprite& sprite) {
    const int actor = sprite.GetCollisionActorIndex();
    const GameData::CollisionActorTable& table = GameData::kCollisionActorTable;
    if (actor < 0 || actor >= table.actorCount) return "no actor " + std::to_string(actor);
    const GameData::ActorEntry& entry = table.actors[actor];
    const Engine::Sprite* engine = sprite.GetEngineSprite();
    if (!engine) return "no engine sprite";
    std::ostringstream differences;
    if (engine->GetAnimationsCount() != entry.animationCount)
        differences << engine->GetAnimationsCount() << " animations, actor " << actor << " has "
                    << entry.animationCount << "; ";
    for (int i = 0; i < engine->GetAnimationsCount() && i < entry.animationCount; ++i) {
        const GameData::ActorAnimation& expected = table.animations[entry.firstAnimation + i];
        const auto animation = engine->GetAnimation(i);
        if (!animation) {
            differences << "animation " << i << " missing; ";
            continue;
        }
        if (animation->GetName().View() != expected.strip || animation->GetFramesCount() != expected.frameCount)
            differences << "animation " << i << " " << animation->GetName().View() << " x"
                        << animation->GetFramesCount() << ", actor " << actor << " has " << expected.strip << " x"
                        << expected.frameCount << "; ";
    }
    return differences.str();
}

}  // namespace

TEST(Content_AllLevels, EveryLevelByNameWithTheEnginesResetBetween) {
    int pendingLayers = 0;
    const std::set<std::uint32_t> complete = CompleteLevels(pendingLayers);
    const GameContent::ContentTableSet& tables = GameContent::GameContentTables();

    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    ContentTest::ContentGame game(tables, 0);
    ContentTest::RecordingFactory& factory = game.Factory();
    game.Game().LevelSM->ChangeState("Cheat");  // the level flow stays where the test puts it

    // Each build, counted as it stands when built (before its first update).
    std::vector<Counts> built(kGameLevelCount);
    std::vector<std::string> actorDifferences;
    factory.onBuilt = [&](std::uint32_t index) {
        std::set<Kivo::GameObject*> seen;
        Counts& c = built[index];
        for (std::uint32_t y = 0; y < MyLevelFactory::kLayersCount; ++y) {
            if (!factory.layers[y]) continue;
            Kivo::Layer::ObjectList held;
            factory.layers[y]->GetHeldObjects(held);
            for (const auto& held_object : held) {
                Kivo::GameObject* object = held_object.Get();
                if (!seen.insert(object).second || dynamic_cast<Kivo::Camera*>(object)) continue;
                ++c.objects;
                if (auto* sprite = dynamic_cast<Kivo::Sprite*>(object)) {
                    ++c.sprites;
                    c.withCollision += sprite->GetCollisionObject() != nullptr;
                    const std::string difference = CompareWithActor(*sprite);
                    if (!difference.empty())
                        actorDifferences.push_back("level " + std::to_string(index) + " \"" +
                                                   std::string(sprite->GetName().View()) + "\": " + difference);
                } else if (dynamic_cast<Kivo::Text*>(object)) {
                    ++c.texts;
                } else if (dynamic_cast<Kivo::Sound*>(object)) {
                    ++c.sounds;
                } else if (dynamic_cast<Kivo::ParticleSystem*>(object)) {
                    ++c.particles;
                }
            }
        }
    };

    // Level 0 was built by the game's start; the others by name, in order,
    // then the intro again.
    std::vector<double> buildMs(kGameLevelCount, 0.0);
    for (std::uint32_t index = 1; index <= kGameLevelCount; ++index) {
        const std::uint32_t level = index % kGameLevelCount;
        const auto before = std::chrono::steady_clock::now();
        game.Game().GoToLevel(Core::String(kGameLevelNames[level]));
        game.Step();
        buildMs[level] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        ASSERT_EQ(factory.built.back(), level) << kGameLevelNames[level];
        ASSERT_EQ(game.Game().GetCurrentLevelIndex(), level);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string messages = testing::internal::GetCapturedStderr();

    // Every layer read its static collision file: 2 x 3 + 9 x 4 of the first
    // round.
    ASSERT_GE(factory.loads.size(), 42u);
    std::set<std::pair<std::uint32_t, std::uint32_t>> files;
    for (std::size_t i = 0; i < 42; ++i) files.insert({factory.loads[i].level, factory.loads[i].layer});
    EXPECT_EQ(files.size(), 42u);
    EXPECT_EQ(messages.find("cannot be opened"), std::string::npos) << messages;

    Counts total;
    std::string checked;
    for (std::uint32_t level = 0; level < kGameLevelCount; ++level) {
        SCOPED_TRACE(kGameLevelNames[level]);
        EXPECT_EQ(built[level], TableCounts(tables, level));
        total += built[level];
        if (complete.count(level)) {
            EXPECT_EQ(factory.CheckSnapshot(level), "");
            checked += std::string(checked.empty() ? "" : ", ") + kGameLevelNames[level];
        }
        std::printf("%-10s built in %7.1f ms: ", kGameLevelNames[level], buildMs[level]);
        std::cout << built[level] << (complete.count(level) ? "" : " [pending layers]") << "\n";
    }
    EXPECT_TRUE(actorDifferences.empty()) << testing::PrintToString(actorDifferences);
    std::cout << "whole game: " << total << "; snapshots checked: " << checked << "; " << pendingLayers
              << " layers pending; " << seconds << " s" << std::endl;

    if (pendingLayers == 0) {
        const Counts whole{714, 500, 362, 77, 119, 18};
        EXPECT_EQ(total, whole);
    }
}
