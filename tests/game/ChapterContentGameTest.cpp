// The content of the story room and of levels 2 and 3, built by the game's
// factory from the game's tables: each level against its snapshot, and the
// facts the level scripts and the game's machines rely on, one Game per level.

#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Game_ExitClass.h"
#include "Game_PlayerClass.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_TestMode.h"
#include "Kivo_Text.h"
#include "Audio_SoundSource.h"
#include "Engine_Sprite.h"
#include "Renderer_IRenderer.h"
#include "SupportChecker.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using ContentTest::ContentGame;

namespace {

using ContentTest::CanCollide;
using ContentTest::ExpectLoopingVoice;

constexpr std::uint32_t kStoryRoom = 10;

// A game over the game's tables (its level flow parked by the content
// game: it neither switches the level nor fades the cover).
class ChapterGame : public ContentGame {
public:
    explicit ChapterGame(std::uint32_t level) : ContentGame(GameContent::GameContentTables(), level) {}

    std::vector<Kivo::GameObject*> Built(std::uint32_t layer) { return Factory().Built(Factory().built.back(), layer); }
    std::vector<std::string> Names(std::uint32_t layer) {
        std::vector<std::string> names;
        for (Kivo::GameObject* object : Built(layer)) names.push_back(object ? object->GetName().ToStdString() : "?");
        return names;
    }
};

// The text of layer 0's objects 3 to 12 (the shared block) in a snapshot.
std::string HudSpritesOf(const std::string& dump) {
    const std::size_t from = dump.find("object 3 sprite \"blackLoad\"");
    const std::size_t to = dump.find("layer 1 rows");
    if (from == std::string::npos || to == std::string::npos || to < from) return "";
    return dump.substr(from, to - from);
}

// Right after the build only the cover shows, opaque; the menu rests hidden
// or transparent on its frames, stopped.
void ExpectHudAtRest(ChapterGame& game) {
    for (Kivo::GameObject* object : game.Built(0)) {
        ASSERT_NE(object, nullptr);
        const std::string name = object->GetName().ToStdString();
        SCOPED_TRACE(name);
        if (name == "blackLoad") {
            EXPECT_TRUE(object->GetVisible());
            EXPECT_EQ(object->GetOpacity(), 1.0f);
            EXPECT_EQ(object->GetZOrder(), 0.0f);
        } else if (name == "menuButton") {
            EXPECT_TRUE(object->GetVisible());
            EXPECT_EQ(object->GetOpacity(), 0.0f);
        } else {
            EXPECT_FALSE(object->GetVisible());
        }
    }
    for (const auto& [name, frame] : std::map<std::string, int>{{"optionMenu", 1}, {"youSureMenu", 2}}) {
        auto* sprite = game.Find<Kivo::Sprite>(name.c_str());
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_EQ(sprite->GetCurrentFrameIndex(), frame) << name;
        EXPECT_FALSE(sprite->IsPlaying()) << name;
    }
}

// The level built from the game's tables as they say, by its class, with
// its HUD of twelve at rest and the chapter caption `caption`.
void ExpectBuilt(ChapterGame& game, std::uint32_t level, const char* className, const char* caption) {
    ASSERT_EQ(game.Factory().built.back(), level);
    EXPECT_EQ(game.Factory().CheckSnapshot(level), "");
    EXPECT_STREQ(game.Level()->GetClassName(), className);
    ASSERT_EQ(game.Built(0).size(), 12u);
    ExpectHudAtRest(game);
    auto* chapter = game.Find<Kivo::Text>("chapterText");
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->GetText().ToStdString(), caption);
    EXPECT_FALSE(chapter->GetVisible());
}

// The frame drawn right after the build: the cover over the whole window.
void ExpectWindowBlack(ChapterGame& game) {
    game.Step();
    const std::vector<std::uint8_t> pixels = game.Game().GetRenderer()->ReadPixels();
    const auto settings = ContentTest::ContentSettings();
    const int w = static_cast<int>(settings.width), h = static_cast<int>(settings.height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h * 3));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{w / 2, h / 2}, {2, 2}, {w - 3, h - 3}, {2, h - 3}}) {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3u;
        EXPECT_LE(pixels[i] + pixels[i + 1] + pixels[i + 2], 6) << x << "," << y;
    }
}

