#pragma once
// MyGame: the game's application object, the only Kivo::Game of the program.
//
// It fixes the settings of the run (window, frame rate, master volume,
// physics scale and solver iterations, title and icon), holds the shared game
// state that the object and level classes read and write through GetMyGame
// (the chapter counter, the restart protocol, the flags of the level flow and
// the option menu, the puzzle-grid size and the per-level wiring tables), and
// decides per level which touching objects make a physical contact
// (Game_ContactRules.h).
//
// Name slots: a slot holding the single space " " is empty. The tile rows are
// kept in two arrays around `levelNumber`, as the save layout of the fields
// was laid out; address a row by its tile number through TileObjectNames,
// never across the two arrays.
//
// Every gameplay key of the game (the player, device mode, the level scripts,
// the restart key) is read through IsGameKeyPressed / IsGameKeyTriggered: the
// local keyboard, silent while the option menu is open (`menuOpen`).
//
// Save record: the framework game's, then the game's machines (LevelSM,
// restartSM, optionMenuSM, each once it is built) in that order. None of the
// fields below are written; a load leaves them as they were.

#include "Core_File.h"
#include "Core_SmartPointer.h"
#include "Engine_RenderingApplication.h"
#include "Game_ClassFrame.h"
#include "Kivo_Game.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_StateMachine.h"

#include <array>
#include <cstdint>
#include <string>

class MyGame : public Kivo::Game {
public:
    // Ten names per row.
    using NameRow = std::array<std::string, 10>;
    static constexpr int kTileCount = 17;
    static constexpr int kMachineCount = 10;
    static constexpr int kDisabledTileCount = 5;
    static constexpr const char* kEmptyName = " ";

    // {1280, 768, 85 Hz, no multisampling, full screen, vertical sync}.
    static Engine::ApplicationSettings Settings();

    // The framework game with these arguments; then 60 frames a second with
    // the limiter on (the test mode keeps it off), master volume 1, physics
    // scale 15 and 150 solver iterations, the title "Cogsley" and the icon
    // "\Resources\GameIcon\GameIcon.ico" under the executable's directory.
    MyGame(const Core::SmartPointer<Kivo::LevelFactory>& factory, const Engine::ApplicationSettings& settings,
           std::uint32_t startingLevelIndex, const Engine::RenderingParts& parts = Engine::RenderingParts());
    ~MyGame() override;

    // The running game as a MyGame; null without a game or when the running
    // game is another Kivo::Game.
    static MyGame* GetMyGame();

    // Once, when the first level is built (before its OnStart): grid 0 x 0,
    // the name tables cleared, `levelNumber` 1, `volumeStep` 3, every flag
    // and `restartState` 0/false, the HUD's cursor hidden. The machines are
    // left alone.
    void OnStart() override;
    // " " into every name slot of the three tables.
    void ClearNameTables();
    // Unless a restart is under way: `restartState` 2 and `restartBusy` set.
    void RequestRestart();

    // The one gameplay-key check (engine key codes): false while `menuOpen`
    // and without a keyboard.
    bool IsGameKeyPressed(int key) const;
    bool IsGameKeyTriggered(int key) const;

    // The row of tile `tile` (1 to 17), or null for any other number.
    NameRow* TileObjectNames(int tile);
    // The row of machine `machine` (1 to 10), or null.
    NameRow* MachineTargetNames(int machine);

    // Asks the contact rules of the current level (Game_ContactRules.h).
    bool OnContact(Kivo::GameObject* a, Kivo::GameObject* b, float* restitution, float* friction) override;
    // The game opens no session and admits nobody.
    bool OnPlayerConnecting(Kivo::KivPlayer* player) override;

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // ---- shared game state, in this order (value-initialised here; OnStart
    // gives the first real values)

    // Rows of the tiles "tile01" to "tile05": what each carries when it turns.
    std::array<NameRow, 5> tileObjectNames1to5{};
    // Chapter counter of the level flow: 0 intro, n level n.
    int levelNumber = 0;
    // Rows of the tiles "tile06" to "tile17".
    std::array<NameRow, 12> tileObjectNames6to17{};
    // Row m - 1: the tiles machine "machine" m (two digits) toggles.
    std::array<NameRow, kMachineCount> machineTargetNames{};
    bool leavingLevel = false;
    int gridColumns = 0;
    int gridRows = 0;
    // 0 idle, 2 requested, 1 while every object goes back to its start pose.
    int restartState = 0;
    bool restartBusy = false;
    bool storyExitReached = false;
    bool whiteFade = false;
    bool menuOpen = false;
    // Master-volume step, 0 to 5 (target volume 0.2 x step).
    int volumeStep = 0;
    bool muted = false;
    bool inPlayableLevel = false;
    bool fading = false;
    // Tiles that start the level disabled.
    std::array<std::string, kDisabledTileCount> disabledTileNames{};
    MachineRef<MyGame> LevelSM;
    MachineRef<MyGame> restartSM;
    MachineRef<MyGame> optionMenuSM;

    // The game's machines, in save order.
    static const MachineHolder<MyGame>& Machines();
};
