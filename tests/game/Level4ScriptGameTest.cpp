// Level4Class on a small fixture level built in code (its own class, the
// objects its script names, no content): the wiring, the event at exactly
// 180 degrees, the restart and R, the restart hint's hold and fade, the
// hints beside the player, and the fall test.

#include "GameTestHarness.h"
#include "Game_ButtonClass.h"
#include "Game_Level4Class.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using GameTest::kKeyR;
using PuzzleTest::Add;
using PuzzleTest::CollisionSpec;

// The level number the fixture's factory builds for and the harness switches to; the test later
// checks that the level made for it is a Level4Class.
constexpr std::uint32_t kLevel = 4;
constexpr int kPlayerActor = 39;
constexpr int kTriggerActor = 16;
// Where the restart spot waits while the player is not to touch it.
constexpr float kAwayX = 3000.0f;

// Level 4 built in code through the harness factory, holding only the objects Level4Class's script
// looks up by name. The constructor enters the level and steps once, so every accessor below sees
// objects that have already run OnStart. Each accessor finds its object by name on every call.
class Level4Fixture {
public:
    Level4Fixture() {
        // Runs when the harness switches to kLevel. tile07 sits 500 units below tile02, and
        // button01 another 325 below that, at the positions the script's objects are given here.
        h.Factory().Set(kLevel, [this](Kivo::Level&, Kivo::Layer& layer) {
            Add<Kivo::Sprite>(layer, "blackLoad", 0, 0, {});
            Add<TileClass>(layer, "tile02", 500, 0, {});
            Add<TileClass>(layer, "tile07", 500, -500, {});
            Add<ButtonClass>(layer, "button01", 499, -825, {});
            PuzzleTest::AddSound(h, layer, "electricSound");
            Add<Kivo::Sprite>(layer, "movementTutorial", 0, 0, {},
                              PuzzleTest::Animations({{"TUTORIAL_MOVEMENT", "TUTORIAL_MOVEMENT", 2, 2, 3},
                                                      {"TUTORIAL_RESTART", "TUTORIAL_RESTART", 2, 1, 2}}));
            Add<Kivo::Sprite>(layer, "thoughtBubble", 0, 0, {});
            // The player starts at (100, 100); the fall test expects a restart to put it back at y
            // = 100.
            Add<PlayerClass>(layer, "player", 100, 100, CollisionSpec{kPlayerActor, 1, {0}, 0});
            // Starts at kAwayX so it touches nothing until TouchTrigger moves it onto the player.
            Add<Kivo::Sprite>(layer, "restartTrigger", kAwayX, 100, CollisionSpec{kTriggerActor, 0, {0, 1}, 0});
        });
        // The factory has to be set before the switch, and levelNumber is set after it, so the
        // level is entered as level 4.
        h.SwitchLevel(kLevel);
        h.Game().levelNumber = 4;
        h.Step();  // the objects' OnStart
    }

    MyGame& Game() { return h.Game(); }
    // Dereferences the cast without a check; the test asserts the class name before using it.
    Level4Class& Level() { return *dynamic_cast<Level4Class*>(h.Level()); }
    PlayerClass& Player() { return *h.Find<PlayerClass>("player"); }
    TileClass& Tile(const char* name) { return *h.Find<TileClass>(name); }
    ButtonClass& Button() { return *h.Find<ButtonClass>("button01"); }
    Kivo::Sprite& Sprite(const char* name) { return *h.Find<Kivo::Sprite>(name); }
    // Tile numbers start at 1. Slot 1 of tile 2 holds "box01" while the event is armed and " "
    // once it has fired.
    MyGame::NameRow& Row(int tile) { return *h.Game().TileObjectNames(tile); }

    // Name of the level's event machine's current state, or "" when there is no machine or the
    // current id has no state.
    std::string EventState() {
        const auto& machine = Level().eventSM;
        if (!machine) return "";
        const auto* state = machine->GetState(machine->GetCurrent());
        return state ? std::string(state->GetName().View()) : "";
    }
    void MoveTrigger(float x, float y) { PuzzleTest::JumpTo(Sprite("restartTrigger"), x, y); }
    // Touching puts the trigger on the player; not touching puts it back at kAwayX, at the
    // player's height.
    void TouchTrigger(bool touch) { MoveTrigger(touch ? Player().GetPositionX() : kAwayX, Player().GetPositionY()); }
    // Steps until the restart is fully over (state 0 and not busy) and returns the frame count, or
    // 601 when 600 frames never got there; callers expect at most 600.
    int FinishRestart() {
        for (int frame = 1; frame <= 600; ++frame) {
            h.Step();
            if (Game().restartState == 0 && !Game().restartBusy) return frame;
        }
        return 601;
    }

