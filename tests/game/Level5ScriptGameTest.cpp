// Level 5's script on a level built in code: the drop of the box (the
// timeline of Level5SM, the overview, the held player, the restart hint when
// the box misses the source), the power latch, the restart hint's machine,
// a restart, the fall test and the hints beside the player.

#include "Game_CameraClass.h"
#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_Level5Class.h"
#include "Game_MachineClass.h"
#include "Game_PlayerClass.h"
#include "Game_TileClass.h"
#include "Game_BoxClass.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GameTest::GameTestHarness;
using PuzzleTest::Add;
using PuzzleTest::JumpTo;

constexpr std::uint32_t kLevel = 5;
constexpr int kSourceActor = 71;
constexpr int kTriggerActor = 16;
constexpr int kLevelPlayerActor = 39;
// Level5SM's and EventSM's states, in row order.
enum DropState { kFirst = 0, kContinue = 1, kBoxDropped = 2, kAllPowered = 3 };
enum EventState { kFadeOut = 0, kTrigger = 1, kIdle = 2 };

// The source at (500, -428), the box far from it or on it, a restart zone at
// (-500, 0), the player away from everything (no body: it stays put).
void BuildLevel5(GameTestHarness& h, Kivo::Layer& layer, bool boxOnSource) {
    layer.AddGameObject(GameTest::Place<Kivo::Sprite>("blackLoad", 0, 0).Get());
    layer.AddGameObject(GameTest::Place<CameraClass>("camera0", 0, 0, 45.0f).Get());
    layer.AddGameObject(GameTest::Place<TileClass>("tile02", 500, 0).Get());
    layer.AddGameObject(GameTest::Place<MachineClass>("machine01", 177, 32).Get());
    Add<BoxClass>(layer, "box01", boxOnSource ? 500.0f : 1500.0f, -428.0f, {PuzzleTest::kBoxActor, 99, {0, 1}});
    Add<EnergySourceClass>(layer, "energysource01", 500, -428, {kSourceActor, 0, {0, 3, 99, 1}});
    layer.AddGameObject(GameTest::Place<EnergyPathClass>("energyPath01", 800, -477).Get());
    layer.AddGameObject(GameTest::Place<EnergyPathClass>("energyPath02", 1125, -204).Get());
    layer.AddGameObject(GameTest::Place<ExitClass>("exit", 1125, 47).Get());
    Add<Kivo::Sprite>(layer, "restartTrigger", -500, 0, {kTriggerActor, 0, {0, 1}, 0});
    Add<PlayerClass>(layer, "player", -500, 400, {kLevelPlayerActor, 1, {0}});
    const auto hint = PuzzleTest::Animations({{"TUTORIAL_MOVEMENT", "TUTORIAL_MOVEMENT", 2, 2, 3},
                                              {"TUTORIAL_RESTART", "TUTORIAL_RESTART", 2, 1, 2}});
    auto tutorial = GameTest::Place<Kivo::Sprite>("movementTutorial", 86, 296, hint);
    tutorial->SetVisible(false);
    tutorial->SetOpacity(0.0f);
    layer.AddGameObject(tutorial.Get());
    auto bubble = GameTest::Place<Kivo::Sprite>("thoughtBubble", 92, 265);
    bubble->SetVisible(false);
    bubble->SetOpacity(0.0f);
    layer.AddGameObject(bubble.Get());
    PuzzleTest::AddSound(h, layer, "deactivateSound");
}

class Level5Game {
public:
    Level5Game() {
        h.Factory().Set(kLevel, [this](Kivo::Level&, Kivo::Layer& layer) { BuildLevel5(h, layer, boxOnSource); });
    }
    // A fresh level 5 (by way of level 4), two frames in.
    void Enter(bool onSource) {
        boxOnSource = onSource;
        h.SwitchLevel(4);
        h.SwitchLevel(kLevel);
        h.Step();
        ASSERT_EQ(Level(), dynamic_cast<Level5Class*>(h.Game().GetCurrentLevel()));
        ASSERT_NE(Level(), nullptr);
    }
    Level5Class* Level() { return dynamic_cast<Level5Class*>(h.Game().GetCurrentLevel()); }
    int Drop() { return Level()->level5SM->GetCurrent(); }
    int Event() { return Level()->eventSM->GetCurrent(); }
    PlayerClass* Player() { return h.Find<PlayerClass>("player"); }
    Kivo::Sprite* Sprite(const char* name) { return h.Find<Kivo::Sprite>(name); }
    std::string Carried() { return (*h.Game().TileObjectNames(2))[0]; }
    bool Lit() {
        return h.Find<EnergyPathClass>("energyPath01")->powered && h.Find<EnergyPathClass>("energyPath02")->powered &&
               h.Find<ExitClass>("exit")->enabled;
    }
    // Steps until the restart machine is back in standby.
    void RunRestart() {
        for (int frame = 0; frame < 400 && h.Game().restartBusy; ++frame) {
            h.Step();
            if (h.Game().restartState == 1) {
                sawRestartFrame = true;
                EXPECT_EQ(Event(), kIdle) << "the hint machine is idle from the restart's first frame";
                EXPECT_FALSE(Sprite("movementTutorial")->GetVisible());
            }
        }
    }

