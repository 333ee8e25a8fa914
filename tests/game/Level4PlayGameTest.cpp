// Level 4 as the game builds it (the real factory, pictures, collision actors
// and static files) and plays it at 1/60 s a frame: everything stands on
// something, the box dropped from tile02's well presses the button and frees
// the player, a restart arms the event again, and the soft-lock of a box
// that left the well before the turns ends with R; in device mode the
// chosen tile and its O key show through the turning gear that marks it.

#include "ContentTestSupport.h"
#include "FakeInputBackend.h"
#include "Game_BoxClass.h"
#include "Game_ButtonClass.h"
#include "Game_Level4Class.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "GameTestHarness.h"
#include "Input_Keys.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "PAL_InputBackend.h"
#include "Renderer_IRenderer.h"
#include "supportcheck/SupportChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using GameTest::kKeyA;
using GameTest::kKeyI;
using GameTest::kKeyO;
using GameTest::kKeyR;

// Level 4 built by the game's factory, keys pressed through the fake input
// back-end of the content game.
class Level4Play {
public:
    // As the level flow enters level 4: its number, its grid, a playable level.
    explicit Level4Play(const Engine::ApplicationSettings& settings = ContentTest::ContentSettings())
        : game_(GameContent::GameContentTables(), 4, {}, nullptr, settings) {
        game_.Game().levelNumber = 4;
        game_.Game().gridColumns = 3;
        game_.Game().gridRows = 2;
        game_.Game().inPlayableLevel = true;
    }

    MyGame& Game() { return game_.Game(); }
    Level4Class* Level() { return dynamic_cast<Level4Class*>(game_.Level()); }
    template <typename T>
    T* Find(const char* name) {
        return game_.Find<T>(name);
    }
    PlayerClass& Player() { return *Find<PlayerClass>("player"); }
    TileClass& Tile(const char* name) { return *Find<TileClass>(name); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            auto& input = static_cast<FakeInputBackend&>(PAL::GetInputBackend());
            for (auto& key : input.held) key = 0;
            for (int code : pressed_)
                if (const int vk = Input::GetVirtualKey(code); vk >= 0) input.held[vk] = 1;
            const bool requested = Game().restartState == 2;
            game_.Step();
            pressed_.clear();
            if (!requested && Game().restartState == 2) ++restarts;
        }
    }
    // Down in the next stepped frame only.
    void Press(int key) { pressed_.insert(key); }
    // Presses `key` and steps its frame.
    void Tap(int key) {
        Press(key);
        Step();
    }
    // Steps until `done` holds after a frame: the frames stepped, or
    // limit + 1 when it never did.
    int StepUntil(const std::function<bool()>& done, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (done()) return frame;
        }
        return limit + 1;
    }
    int FinishRestart() {
        return StepUntil([&] { return Game().restartState == 0 && !Game().restartBusy; }, 600);
    }

    // From device02 (the player is put beside it and left to settle): device
    // mode, tile02 chosen on the left.
    void UseDevice02() {
        PlayerClass& player = Player();
        if (player.usingDevice) Tap(kKeyI);
        player.SetOldPosition(1000.0f, -40.0f);
        player.SetPosition(1000.0f, -40.0f);
        Step(60);
        ASSERT_EQ(player.deviceKind, PlayerClass::kDeviceDevice) << player.GetPositionY();
        Tap(kKeyI);
        ASSERT_TRUE(player.usingDevice);
        // The camera holds the player while it zooms out to the whole grid.
        ASSERT_LE(StepUntil([&] { return !player.cameraLocked; }, 300), 300);
        Tap(kKeyA);
        ASSERT_EQ(player.selectedCell, 2);
    }
    // One turn of tile02 (90 degrees) through O, to its end.
    int TurnTile02() {
        Tap(kKeyO);
        EXPECT_TRUE(Tile("tile02").turning);
        return StepUntil([&] { return !Tile("tile02").turning; }, 120);
    }
    std::string BoxSlot() { return (*Game().TileObjectNames(2))[1]; }
    std::string EventState() {
        Level4Class* level = Level();
        if (!level || !level->eventSM) return "";
        const auto* state = level->eventSM->GetState(level->eventSM->GetCurrent());
        return state ? std::string(state->GetName().View()) : "";
    }

    int restarts = 0;