    GameTest::GameTestHarness h;
};

}  // namespace

TEST(Level4, ScriptOnFixtureLevel) {
    Level4Fixture f;
    ASSERT_STREQ(f.h.Level()->GetClassName(), "Level4Class");

    {
        SCOPED_TRACE("the wiring and tile07");
        // Only eight rows are written; the rest hold null pointers, which the check below reads as
        // " ". For tile 10, rows[9] is {nullptr, nullptr}, so both slots are expected to be " ".
        const std::array<std::array<const char*, 2>, 17> rows = {{{"device01", " "},
                                                                  {"exit", "box01"},
                                                                  {"device02", " "},
                                                                  {" ", " "},
                                                                  {" ", " "},
                                                                  {"device03", " "},
                                                                  {" ", " "},
                                                                  {"ladder02", "ladder03"}}};
        for (int tile = 1; tile <= MyGame::kTileCount; ++tile) {
            SCOPED_TRACE(tile);
            const MyGame::NameRow& row = f.Row(tile);
            for (std::size_t slot = 0; slot < row.size(); ++slot) {
                // Slots from 2 on are always expected to be " ", whatever the table holds.
                const char* want = slot < 2 && rows[static_cast<std::size_t>(tile - 1)][slot]
                                       ? rows[static_cast<std::size_t>(tile - 1)][slot]
                                       : " ";
                EXPECT_EQ(row[slot], want) << slot;
            }
        }
        // Only the first disabled-tile slot is used, for tile07; the others stay " ".
        EXPECT_EQ(f.Game().disabledTileNames[0], "tile07");
        for (std::size_t slot = 1; slot < f.Game().disabledTileNames.size(); ++slot)
            EXPECT_EQ(f.Game().disabledTileNames[slot], " ");
        EXPECT_TRUE(f.Tile("tile07").disabled);
        EXPECT_FALSE(f.Tile("tile02").disabled);
        EXPECT_TRUE(f.Level().boxWatch);
    }

    {
        SCOPED_TRACE("the event: exactly 180 degrees, the button");
        // The angle and button state for one case, then whether the player should end up locked
        // and whether the event should unlock tile07.
        struct Row {
            float angle;
            bool pressed;
            bool locked;
            bool unlocked;
        };
        // Only exactly 180 degrees counts: 179.99 and 180.01 do nothing, pressed or not. At 180
        // with the button up, the player is held while the box falls; with the button down, the
        // event fires.
        const Row rows[] = {
            {179.99f, false, false, false}, {180.01f, false, false, false}, {179.99f, true, false, false},
            {180.01f, true, false, false},  {180.0f, false, true, false},   {180.0f, true, false, true},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.angle) + (row.pressed ? " pressed" : " not pressed"));
            // The armed state is rebuilt for every row, because an unlocking row clears boxWatch
            // and the box slot. The last row leaves the event fired, which the next section
            // asserts.
            f.Level().boxWatch = true;
            f.Row(2)[1] = "box01";
            f.Tile("tile07").disabled = true;
            f.Player().inputLocked = false;
            f.h.Find<Kivo::Sound>("electricSound")->Stop();
            f.Tile("tile02").SetRotationAngle(row.angle);
            f.Button().pressed = row.pressed;
            // Three frames show that each outcome holds rather than flipping back, and that the
            // zap sounds only in the first.
            for (int frame = 0; frame < 3; ++frame) {
                f.h.Step();
                EXPECT_EQ(f.Player().inputLocked, row.locked) << frame;
                EXPECT_EQ(f.Tile("tile07").disabled, !row.unlocked) << frame;
                EXPECT_EQ(f.Level().boxWatch, !row.unlocked) << frame;
                EXPECT_EQ(f.Row(2)[1], row.unlocked ? " " : "box01") << frame;
                EXPECT_EQ(f.Row(2)[0], "exit");
                // The zap plays in the frame of the unlock, once.
                EXPECT_EQ(PuzzleTest::TakePlayed(f.h, "electricSound"), row.unlocked && frame == 0) << frame;
            }
        }
    }

    {
        SCOPED_TRACE("a restart after the unlock arms the event again");
        // tile02 still at 180 with the button pressed: the restart puts both
        // back, and the finished event does not run again on the way.
        ASSERT_FALSE(f.Level().boxWatch);
        ASSERT_EQ(f.Tile("tile02").GetRotationAngle(), 180.0f);
        f.Game().RequestRestart();
        // Frames in restartState 1 are where the level is put back, so the armed state is checked
        // there.
        bool sawRestartFrame = false;
        for (int frame = 0; frame < 600 && (f.Game().restartState != 0 || f.Game().restartBusy); ++frame) {
            f.h.Step();
            if (f.Game().restartState == 1) {
                sawRestartFrame = true;
                EXPECT_TRUE(f.Level().boxWatch);
                EXPECT_EQ(f.Row(2)[1], "box01");
                EXPECT_FALSE(f.Player().inputLocked);
            }
            // No zap in any restart frame: tile02 at 180 with the button pressed must not fire the
            // finished event again.
            EXPECT_FALSE(PuzzleTest::TakePlayed(f.h, "electricSound"));
        }
        EXPECT_TRUE(sawRestartFrame);
        EXPECT_TRUE(f.Level().boxWatch);
        EXPECT_EQ(f.Row(2)[1], "box01");
        EXPECT_TRUE(f.Tile("tile07").disabled);
        EXPECT_EQ(f.Tile("tile02").GetRotationAngle(), 0.0f);
    }

    {
        SCOPED_TRACE("held with no press: R restarts, once, and frees the player");
        struct Row {
            const char* what;
            bool device;
        };
        // R must end the soft-lock both in device mode and while walking, where the game's own R
        // also applies.
        for (const Row& row : {Row{"in device mode", true}, Row{"walking (the game's R too)", false}}) {
            SCOPED_TRACE(row.what);
            f.Button().pressed = false;
            f.Tile("tile02").SetRotationAngle(180.0f);
            f.Player().usingDevice = row.device;
            f.Player().deviceKind = row.device ? PlayerClass::kDeviceDevice : PlayerClass::kDeviceNone;
            // Thirty frames at 180 with the button up leave the player locked, and no restart
            // starts by itself.
            f.h.Step(30);
            ASSERT_TRUE(f.Player().inputLocked);
            EXPECT_EQ(f.Game().restartState, 0);
            f.h.Press(kKeyR);
            f.h.Step();
            EXPECT_EQ(f.Game().restartState, 2);
            int requests = 0;
            // R is pressed every seventh frame while the restart runs; requests counts each move
            // into state 2 from another state, and zero means no second restart was started.
            for (int frame = 0; frame < 600 && (f.Game().restartState != 0 || f.Game().restartBusy); ++frame) {
                const int before = f.Game().restartState;
                if (frame % 7 == 0) f.h.Press(kKeyR);
                f.h.Step();
                requests += before != 2 && f.Game().restartState == 2;
            }
            EXPECT_EQ(requests, 0);
            EXPECT_EQ(f.Game().restartState, 0);
            EXPECT_FALSE(f.Player().inputLocked);
            EXPECT_TRUE(f.Level().boxWatch);
            EXPECT_EQ(f.Tile("tile02").GetRotationAngle(), 0.0f);
            // Five more frames: tile02 is back at 0, so the lock does not return.
            f.h.Step(5);
            EXPECT_FALSE(f.Player().inputLocked);
        }
        // Device mode is cleared so the following sections start with a walking player.
        f.Player().usingDevice = false;
        f.Player().deviceKind = PlayerClass::kDeviceNone;
    }

    {
        SCOPED_TRACE("the fall test");
        // The fall line is below -900: -899 and -900 itself restart nothing, while -900.5 does.
        for (const float y : {-899.0f, -900.0f}) {
            PuzzleTest::JumpTo(f.Player(), 100.0f, y);
            f.h.Step();
            EXPECT_EQ(f.Game().restartState, 0) << y;
        }
        PuzzleTest::JumpTo(f.Player(), 100.0f, -900.5f);
        f.h.Step();
        EXPECT_EQ(f.Game().restartState, 2);
        EXPECT_LE(f.FinishRestart(), 600);
        EXPECT_EQ(f.Player().GetPositionY(), 100.0f);
    }

    {
        SCOPED_TRACE("the hints stand beside the player");
        // With the player at (240, 30), both hints stand 10 to the right; the tutorial sits 75
        // above (y 105) and the bubble 60 above (y 90).
        PuzzleTest::JumpTo(f.Player(), 240.0f, 30.0f);
        f.h.Step();
        EXPECT_EQ(f.Sprite("movementTutorial").GetPositionX(), 250.0f);
        EXPECT_EQ(f.Sprite("movementTutorial").GetPositionY(), 105.0f);
        EXPECT_EQ(f.Sprite("thoughtBubble").GetPositionX(), 250.0f);
        EXPECT_EQ(f.Sprite("thoughtBubble").GetPositionY(), 90.0f);
    }

    {
        SCOPED_TRACE("the restart hint");
        EXPECT_EQ(f.EventState(), "idle");
        // A touch of 0.15 s, then a break: nothing.
        f.TouchTrigger(true);
        f.h.Step(9);
        f.TouchTrigger(false);
        f.h.Step(3);
        EXPECT_EQ(f.EventState(), "idle");
        EXPECT_FALSE(f.Sprite("movementTutorial").GetVisible());
        EXPECT_FALSE(f.Sprite("thoughtBubble").GetVisible());
        // Touching while a restart runs: nothing.
        f.Game().RequestRestart();
        f.TouchTrigger(true);
        for (int frame = 0; frame < 600 && f.Game().restartState != 0; ++frame) {
            f.h.Step();
            EXPECT_EQ(f.EventState(), "idle");
        }
        f.TouchTrigger(false);
        f.FinishRestart();
        f.h.Step(3);
        // An unbroken touch: the hint after 0.2 s.
        f.TouchTrigger(true);
        // 0.2 s is 12 frames at 60 frames a second; up to 14 allows a frame or two before the
        // touch is seen and the state changes.
        int frames = 0;
        while (frames < 60 && f.EventState() == "idle") {
            f.h.Step();
            ++frames;
        }
        EXPECT_GE(frames, 12);
        EXPECT_LE(frames, 14);
        EXPECT_EQ(f.EventState(), "trigger");
        f.TouchTrigger(false);
        f.h.Step();
        EXPECT_TRUE(f.Sprite("movementTutorial").GetVisible());
        EXPECT_EQ(f.Sprite("movementTutorial").GetCurrentAnimationName().ToStdString(), "TUTORIAL_RESTART");
        EXPECT_TRUE(f.Sprite("thoughtBubble").GetVisible());
        // The bubble is shown at 0.85 scale as the trigger state begins.
        EXPECT_FLOAT_EQ(f.Sprite("thoughtBubble").GetScaleX(), 0.85f);
        // Fades in to full, then stays shown in fade_out.
        for (int frame = 0; frame < 40 && f.EventState() == "trigger"; ++frame) f.h.Step();
        ASSERT_EQ(f.EventState(), "fade_out");
        const float shown = f.Sprite("thoughtBubble").GetOpacity();
        EXPECT_GE(shown, 1.0f);
        // In fade_out the hint holds: after 120 frames its opacity is exactly what it was on
        // entry.
        f.h.Step(120);
        EXPECT_EQ(f.EventState(), "fade_out");
        EXPECT_TRUE(f.Sprite("thoughtBubble").GetVisible());
        EXPECT_TRUE(f.Sprite("movementTutorial").GetVisible());
        EXPECT_EQ(f.Sprite("thoughtBubble").GetOpacity(), shown);
        // R (the player walking: also the game's restart) ends it.
        f.h.Press(kKeyR);
        f.h.Step();
        EXPECT_EQ(f.EventState(), "idle");
        f.h.Step();
        EXPECT_FALSE(f.Sprite("movementTutorial").GetVisible());
        EXPECT_FALSE(f.Sprite("thoughtBubble").GetVisible());
        EXPECT_EQ(f.Sprite("thoughtBubble").GetOpacity(), 0.0f);
        f.FinishRestart();

        // Again, and this time a restart ends it.
        f.TouchTrigger(true);
        // Up to 80 frames: the 0.2 s touch plus the fade-in.
        for (int frame = 0; frame < 80 && f.EventState() != "fade_out"; ++frame) f.h.Step();
        ASSERT_EQ(f.EventState(), "fade_out");
        f.TouchTrigger(false);
        f.Game().RequestRestart();
        // The hint stays in fade_out until the restart reaches state 1; one step later it is idle.
        for (int frame = 0; frame < 600 && f.Game().restartState != 1; ++frame) {
            f.h.Step();
            if (f.Game().restartState != 1) {
                EXPECT_EQ(f.EventState(), "fade_out");
            }
        }
        f.h.Step();
        EXPECT_EQ(f.EventState(), "idle");
        f.FinishRestart();
    }

    {
        // The player is locked first, so R would normally restart; with the option menu open, R
        // leaves restartState at 0.
        SCOPED_TRACE("R is a gameplay key: not while the option menu is open");
        f.Button().pressed = false;
        f.Tile("tile02").SetRotationAngle(180.0f);
        f.h.Step();
        ASSERT_TRUE(f.Player().inputLocked);
        f.Game().menuOpen = true;
        f.h.Press(kKeyR);
        f.h.Step();
        EXPECT_EQ(f.Game().restartState, 0);
    }
}