    GameTestHarness h;
    bool boxOnSource = false;
    bool sawRestartFrame = false;
};

}  // namespace

// The drop, with the box landing on the source and with it missing: tile02
// disabled between two frames is noticed in the next update, which enters
// BOXDROPPED (overview on, the box out of tile02's row, the player held);
// the player is held for 3.0 s; ALLPOWERED turns the overview off, plays
// deactivateSound, frees the player and shows the restart hint only when the
// box missed. Then the power latch, R, and a restart that resets everything.
TEST(Level5Script, DropTimelinePowerLatchAndRestart) {
    Level5Game g;
    MyGame& game = g.h.Game();
    for (const bool onSource : {true, false}) {
        SCOPED_TRACE(onSource ? "box on the source" : "box missed");
        g.Enter(onSource);
        Level5Class* level = g.Level();
        EXPECT_EQ(g.Carried(), "box01");
        EXPECT_EQ((*game.MachineTargetNames(1))[0], "tile02");
        EXPECT_EQ(g.Drop(), kFirst);
        EXPECT_EQ(g.Event(), kIdle);
        // Before the drop the touch is not looked at.
        g.h.Step(3);
        EXPECT_FALSE(level->sourcePowered);
        EXPECT_FALSE(g.h.Find<EnergySourceClass>("energysource01")->powered);
        EXPECT_FALSE(g.Lit());

        g.h.Find<TileClass>("tile02")->disabled = true;
        EXPECT_FALSE(level->boxDropped);
        g.h.Step();
        EXPECT_TRUE(level->boxDropped);
        EXPECT_EQ(g.Drop(), kBoxDropped);
        EXPECT_TRUE(g.h.Find<CameraClass>("camera0")->overviewForced);
        EXPECT_EQ(g.Carried(), MyGame::kEmptyName);
        EXPECT_TRUE(g.Player()->inputLocked);
        // Nothing else in the frame the drop is noticed; the touch counts
        // from the next.
        EXPECT_FALSE(level->sourcePowered);
        EXPECT_TRUE(g.h.Find<MachineClass>("machine01")->enabled);
        PuzzleTest::TakePlayed(g.h, "deactivateSound");

        int held = 1;
        int continueAt = 0;
        while (g.Player()->inputLocked && held < 400) {
            g.Player()->inputLocked = false;  // the lock is written again every frame
            g.h.Step();
            if (g.Drop() == kContinue && continueAt == 0) continueAt = held;
            if (g.Player()->inputLocked) ++held;
            if (g.Drop() == kBoxDropped) {
                EXPECT_TRUE(g.h.Find<CameraClass>("camera0")->overviewForced);
            }
            if (held == 2) {
                EXPECT_EQ(level->sourcePowered, onSource);
                EXPECT_EQ(g.Lit(), onSource);
                EXPECT_EQ(g.h.Find<MachineClass>("machine01")->enabled, onSource);
            }
        }
        // 2.0 s in BOXDROPPED, 1.0 s in CONTINUE: a hold fires in the first
        // update after the time in the state has reached it, so at 1/60 s a
        // frame the states last 121 and 61 frames.
        EXPECT_EQ(continueAt, 121);
        EXPECT_EQ(held, 182);
        EXPECT_EQ(g.Drop(), kAllPowered);
        EXPECT_FALSE(g.h.Find<CameraClass>("camera0")->overviewForced);
        EXPECT_TRUE(PuzzleTest::TakePlayed(g.h, "deactivateSound"));
        EXPECT_EQ(g.Event(), onSource ? kIdle : kTrigger);
        EXPECT_EQ(g.Sprite("movementTutorial")->GetVisible(), !onSource);
        g.h.Step(40);
        EXPECT_FALSE(g.Player()->inputLocked);
        if (onSource) {
            // The latch: the box leaves the source, the paths and the exit stay
            // lit, machine01 is usable only while the box touches.
            EXPECT_TRUE(g.Lit());
            EXPECT_FALSE(g.Sprite("movementTutorial")->GetVisible());
            JumpTo(*g.h.Find<BoxClass>("box01"), 1500, -428);
            g.h.Step(2);
            EXPECT_FALSE(level->sourcePowered);
            EXPECT_FALSE(g.h.Find<MachineClass>("machine01")->enabled);
            EXPECT_TRUE(g.h.Find<EnergySourceClass>("energysource01")->powered);
            EXPECT_TRUE(g.Lit());
            JumpTo(*g.h.Find<BoxClass>("box01"), 500, -428);
            g.h.Step(2);
            EXPECT_TRUE(level->sourcePowered);
            EXPECT_TRUE(g.h.Find<MachineClass>("machine01")->enabled);
        } else {
            // The hint faded in and waits in fade_out; the box never powers.
            EXPECT_EQ(g.Event(), kFadeOut);
            EXPECT_GE(g.Sprite("thoughtBubble")->GetOpacity(), 1.0f);
            EXPECT_EQ(g.Sprite("movementTutorial")->GetCurrentAnimationName().View(), "TUTORIAL_RESTART");
            EXPECT_TRUE(g.Sprite("movementTutorial")->GetVisible());
            EXPECT_FALSE(g.Lit());
        }

        // R: the hint machine goes idle; then a restart (the level flow,
        // parked here, would ask for it on R).
        g.h.Press(GameTest::kKeyR);
        g.h.Step();
        EXPECT_EQ(g.Event(), kIdle);
        EXPECT_FALSE(g.Sprite("movementTutorial")->GetVisible());
        game.RequestRestart();
        ASSERT_TRUE(game.restartBusy);
        g.h.Find<TileClass>("tile02")->disabled = true;  // still disabled when the restart frames come
        g.sawRestartFrame = false;
        g.RunRestart();
        EXPECT_TRUE(g.sawRestartFrame);
        EXPECT_FALSE(level->boxDropped);
        EXPECT_FALSE(level->sourcePowered);
        EXPECT_EQ(g.Drop(), kFirst);
        EXPECT_EQ(g.Event(), kIdle);
        EXPECT_EQ(g.Carried(), "box01");
        EXPECT_EQ((*game.MachineTargetNames(1))[0], "tile02");
        EXPECT_FALSE(g.h.Find<TileClass>("tile02")->disabled);
        EXPECT_TRUE(g.h.Find<MachineClass>("machine01")->enabled);
        EXPECT_FALSE(g.h.Find<CameraClass>("camera0")->overviewForced);
        EXPECT_FALSE(g.Player()->inputLocked);
        EXPECT_FALSE(g.Sprite("movementTutorial")->GetVisible());
        EXPECT_FALSE(g.Lit());
    }
}