private:
    ContentTest::ContentGame game_;
    std::set<int> pressed_;
};

}  // namespace

TEST(Level4, PlayOnTheBuiltLevel) {
    Level4Play g;
    ASSERT_NE(g.Level(), nullptr);
    ASSERT_NE(g.Find<BoxClass>("box01"), nullptr);
    ASSERT_NE(g.Find<ButtonClass>("button01"), nullptr);

    {
        SCOPED_TRACE("what stands on what");
        // The player drops 14 units onto tile02's top; the box settles 11
        // units into the bottom of tile02's well.
        const auto rests = SupportCheck::RunAndCheckRest(
            [&] { g.Step(); }, {{"player", 123.0f, "tile02"}, {"box01", -175.0f, "tile02"}});
        EXPECT_EQ(SupportCheck::Failures(rests), "");
        // The exit and device01 stand turned a quarter against tile01's
        // wall, not on a floor.
        SupportCheck::Options options;
        options.skipNames = {"exit", "device01"};
        const auto entries = SupportCheck::CheckSupports(*g.Game().GetCurrentLevel()->GetLayer(1u), options);
        EXPECT_EQ(SupportCheck::Failures(entries), "") << SupportCheck::Describe(entries);
        EXPECT_TRUE(g.Tile("tile07").disabled);
        EXPECT_FALSE(g.Player().inputLocked);
    }

    {
        SCOPED_TRACE("the box drops onto the button");
        g.UseDevice02();
        EXPECT_EQ(g.TurnTile02() <= 120, true);
        EXPECT_EQ(g.Tile("tile02").GetRotationAngle(), 90.0f);
        EXPECT_FALSE(g.Player().inputLocked);
        EXPECT_LE(g.TurnTile02(), 120);
        ASSERT_EQ(g.Tile("tile02").GetRotationAngle(), 180.0f);
        // Held still while the box falls.
        EXPECT_TRUE(g.Player().inputLocked);
        EXPECT_FALSE(g.Find<ButtonClass>("button01")->pressed);
        auto* zap = g.Find<Kivo::Sound>("electricSound");
        ASSERT_NE(zap, nullptr);
        EXPECT_FALSE(zap->IsPlaying());
        // Started, counted (a slow checked build can finish it within the
        // frame).
        const std::uint32_t zaps = zap->GetStarts();
        const int frames = g.StepUntil([&] { return g.Find<ButtonClass>("button01")->pressed; }, 360);
        EXPECT_LE(frames, 360) << "box at " << g.Find<BoxClass>("box01")->GetPositionX() << ", "
                               << g.Find<BoxClass>("box01")->GetPositionY();
        g.Step();
        EXPECT_FALSE(g.Tile("tile07").disabled);
        EXPECT_GT(zap->GetStarts(), zaps);
        EXPECT_FALSE(g.Player().inputLocked);
        EXPECT_FALSE(g.Level()->boxWatch);
        EXPECT_EQ(g.BoxSlot(), " ");
        // Free: the player leaves device mode.
        g.Tap(kKeyI);
        EXPECT_FALSE(g.Player().usingDevice);
    }

    {
        SCOPED_TRACE("a restart arms the event again");
        g.Game().RequestRestart();
        EXPECT_LE(g.FinishRestart(), 600);
        EXPECT_TRUE(g.Level()->boxWatch);
        EXPECT_EQ(g.BoxSlot(), "box01");
        EXPECT_TRUE(g.Tile("tile07").disabled);
        EXPECT_EQ(g.Tile("tile02").GetRotationAngle(), 0.0f);
        EXPECT_FALSE(g.Find<ButtonClass>("button01")->pressed);
        // The box is back in the well.
        auto* box = g.Find<BoxClass>("box01");
        EXPECT_NEAR(box->GetPositionX(), 500.0f, 10.0f);
        EXPECT_NEAR(box->GetPositionY(), -170.0f, 10.0f);
    }

    {
        SCOPED_TRACE("a box outside the well: R ends the lock");
        g.UseDevice02();
        // The box is moved away from the well before the turns.
        auto* box = g.Find<BoxClass>("box01");
        box->SetOldPosition(-600.0f, 900.0f);
        box->SetPosition(-600.0f, 900.0f);
        g.TurnTile02();
        g.TurnTile02();
        ASSERT_EQ(g.Tile("tile02").GetRotationAngle(), 180.0f);
        g.Step(120);
        EXPECT_TRUE(g.Player().inputLocked);
        EXPECT_TRUE(g.Player().usingDevice);
        EXPECT_FALSE(g.Find<ButtonClass>("button01")->pressed);
        EXPECT_TRUE(g.Tile("tile07").disabled);

        const int before = g.restarts;
        g.Tap(kKeyR);
        EXPECT_EQ(g.Game().restartState, 2);
        g.Press(kKeyR);  // a second R during the restart is refused
        EXPECT_LE(g.FinishRestart(), 600);
        EXPECT_EQ(g.restarts, before + 1);
        EXPECT_FALSE(g.Player().inputLocked);
        EXPECT_TRUE(g.Level()->boxWatch);
        EXPECT_EQ(g.BoxSlot(), "box01");
        EXPECT_EQ(g.Tile("tile02").GetRotationAngle(), 0.0f);
        // Free again: the player leaves device mode with I.
        g.Tap(kKeyI);
        EXPECT_FALSE(g.Player().usingDevice);
    }

    {
        SCOPED_TRACE("the restart hint at a restart spot, saved and loaded");
        ASSERT_EQ(g.EventState(), "idle");
        PlayerClass& player = g.Player();
        player.SetOldPosition(282.0f, -767.0f);
        player.SetPosition(282.0f, -767.0f);
        EXPECT_LE(g.StepUntil([&] { return g.EventState() == "fade_out"; }, 120), 120);
        auto* bubble = g.Find<Kivo::Sprite>("thoughtBubble");
        EXPECT_TRUE(bubble->GetVisible());
        EXPECT_GE(bubble->GetOpacity(), 1.0f);
        g.Game().SaveGame("level4");
        g.Tap(kKeyR);
        EXPECT_EQ(g.EventState(), "idle");
        g.FinishRestart();
        g.Game().LoadGame("level4");
        g.Step();
        ASSERT_NE(g.Level(), nullptr);
        EXPECT_EQ(g.EventState(), "fade_out");
    }
}