// The sounds of a layer playing at the builder's return.
std::vector<std::string> PlayingSounds(ChapterGame& game, std::uint32_t layer) {
    std::vector<std::string> playing;
    for (Kivo::GameObject* object : game.Built(layer))
        if (auto* sound = dynamic_cast<Kivo::Sound*>(object); sound && sound->IsPlaying())
            playing.push_back(sound->GetName().ToStdString());
    return playing;
}

// Without input the player drops from its content position onto what
// carries it and settles `drop` units lower; every object that ought to
// stand on something does.
void ExpectSupports(ChapterGame& game, float playerY, float drop, const std::string& carrier,
                    const std::vector<std::string>& skip = {}) {
    testing::internal::CaptureStderr();
    const auto rests = SupportCheck::RunAndCheckRest([&] { game.Step(); }, {{"player", playerY - drop, carrier}});
    EXPECT_EQ(SupportCheck::Failures(rests), "");
    SupportCheck::Options options;
    options.skipNames = skip;
    const auto entries = SupportCheck::CheckSupports(*game.Level()->GetLayer(1u), options);
    EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("cannot be opened"), std::string::npos) << messages;
}

}  // namespace

TEST(Content_StoryRoom, BuildFacts) {
    ChapterGame game(kStoryRoom);
    ExpectBuilt(game, kStoryRoom, "StoryLevel", "s");
    ASSERT_EQ(game.Built(1).size(), 30u);

    // The HUD's restart tip.
    auto* tip = game.Find<Kivo::Text>("restartText");
    ASSERT_NE(tip, nullptr);
    const std::string tipText = tip->GetText().ToStdString();
    EXPECT_EQ(tipText.size(), 32u);
    EXPECT_EQ(tipText, "Tip: Restart Button \"R\" enabled.");
    EXPECT_EQ(tip->GetZOrder(), 20.0f);
    EXPECT_EQ(tip->GetScaleX(), 2.0f);
    EXPECT_EQ(tip->GetScaleY(), 2.0f);
    EXPECT_EQ(tip->GetOpacity(), 0.0f);

    // The room: its sound loops from the build on, alone.
    ExpectLoopingVoice(game.Find<Kivo::Sound>("SRSound"), 0.61f, 2.0f);
    EXPECT_EQ(PlayingSounds(game, 1), std::vector<std::string>{"SRSound"});
    EXPECT_EQ(game.Names(1),
              (std::vector<std::string>{"text0",  "storyText", "exitSound",  "jumpSound",    "openSound", "closeSound",
                                        "SRSound", "clinkClank", "tile01",    "table",        "gears1",    "gears2",
                                        "gears3",  "gears4",    "gears6",     "exitStory",    "player",    "storyTrigger",
                                        "room",    "shadow2",   "shadow3",    "shadow6",      "shadow5",   "shadow4",
                                        "gears5",  "shadow1",   "window",     "storySprite",  "botLineCloud",
                                        "botBlueCloud"}));
    auto* trigger = game.Find<Kivo::Sprite>("storyTrigger");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(CanCollide(trigger), (std::vector<int>{0, 1}));
    EXPECT_TRUE(trigger->GetCollisionObject()->GetUpdateOnIdle());
    auto* door = game.Find<ExitClass>("exitStory");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(CanCollide(door), std::vector<int>{1});
    auto* player = game.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->GetRigidBodyId(), 0);
    EXPECT_EQ(player->GetCollisionActorIndex(), 154);
    auto* page = game.Find<Kivo::Sprite>("storySprite");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetEngineSprite()->GetAnimation(0)->GetFramesCount(), 8);
    EXPECT_EQ(page->GetCollisionObject(), nullptr);
    // Only the door of the room: the player's own exit and the chime find
    // nothing here.
    EXPECT_EQ(game.Find<ExitClass>("exit"), nullptr);
    EXPECT_EQ(game.Find<Kivo::Sound>("canExitSound"), nullptr);
    for (const char* name : {"tile01", "table", "room"})
        EXPECT_EQ(game.Find<Kivo::Sprite>(name)->GetCollisionObject(), nullptr) << name;

    ExpectWindowBlack(game);
    ExpectSupports(game, -228.0f, 2.0f, "static");
}

