// Level 9 as the real factory builds it from the game's tables: the row
// counts, the snapshot and the set-up its script relies on; then the whole
// level left alone with the real engines, from the level flow's entry to the
// raised chapter number.
#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Game_Level9Class.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_Camera.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "Level1Scenes.h"
#include "SupportChecker.h"

#include "Audio_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LEVEL9_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEVEL9_SANITIZED 1
#endif
#endif

namespace {

using ContentTest::ContentGame;
using ContentTest::LayerObjects;

std::string Name(const Kivo::GameObject* object) { return std::string(object->GetName().View()); }

}  // namespace

TEST(Content_Level9, RowsSnapshotAndTheSetUpTheScriptUses) {
    ContentGame game(GameContent::GameContentTables(), 9);
    ContentTest::RecordingFactory& factory = game.Factory();
    EXPECT_EQ(factory.CheckSnapshot(9), "");
    const auto held = factory.HeldAtCollisionLoad(9);
    EXPECT_EQ(held.at(0), 62u);
    EXPECT_EQ(held.at(1), 22u);
    EXPECT_EQ(held.at(2), 1u);  // the camera alone, and its file still read
    EXPECT_EQ(held.at(3), 8u);
    Kivo::Level& level = *game.Level();
    ASSERT_NE(dynamic_cast<Level9Class*>(&level), nullptr);
    EXPECT_EQ(level.GetLayer(3u)->GetName().View(), "layer4");

    // HUD: 49 texts, then 13 sprites; "blackLoad" last, the only visible
    // opaque object, on top at z 5; 13 hidden, the other 48 visible and
    // transparent; four collision objects.
    const std::vector<Kivo::GameObject*> hud = LayerObjects(level, 0);
    ASSERT_EQ(hud.size(), 62u);
    int texts = 0, hidden = 0, clear = 0;
    std::set<std::string> withCollision;
    for (std::size_t i = 0; i < hud.size(); ++i) {
        Kivo::GameObject* object = hud[i];
        SCOPED_TRACE(Name(object));
        const bool text = dynamic_cast<Kivo::Text*>(object) != nullptr;
        EXPECT_EQ(text, i < 49);
        texts += text;
        if (auto* sprite = dynamic_cast<Kivo::Sprite*>(object)) {
            EXPECT_TRUE(sprite->IsHUDObject());
        }
        if (!object->GetVisible()) {
            ++hidden;
        } else if (object->GetOpacity() == 0.0f) {
            ++clear;
        } else {
            EXPECT_EQ(Name(object), "blackLoad");
        }
        if (auto* sprite = dynamic_cast<Kivo::Sprite*>(object); sprite && sprite->GetCollisionObject())
            withCollision.insert(Name(object));
        if (Name(object) != "blackLoad") {
            EXPECT_LT(object->GetZOrder(), 5.0f);
        }
    }
    EXPECT_EQ(texts, 49);
    EXPECT_EQ(hidden, 13);
    EXPECT_EQ(clear, 48);
    EXPECT_EQ(Name(hud.back()), "blackLoad");
    EXPECT_FLOAT_EQ(hud.back()->GetZOrder(), 5.0f);
    EXPECT_EQ(withCollision, (std::set<std::string>{"whiteLoad", "copyright", "youSureMenu", "blackLoad"}));

    // Texts byte for byte; the names are placeholders that name nobody.
    struct TextRow {
        const char* name;
        std::string text;
    };
    for (const TextRow& row : {TextRow{"skipText", "Press" + std::string(31, ' ') + "to skip\n"},
                               TextRow{"devTeam3", "lead programmer "}, TextRow{"devTeam1", "lead designer"},
                               TextRow{"chapterText", ""}, TextRow{"thank", "... and you!"},
                               TextRow{"instructor0", "Instructors"}, TextRow{"devTeam0", "Development Team"},
                               TextRow{"last", std::string(13, ' ') + "the Cogsley project"},
                               TextRow{"sThanks30", "Team Member 36"}, TextRow{"stennick1", "Team Member 01"}}) {
        const auto* text = game.Find<Kivo::Text>(row.name);
        ASSERT_NE(text, nullptr) << row.name;
        EXPECT_EQ(std::string(text->GetText().View()), row.text) << row.name;
    }
    // Every text the credits fade is visible at opacity 0.
    std::vector<std::string> credits = {"stennick0", "stennick1", "instructor0", "instructor1", "instructor2",
                                        "devTeam0",  "devTeam1",  "devTeam11",   "devTeam2",    "devTeam21",
                                        "devTeam3",  "devTeam31", "thank",       "thank0"};
    for (int i = 1; i <= 30; ++i) credits.push_back("sThanks" + std::to_string(i));
    for (const std::string& name : credits) {
        const auto* text = game.Find<Kivo::Text>(name.c_str());
        ASSERT_NE(text, nullptr) << name;
        EXPECT_TRUE(text->GetVisible()) << name;
        EXPECT_EQ(text->GetOpacity(), 0.0f) << name;
    }
    for (const char* name : {"skipText", "enterkey"}) {
        const Kivo::GameObject* hint = game.Find<Kivo::GameObject>(name);
        ASSERT_NE(hint, nullptr) << name;
        EXPECT_FALSE(hint->GetVisible()) << name;
        EXPECT_EQ(hint->GetOpacity(), 1.0f) << name;
    }

    // Play layer: the floor picture is a plain sprite with a body and no
    // collision object; no tile is found as a TileClass.
    const auto* floor = game.Find<Kivo::Sprite>("tile01");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(typeid(*floor), typeid(Kivo::Sprite));
    EXPECT_EQ(floor->GetCollisionObject(), nullptr);
    EXPECT_NE(floor->GetRigidBodyId(), 0);
    EXPECT_EQ(floor->GetCollisionActorIndex(), 142);
    EXPECT_FLOAT_EQ(floor->GetScaleX(), 100.0f);
    EXPECT_FLOAT_EQ(floor->GetScaleY(), 1.0f);
    EXPECT_EQ(game.Find<TileClass>("tile01"), nullptr);
    // The player: six animations in the actor's order, the sleep last.
    auto* player = game.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetCollisionActorIndex(), 143);
    ASSERT_EQ(player->GetAnimationsCount(), 6);
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_WALKING");
    ASSERT_EQ(player->GetFramesCount(5), 15);
    for (int frame = 0; frame < 15; ++frame) EXPECT_FLOAT_EQ(player->GetFrameDelay(5, frame), 0.5f);
    player->SetCurrentAnimationIndex(5);
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_SLEEP");
    player->SetCurrentAnimationIndex(0);
    // The two sounds that play from the start, listener-relative, at their
    // gains far from the player.
    struct SoundRow {
        const char* name;
        float gain;
    };
    for (const SoundRow& row : {SoundRow{"levelsound", 0.0f}, SoundRow{"shockBGM", 0.9f}}) {
        SCOPED_TRACE(row.name);
        auto* sound = game.Find<Kivo::Sound>(row.name);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_TRUE(sound->GetLooping());
        ASSERT_NE(sound->GetVoice(), nullptr);
        EXPECT_TRUE(sound->GetVoice()->IsRelative());
        ALfloat gain = -1.0f;
        ALint relative = 0;
        alGetSourcef(sound->GetVoice()->GetALSource(), AL_GAIN, &gain);
        alGetSourcei(sound->GetVoice()->GetALSource(), AL_SOURCE_RELATIVE, &relative);
        EXPECT_FLOAT_EQ(gain, row.gain);
        EXPECT_EQ(relative, AL_TRUE);
    }
    for (Kivo::GameObject* object : LayerObjects(level, 1))
        if (auto* sound = dynamic_cast<Kivo::Sound*>(object)) {
            const bool music = Name(sound) == "levelsound" || Name(sound) == "shockBGM";
            EXPECT_EQ(sound->IsPlaying(), music) << Name(sound);
        }

    // Layer 2: the camera alone. Layer "layer4": the eight backdrops, each
    // with a collision object inside the layer's grid; "cheese" opaque.
    const std::vector<Kivo::GameObject*> cameraLayer = LayerObjects(level, 2);
    ASSERT_EQ(cameraLayer.size(), 1u);
    EXPECT_EQ(Name(cameraLayer[0]), "camera0");
    const std::vector<Kivo::GameObject*> back = LayerObjects(level, 3);
    ASSERT_EQ(back.size(), 8u);
    for (Kivo::GameObject* object : back) {
        SCOPED_TRACE(Name(object));
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->GetCollisionObject(), nullptr);
        EXPECT_GE(sprite->GetPositionX(), -1500.0f);
        EXPECT_LE(sprite->GetPositionX(), 11001.0f);
        EXPECT_GE(sprite->GetPositionY(), -812.0f);
        EXPECT_LE(sprite->GetPositionY(), 1250.0f);
        EXPECT_EQ(sprite->GetOpacity(), Name(object) == "cheese" ? 1.0f : 0.0f);
        EXPECT_TRUE(sprite->GetVisible());
    }

    // After one step everything that should stand does: the player drops 6
    // onto the static floor and rests at -71.
    game.Game().LevelSM->ChangeState("Cheat");  // the flow stays on this level
    game.Step();
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u));
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
    const auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); }, {{"player", -71.0f}});
    EXPECT_EQ(SupportCheck::Failures(rests), "");
}