// Device mode at device02, tile02 chosen, read back at 1280 x 768 with the
// key hints held at full size: through every frame of the gear strip that
// marks the chosen tile, most of the tile's pixels and nearly all of its key
// hint's (the O key) stay as they are without it. The key is tried on every
// side of the tile (it sits on the edge facing the player): its offset from
// the tile's centre turned by quarter turns.
TEST(Level4, TheChosenTileAndItsKeyShowUnderTheGear) {
    constexpr int kWidth = 1280, kHeight = 768;
    constexpr int kGearFrames = 6;
    Level4Play g(Engine::ApplicationSettings{kWidth, kHeight, 60, 0, false, false});
    g.UseDevice02();
    if (HasFatalFailure()) return;
    g.Step();
    auto* gears = g.Find<Kivo::Sprite>("leftgears");
    auto* key = g.Find<Kivo::Sprite>("aKey");
    TileClass& tile = g.Tile("tile02");
    ASSERT_NE(gears, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->GetCurrentFrameIndex(), 4) << "the key hint shows O";
    ASSERT_EQ(gears->GetOpacity(), 1.0f) << "the gear strip is not the chosen tile's";
    // The level flow that would fade the black cover out stands aside; the
    // player and the smoke, different from frame to frame, are not drawn.
    for (const char* cover : {"blackLoad", "whiteLoad"})
        if (auto* sprite = g.Find<Kivo::Sprite>(cover)) sprite->SetVisible(false);
    g.Player().SetVisible(false);
    Kivo::Level& level = *g.Game().GetCurrentLevel();
    for (std::uint32_t layer = 0; layer < level.GetLayersCount(); ++layer)
        for (Kivo::GameObject* object : ContentTest::LayerObjects(level, layer))
            if (dynamic_cast<Kivo::ParticleSystem*>(object)) object->SetVisible(false);

    using Frame = std::vector<std::uint8_t>;
    // Two frames stepped (the pulse, 0.5 degrees a frame, ends at its top)
    // and the second read back, the gear strip on `gearFrame`.
    const auto draw = [&](int gearFrame) {
        for (int side = PlayerClass::kSideRight; side <= PlayerClass::kSideBottom; ++side)
            PlayerClass::TileHintPhase(side) = 89.0f;
        gears->SetCurrentFrameIndex(gearFrame, true);
        g.Step(2);
        EXPECT_FLOAT_EQ(key->GetScaleX(), 1.0f);
        return g.Game().GetRenderer()->ReadPixels();
    };
    const auto differ = [](const Frame& a, const Frame& b, std::size_t i) {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int{a[i * 3 + c]} - int{b[i * 3 + c]}) > 24) return true;
        return false;
    };
    // Of the pixels where `shown` differs from `hidden` (the part's), the
    // share that `covered` leaves as in `shown`; `count` of them.
    const auto kept = [&](const Frame& shown, const Frame& hidden, const Frame& covered, int& count) {
        int same = 0;
        count = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * kHeight; ++i) {
            if (!differ(shown, hidden, i)) continue;
            ++count;
            same += differ(shown, covered, i) ? 0 : 1;
        }
        return count ? static_cast<float>(same) / static_cast<float>(count) : 0.0f;
    };

    const float tileX = tile.GetPositionX(), tileY = tile.GetPositionY();
    const float offsetX = key->GetPositionX() - tileX, offsetY = key->GetPositionY() - tileY;
    ASSERT_NEAR(std::hypot(offsetX, offsetY), 250.0f, 1.0f) << "the key is not on the tile's edge";
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Turned by quarter * 90 degrees: (x, y) -> (-y, x) each time.
        float x = offsetX, y = offsetY;
        for (int k = 0; k < quarter; ++k) {
            const float turned = -y;
            y = x;
            x = turned;
        }
        key->SetPosition(tileX + x, tileY + y);
        const std::string where = "key at (" + std::to_string(x) + ", " + std::to_string(y) + ") from the tile";
        gears->SetVisible(false);
        key->SetVisible(false);
        const Frame plain = draw(0);
        tile.SetVisible(false);
        const Frame noTile = draw(0);
        tile.SetVisible(true);
        key->SetVisible(true);
        const Frame withKey = draw(0);
        gears->SetVisible(true);
        for (int frame = 0; frame < kGearFrames; ++frame) {
            SCOPED_TRACE(where + ", gear frame " + std::to_string(frame));
            key->SetVisible(true);
            const Frame gearAndKey = draw(frame);
            key->SetVisible(false);
            const Frame gearOnly = draw(frame);
            int tilePixels = 0, keyPixels = 0;
            const float tileKept = kept(plain, noTile, gearOnly, tilePixels);
            const float keyKept = kept(withKey, plain, gearAndKey, keyPixels);
            ASSERT_GT(tilePixels, 5000) << "the tile is not in the view";
            ASSERT_GT(keyPixels, 1500) << "the key is not in the view";
            EXPECT_GE(tileKept, 0.7f) << "of the tile's " << tilePixels << " pixels";
            EXPECT_GE(keyKept, 0.95f) << "of the key's " << keyPixels << " pixels";
        }
    }
}