TEST(Content_Level2, BuildFacts) {
    ChapterGame game(2);
    // The HUD: its own two texts, then the story room's ten sprites.
    ExpectBuilt(game, 2, "Level2Class", "s");
    ASSERT_NE(game.Find<Kivo::Text>("myText"), nullptr);
    EXPECT_FALSE(game.Find<Kivo::Text>("myText")->GetVisible());
    EXPECT_EQ(game.Find<Kivo::Text>("restartText"), nullptr);
    const std::string hud = HudSpritesOf(game.Factory().dumps[2]);
    EXPECT_NE(hud, "");

    // The play layer: only the level sound plays at the builder's return.
    ASSERT_EQ(game.Built(1).size(), 26u);
    ExpectLoopingVoice(game.Find<Kivo::Sound>("levelsound"), 0.6f, 2.0f);
    EXPECT_EQ(PlayingSounds(game, 1), std::vector<std::string>{"levelsound"});
    for (const char* name : {"tile01", "tile02", "tile03"}) {
        auto* tile = game.Find<Kivo::Sprite>(name);
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_EQ(CanCollide(tile), std::vector<int>{1}) << name;
        EXPECT_EQ(tile->GetCollisionActorIndex(), 37) << name;
    }
    EXPECT_EQ(CanCollide(game.Find<Kivo::Sprite>("device01")), std::vector<int>{1});
    EXPECT_EQ(CanCollide(game.Find<Kivo::Sprite>("exit")), std::vector<int>{1});
    EXPECT_EQ(game.Find<Kivo::Sprite>("activationWave")->GetCollisionObject(), nullptr);
    EXPECT_EQ(game.Find<Kivo::Sprite>("activationWave2")->GetCollisionObject(), nullptr);
    EXPECT_NE(game.Find<Kivo::Sprite>("movementTutorial")->GetRigidBodyId(), 0);

    // The backdrop: 24 sprites then the four particle systems; the
    // half-size stalks.
    const std::vector<Kivo::GameObject*> back = game.Built(3);
    ASSERT_EQ(back.size(), 28u);
    for (std::size_t row = 1; row <= back.size(); ++row) {
        SCOPED_TRACE(row);
        auto* system = dynamic_cast<Kivo::ParticleSystem*>(back[row - 1]);
        EXPECT_EQ(system != nullptr, row >= 25);
        if (system) {
            EXPECT_EQ(system->GetGravity().x, 0.0f);
            EXPECT_EQ(system->GetGravity().y, -9.8f);
            continue;
        }
        const bool half = row == 15 || row == 16 || (row >= 18 && row <= 24);
        EXPECT_EQ(back[row - 1]->GetScaleX(), half ? 0.5f : 1.0f);
        EXPECT_EQ(back[row - 1]->GetScaleY(), half ? 0.5f : 1.0f);
    }

    // The start operations of the tiles, the device, the exit and the
    // player replace their depths at the first update.
    const std::map<std::string, std::pair<float, float>> depths = {
        {"tile01", {2.0f, 1.0f}}, {"tile02", {2.0f, 1.0f}},   {"tile03", {2.0f, 1.0f}},
        {"device01", {2.1f, 1.0f}}, {"exit", {2.1f, 2.0f}}, {"player", {3.0f, 5.0f}}};
    for (const auto& [name, z] : depths) EXPECT_EQ(game.Find<Kivo::Sprite>(name.c_str())->GetZOrder(), z.first) << name;
    ExpectWindowBlack(game);
    for (const auto& [name, z] : depths) EXPECT_EQ(game.Find<Kivo::Sprite>(name.c_str())->GetZOrder(), z.second) << name;
    ExpectSupports(game, 77.0f, 4.0f, "tile01");

    // The story room's HUD sprites are these, value for value.
    game.SwitchLevel(kStoryRoom);
    ASSERT_EQ(game.Factory().built.back(), kStoryRoom);
    EXPECT_EQ(HudSpritesOf(game.Factory().dumps[kStoryRoom]), hud);
}