// The whole level left alone, entered through the level flow as the game
// does: the player walks from its start to x 10 000 on the floor, the
// backgrounds change six times, it lies down and sleeps, and the chapter
// number is raised once; no restart on the way.
TEST(Level9Walk, UnattendedWithTheRealEnginesAndContent) {
    Level1Scenes::NoDrawingScope noDrawing(true);
    ContentGame game(GameContent::GameContentTables(), 9);
    MyGame& my = game.Game();
    my.LevelSM->ChangeState("LEVEL9");
    game.Step(2);
    auto* level = dynamic_cast<Level9Class*>(game.Level());
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(my.levelNumber, 9);
    const std::size_t builds = game.Factory().built.size();

#if defined(LEVEL9_SANITIZED)
    constexpr int kFrameLimit = 1000;
#else
    constexpr int kFrameLimit = 6000;
#endif
    std::vector<std::string> backgroundStates;
    float lowest = 1e9f, highest = -1e9f;
    int frames = 0, stopFrame = 0, inAir = 0, restarts = 0;
    float maxX = -1e9f;
    const auto started = std::chrono::steady_clock::now();
    for (; frames < kFrameLimit && my.levelNumber == 9; ++frames) {
        game.Step();
        auto* player = game.Find<PlayerClass>("player");
        ASSERT_NE(player, nullptr);
        maxX = std::max(maxX, player->GetPositionX());
        restarts += my.restartState != 0;
        const std::string state(level->backgroundSM->GetState(level->backgroundSM->GetCurrent())->GetName().View());
        if (backgroundStates.empty() || backgroundStates.back() != state) backgroundStates.push_back(state);
        if (level->walkingIn && frames >= 30) {
            lowest = std::min(lowest, player->GetPositionY());
            highest = std::max(highest, player->GetPositionY());
            inAir += player->airborne;
        }
        if (!level->walkingIn && stopFrame == 0) stopFrame = frames + 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("level 9 walk: %d frames (stop at frame %d, x %.1f), %.2f s\n", frames, stopFrame, maxX, seconds);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(game.Factory().built.size(), builds);
    // On the floor all the way: y about -71, never in the air.
    EXPECT_NEAR(lowest, -71.0f, 1.0f);
    EXPECT_NEAR(highest, -71.0f, 1.0f);
    EXPECT_EQ(inAir, 0);
#if defined(LEVEL9_SANITIZED)
    EXPECT_EQ(frames, kFrameLimit);
    EXPECT_GT(maxX, 1000.0f);
#else
    EXPECT_EQ(my.levelNumber, 10);
    EXPECT_LT(frames, kFrameLimit);
    for (float threshold : {1000.0f, 2000.0f, 4000.0f, 5500.0f, 7000.0f, 9000.0f}) EXPECT_GT(maxX, threshold);
    EXPECT_EQ(backgroundStates,
              (std::vector<std::string>{"first", "second", "third", "fourth", "fifth", "sixth", "seventh"}));
    // Stopped: asleep at the end of its animation, the forest fading in.
    auto* player = game.Find<PlayerClass>("player");
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_SLEEP");
    EXPECT_TRUE(player->IsEndOfAnimation());
    EXPECT_GE(player->GetPositionX(), 10000.0f);
    EXPECT_GT(game.Find<Kivo::Sprite>("forest1")->GetOpacity(), 0.0f);
    // 15 frames of 0.5 s: the sleep lasts 450 frames.
    EXPECT_NEAR(frames - stopFrame, 450, 3);
    // Raised once: the flow leaves for the ending, and nothing raises it again.
    game.Step(60);
    EXPECT_EQ(my.levelNumber, 10);
    EXPECT_EQ(my.LevelSM->GetState(my.LevelSM->GetCurrent())->GetName().View(), "LEVEL_9_FADE_OUT");
#endif
}
