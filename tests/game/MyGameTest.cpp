// MyGame: its settings, the shared state after OnStart, the restart request,
// the one gameplay-key check, the contact hook and the save record.

#include "GameTestHarness.h"

#include "Game_Cogsley.h"
#include "Gui_HUD.h"
#include "Kivo_GameObject.h"
#include "Kivo_TestMode.h"
#include "Physics_Globals.h"
#include "Physics_PhysicsEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using GameTest::GameTestHarness;

// Every name slot of the three tables.
int CountSlotsNotEmpty(MyGame& game) {
    int notEmpty = 0;
    for (int tile = 1; tile <= MyGame::kTileCount; ++tile)
        for (const std::string& name : *game.TileObjectNames(tile)) notEmpty += name != " ";
    for (int machine = 1; machine <= MyGame::kMachineCount; ++machine)
        for (const std::string& name : *game.MachineTargetNames(machine)) notEmpty += name != " ";
    for (const std::string& name : game.disabledTileNames) notEmpty += name != " ";
    return notEmpty;
}

// After the first level is built: the settings of the run, the shared state
// OnStart gives, the restart request while idle and while busy, the name
// tables cleared again, the rows addressed by tile number across the two
// arrays, and the save record that leaves the fields alone.
TEST(MyGameTest, SettingsStartStateRestartAndSave) {
    GameTestHarness h;
    MyGame& game = h.Game();
    EXPECT_EQ(MyGame::GetMyGame(), &game);

    // The settings of the run (outside the test mode).
    EXPECT_EQ(game.GetTitle().ToStdString(), "Cogsley");
    EXPECT_EQ(game.GetIcon().ToStdString(), Kivo::Game::GetDirectory().ToStdString() + "\\Resources\\GameIcon\\GameIcon.ico");
    EXPECT_DOUBLE_EQ(game.GetDesiredFrameRate(), 60.0);
    EXPECT_TRUE(game.IsFrameRateLocked());
    EXPECT_FLOAT_EQ(game.GetMasterVolume(), 1.0f);
    ASSERT_NE(game.GetPhysicsEngine(), nullptr);
    EXPECT_FLOAT_EQ(Physics2D::Scale, 15.0f);
    EXPECT_EQ(game.GetPhysicsEngine()->GetAccuracy(), 150u);
    const Engine::ApplicationSettings settings = MyGame::Settings();
    EXPECT_EQ(settings.width, 1280);
    EXPECT_EQ(settings.height, 768);
    EXPECT_EQ(settings.refreshRate, 85);
    EXPECT_EQ(settings.multisampleCount, 0);
    EXPECT_TRUE(settings.fullScreen);
    EXPECT_TRUE(settings.vSync);

    // OnStart.
    EXPECT_EQ(CountSlotsNotEmpty(game), 0);
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_EQ(game.volumeStep, 3);
    EXPECT_EQ(game.gridColumns, 0);
    EXPECT_EQ(game.gridRows, 0);
    EXPECT_EQ(game.restartState, 0);
    for (bool flag : {game.leavingLevel, game.restartBusy, game.storyExitReached, game.whiteFade, game.menuOpen,
                      game.muted, game.inPlayableLevel, game.fading})
        EXPECT_FALSE(flag);
    ASSERT_NE(GUI::HUD::GetInstance(), nullptr);
    EXPECT_FALSE(GUI::HUD::GetInstance()->IsCursorVisible());

    // Rows by tile number: 5 is the last row before `levelNumber`, 6 the
    // first after it; no row outside 1..17 (1..10 for machines).
    ASSERT_NE(game.TileObjectNames(5), nullptr);
    EXPECT_EQ(game.TileObjectNames(5), &game.tileObjectNames1to5[4]);
    EXPECT_EQ(game.TileObjectNames(6), &game.tileObjectNames6to17[0]);
    EXPECT_EQ(game.TileObjectNames(17), &game.tileObjectNames6to17[11]);
    for (int outside : {-1, 0, 18, 1000}) EXPECT_EQ(game.TileObjectNames(outside), nullptr) << outside;
    for (int outside : {0, 11}) EXPECT_EQ(game.MachineTargetNames(outside), nullptr) << outside;
    (*game.TileObjectNames(6))[9] = "box01";
    (*game.MachineTargetNames(10))[0] = "tile03";
    game.disabledTileNames[4] = "tile07";
    EXPECT_EQ(CountSlotsNotEmpty(game), 3);
    game.ClearNameTables();
    EXPECT_EQ(CountSlotsNotEmpty(game), 0);

    // The restart request: idle, then while busy (at any state of the
    // protocol), then idle again once the restart is over.
    struct Row {
        const char* what;
        bool busyBefore;
        int stateBefore;
        int stateAfter;
    };
    const Row rows[] = {
        {"idle", false, 0, 2},
        {"requested", true, 2, 2},
        {"black frames", true, 1, 1},
        {"fading in", true, 0, 0},
        {"over", false, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game.restartBusy = row.busyBefore;
        game.restartState = row.stateBefore;
        game.RequestRestart();
        EXPECT_EQ(game.restartState, row.stateAfter);
        EXPECT_TRUE(game.restartBusy);
    }

    // The game admits nobody.
    EXPECT_FALSE(game.OnPlayerConnecting(nullptr));

    // A save holds none of the fields: after a load they keep the values
    // they had.
    game.levelNumber = 4;
    game.SaveGame("state");
    h.Step();
    ASSERT_TRUE(std::filesystem::exists(h.Folder() / "Saves" / "state"));
    game.gridColumns = 7;  // (the level flow sets `levelNumber` as it enters the intro)
    game.volumeStep = 5;
    (*game.TileObjectNames(2))[0] = "box01";
    const int builds = h.Factory().builds;
    game.LoadGame("state");
    h.Step();
    EXPECT_EQ(game.GetRequest(), Kivo::Game::kRequestIdle);
    EXPECT_EQ(game.gridColumns, 7);
    EXPECT_EQ(game.volumeStep, 5);
    EXPECT_EQ((*game.TileObjectNames(2))[0], "box01");
    EXPECT_EQ(h.Factory().builds, builds) << "the load was served from the file, not by a rebuild";
}

// The one gameplay-key check reads the local keyboard and is silent while the
// option menu is open, whatever the keyboard says.
TEST(MyGameTest, GameplayKeysAreSilentWhileTheMenuIsOpen) {
    GameTestHarness h;
    MyGame& game = h.Game();
    h.Step(2);  // past the level flow's first entry, which asks for the intro again
    struct Row {
        const char* what;
        bool menuOpen;
        bool press;  // pressed this frame, else held since the previous one
        bool pressed;
        bool triggered;
    };
    const Row rows[] = {
        {"pressed", false, true, true, true},
        {"held", false, false, true, false},
        {"pressed, menu open", true, true, false, false},
        {"held, menu open", true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game.menuOpen = row.menuOpen;
        h.ReleaseAll();
        h.Step();
        if (row.press) {
            h.Press(GameTest::kKeyW);
        } else {
            h.Hold(GameTest::kKeyW);
            h.Step();
        }
        h.Step();
        ASSERT_TRUE(game.GetKeyboard()->IsPressed(GameTest::kKeyW));
        EXPECT_EQ(game.IsGameKeyPressed(GameTest::kKeyW), row.pressed);
        EXPECT_EQ(game.IsGameKeyTriggered(GameTest::kKeyW), row.triggered);
        EXPECT_FALSE(game.IsGameKeyPressed(GameTest::kKeyR));
        EXPECT_FALSE(game.IsGameKeyTriggered(GameTest::kKeyR));
    }
    // Codes outside the key table answer false.
    game.menuOpen = false;
    for (int code : {-1, 196, 100000}) EXPECT_FALSE(game.IsGameKeyPressed(code)) << code;
}

// The contact hook hands the current level and both names to the contact
// rules and applies the answer: restitution and friction only where the
// answer sets them (else the presets 0.3 and 0.5 stay), the one-way flag when
// it asks for it.
TEST(MyGameTest, ContactHookAppliesTheRulesOfTheCurrentLevel) {
    GameTestHarness h;
    MyGame& game = h.Game();
    Core::SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
    Core::SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
    struct Row {
        std::uint32_t level;
        const char* a;
        const char* b;  // null: static geometry
        bool touch;
        bool oneWay;
        float restitution;
        float friction;
    };
    const Row rows[] = {
        {0, "player", "tile01", true, false, 0.3f, 0.5f},
        {1, "masterRain", "startButton", true, true, 0.3f, 0.5f},
        {1, "startButton", "masterRain", false, false, 0.3f, 0.5f},
        {1, "player", nullptr, true, false, 0.0f, 0.0f},
        {2, "player", nullptr, true, false, 0.3f, 0.5f},
        {3, "player", "tile02", true, true, 0.01f, 0.0f},
        {4, "box01", "button01", true, true, 0.1f, 0.5f},
        {4, "button01", "box01", false, false, 0.3f, 0.5f},
        {7, "energypath01", "tile01", true, false, 0.3f, 0.5f},
        {10, "player", nullptr, true, false, 0.3f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + " " + row.a + " " + (row.b ? row.b : "(static)"));
        if (game.GetCurrentLevelIndex() != row.level) h.SwitchLevel(row.level);
        ASSERT_EQ(game.GetCurrentLevelIndex(), row.level);
        a->SetName(row.a);
        if (row.b) b->SetName(row.b);
        float restitution = 0.3f;
        float friction = 0.5f;
        Kivo::Game::SetOneWayCollision(false);
        EXPECT_EQ(game.OnContact(a.Get(), row.b ? b.Get() : nullptr, &restitution, &friction), row.touch);
        EXPECT_FLOAT_EQ(restitution, row.restitution);
        EXPECT_FLOAT_EQ(friction, row.friction);
        EXPECT_EQ(Kivo::Game::GetOneWayCollision(), row.oneWay);
    }
    Kivo::Game::SetOneWayCollision(false);
}

// The test mode turns the limiter off before MyGame's constructor runs, which
// keeps it off; a plain Kivo::Game is no MyGame.
TEST(MyGameTest, TestModeKeepsTheLimiterOffAndGetMyGameIsChecked) {
    TestSupport::TempFolder folder("game");
    TestSupport::ExecutableDirectory directory(folder.Str());
    EXPECT_EQ(MyGame::GetMyGame(), nullptr);
    {
        Kivo::TestMode::Settings settings;
        std::string error;
        ASSERT_TRUE(Kivo::TestMode::Configure(settings, error)) << error;
        {
            Core::SmartPointer<MyGame> game = CreateCogsleyGame(GameTest::HarnessSettings(), 0);
            EXPECT_EQ(MyGame::GetMyGame(), game.Get());
            // Before the first frame every field holds its value-initialised
            // value; OnStart gives the first real ones.
            EXPECT_EQ(game->levelNumber, 0);
            EXPECT_EQ(game->volumeStep, 0);
            EXPECT_EQ(game->restartState, 0);
            EXPECT_FALSE(game->restartBusy || game->menuOpen || game->leavingLevel);
            EXPECT_TRUE((*game->TileObjectNames(17))[9].empty());
            // The constructor built the three machines.
            EXPECT_TRUE(game->LevelSM && game->restartSM && game->optionMenuSM);
            EXPECT_DOUBLE_EQ(game->GetDesiredFrameRate(), 60.0);
            EXPECT_FALSE(game->IsFrameRateLocked());
            EXPECT_EQ(game->GetTitle().ToStdString(), "Cogsley");
            game->Shutdown();
        }
        Kivo::TestMode::Disable();
    }
    {
        Core::SmartPointer<Kivo::Game> plain(
            ENGINE_NEW Kivo::Game(CreateCogsleyLevelFactory(), GameTest::HarnessSettings(), 0));
        ASSERT_EQ(Kivo::Game::GetGame(), plain.Get());
        EXPECT_EQ(MyGame::GetMyGame(), nullptr);
        plain->Shutdown();
    }
    EXPECT_EQ(MyGame::GetMyGame(), nullptr);
}

}  // namespace