// The restart hint: 0.2 s in a restart zone shows it (less shows nothing and
// leaving starts the time again); it stays until R; during a restart the
// zone does nothing. The hints follow the player; below y -600 the player
// asks for a restart.
TEST(Level5Script, RestartHintHintsAndFall) {
    Level5Game g;
    MyGame& game = g.h.Game();
    g.Enter(false);
    PlayerClass* player = g.Player();
    // Ten frames in the zone, out, in again: the time starts afresh.
    JumpTo(*player, -500, 0);
    g.h.Step(10);
    EXPECT_EQ(g.Event(), kIdle);
    JumpTo(*player, -500, 400);
    g.h.Step(2);
    JumpTo(*player, -500, 0);
    int frames = 0;
    while (g.Event() == kIdle && frames < 60) {
        g.h.Step();
        ++frames;
    }
    // The contact is seen from the frame after the move; the hold is 0.2 s.
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 14);
    EXPECT_EQ(g.Event(), kTrigger);
    EXPECT_TRUE(g.Sprite("movementTutorial")->GetVisible());
    EXPECT_TRUE(g.Sprite("thoughtBubble")->GetVisible());
    EXPECT_FLOAT_EQ(g.Sprite("thoughtBubble")->GetOpacity(), 0.05f);
    JumpTo(*player, -500, 400);
    g.h.Step(30);
    EXPECT_EQ(g.Event(), kFadeOut);
    EXPECT_TRUE(g.Sprite("movementTutorial")->GetVisible());

    // The hints sit beside the player, visible or not.
    JumpTo(*player, -300, 150);
    g.h.Step();
    const float px = player->GetPositionX(), py = player->GetPositionY();
    EXPECT_FLOAT_EQ(g.Sprite("movementTutorial")->GetPositionX(), px + 10.0f);
    EXPECT_FLOAT_EQ(g.Sprite("movementTutorial")->GetPositionY(), py + 75.0f);
    EXPECT_FLOAT_EQ(g.Sprite("movementTutorial")->GetScaleX(), 0.4f);
    EXPECT_FLOAT_EQ(g.Sprite("thoughtBubble")->GetPositionX(), px + 10.0f);
    EXPECT_FLOAT_EQ(g.Sprite("thoughtBubble")->GetPositionY(), py + 60.0f);
    EXPECT_FLOAT_EQ(g.Sprite("thoughtBubble")->GetScaleX(), 0.85f);

    // Restart through the fall test; in the zone meanwhile, nothing shows.
    JumpTo(*player, -500, -600);
    g.h.Step(2);
    EXPECT_FALSE(game.restartBusy) << "-600 is not below -600";
    JumpTo(*player, -500, -600.5f);
    g.h.Step();
    EXPECT_TRUE(game.restartBusy);
    JumpTo(*player, -500, 0);
    for (int frame = 0; frame < 400 && game.restartBusy; ++frame) {
        g.h.Step();
        if (game.restartState != 0) {
            EXPECT_NE(g.Event(), kTrigger);
        }
        JumpTo(*player, -500, 0);
    }
    EXPECT_FALSE(game.restartBusy);
}