TEST(Content_Level3, BuildFacts) {
    ChapterGame game(3);
    ExpectBuilt(game, 3, "Level3Class", "");
    EXPECT_EQ(game.Find<Kivo::Text>("restartText"), nullptr);

    // The play layer: the snow last, 13 collision objects, 5 bodies.
    const std::vector<Kivo::GameObject*> play = game.Built(1);
    ASSERT_EQ(play.size(), 28u);
    EXPECT_EQ(game.Names(1)[26], "snow1");
    EXPECT_EQ(game.Names(1)[27], "snow2");
    std::vector<std::string> collide, bodies;
    for (Kivo::GameObject* object : play) {
        if (object->GetCollisionObject()) collide.push_back(object->GetName().ToStdString());
        if (object->GetRigidBodyId() != 0) bodies.push_back(object->GetName().ToStdString());
    }
    EXPECT_EQ(collide.size(), 13u);
    EXPECT_EQ(bodies, (std::vector<std::string>{"tile01", "tile02", "tile07", "tile", "player"}));
    for (Kivo::GameObject* object : play) {
        const std::string name = object->GetName().ToStdString();
        const bool turned = name == "exit" || name == "device02";
        EXPECT_EQ(object->GetRotationAngle(), turned ? 180.0f : 0.0f) << name;
    }
    auto* snow2 = game.Find<Kivo::ParticleSystem>("snow2");
    ASSERT_NE(snow2, nullptr);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(snow2->GetGravity().x), std::bit_cast<std::uint32_t>(14.700001f));
    EXPECT_NE(std::bit_cast<std::uint32_t>(snow2->GetGravity().x), std::bit_cast<std::uint32_t>(14.7f));
    ExpectLoopingVoice(game.Find<Kivo::Sound>("levelsound"), 0.6f, 2.0f);
    EXPECT_EQ(PlayingSounds(game, 1), std::vector<std::string>{"levelsound"});

    // The backdrop: ten collision objects, actors 60 and 61 twice, no body.
    std::vector<int> actors;
    for (Kivo::GameObject* object : game.Built(3)) {
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->GetCollisionObject(), nullptr);
        EXPECT_EQ(sprite->GetRigidBodyId(), 0);
        actors.push_back(sprite->GetCollisionActorIndex());
    }
    EXPECT_EQ(actors, (std::vector<int>{60, 61, 60, 61, 62, 63, 64, 65, 66, 67}));

    ExpectWindowBlack(game);
    // The exit and device02 stand upside down until their tiles turn.
    ExpectSupports(game, -174.0f, 3.0f, "tile01", {"exit", "device02"});
}

namespace {

std::string LevelState(const MyGame& game) {
    if (!game.LevelSM) return "?";
    const auto* state = game.LevelSM->GetState(game.LevelSM->GetCurrent());
    return state ? state->GetName().ToStdString() : "?";
}

}  // namespace

// The real level flow under the test mode (no drawing, keys from its input
// script), the test driving the chapter and the player's position: level 1
// left with levelNumber 2 leads to the story room; the player on the door
// with I leads to level 2, the room's chapter caption given the chapter's
// title on the way; in level 2, F11 and then number-pad 3 enter level 3.
TEST(StoryRoom, RealFlowFromLevel1ThroughTheRoomToLevel3) {
    // The frames of the script's keys, each well after the fade before it
    // has ended (checked below).
    constexpr std::uint64_t kDoorFrame = 400, kKeyIFrame = 410, kF11Frame = 700, kNumpad3Frame = 704;
    ContentTest::ContentFolder folder;
    const std::filesystem::path script = folder.Resources().parent_path() / "flow.input";
    std::ofstream(script) << kKeyIFrame << " press I\n"
                          << kF11Frame << " press vk122\n"
                          << kNumpad3Frame << " press vk99\n";
    Kivo::TestMode::Settings settings;
    settings.render = false;
    settings.input = script.string();
    std::string error;
    ASSERT_TRUE(Kivo::TestMode::Configure(settings, error)) << error;

    Core::SmartPointer<MyGame> game(ENGINE_NEW MyGame(
        Core::SmartPointer<Kivo::LevelFactory>(ENGINE_NEW MyLevelFactory()), ContentTest::ContentSettings(), 0));
    game->Update();  // builds the intro

    std::vector<std::uint32_t> levels;  // each level entered, in order
    std::map<std::string, std::uint64_t> reached;  // LevelSM states: the first frame in each
    std::string captionOnTheWay;
    for (std::uint64_t frame = 1; frame <= 760; ++frame) {
        // The intro done (after LevelSM's first frame has entered INTRO),
        // then level 1.
        if (frame == 2) game->levelNumber = 1;
        if (frame == 10) game->levelNumber = 2;
        if (frame == kDoorFrame && game->GetCurrentLevelIndex() == kStoryRoom)
            if (PlayerClass* player = Kivo::FindObject<PlayerClass>(Core::String("player"))) {
                player->SetOldPosition(86.0f, -229.0f);
                player->SetPosition(86.0f, -229.0f);
            }
        game->Update();
        ASSERT_EQ(Kivo::TestMode::GetFrame(), frame);
        if (levels.empty() || levels.back() != game->GetCurrentLevelIndex()) levels.push_back(game->GetCurrentLevelIndex());
        reached.emplace(LevelState(*game), frame);
        if (game->GetCurrentLevelIndex() == kStoryRoom && LevelState(*game) == "Story_room_fade_out")
            if (auto* caption = Kivo::FindObject<Kivo::Text>(Core::String("chapterText")))
                captionOnTheWay = caption->GetText().ToStdString();
    }
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{0, 1, kStoryRoom, 2, 3}));
    // The room waited for the door and I.
    ASSERT_TRUE(reached.count("STORY_ROOM_IDLE"));
    EXPECT_LT(reached["STORY_ROOM_IDLE"], kDoorFrame);
    ASSERT_TRUE(reached.count("Story_room_fade_out"));
    EXPECT_GE(reached["Story_room_fade_out"], kKeyIFrame);
    EXPECT_LE(reached["Story_room_fade_out"], kKeyIFrame + 2);
    EXPECT_EQ(captionOnTheWay, MyGame::ChapterText(2));
    ASSERT_TRUE(reached.count("LEVEL2"));
    EXPECT_LT(reached["LEVEL2"], kF11Frame);
    ASSERT_TRUE(reached.count("LEVEL3"));
    EXPECT_GE(reached["LEVEL3"], kNumpad3Frame);
    EXPECT_EQ(game->levelNumber, 3);
    EXPECT_STREQ(game->GetCurrentLevel()->GetClassName(), "Level3Class");
    // Level 3's pieces that turn with their tiles, named as its content
    // names them.
    for (const auto& [tile, name] : std::vector<std::pair<int, std::string>>{{1, "device01"}, {2, "device02"}, {7, "exit"}}) {
        ASSERT_NE(game->TileObjectNames(tile), nullptr);
        EXPECT_EQ((*game->TileObjectNames(tile))[0], name) << tile;
        EXPECT_NE(Kivo::FindObject<Kivo::Sprite>(Core::String(name.c_str())), nullptr) << name;
    }

    game->Shutdown();
    game = nullptr;
    Kivo::TestMode::Disable();
}
