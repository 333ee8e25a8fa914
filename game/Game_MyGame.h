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
#include "Game_SharedMachineSteps.h"
#include "Kivo_Game.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_StateMachine.h"

#include <array>
#include <cstdint>
#include <string>

class MyGame : public Kivo::Game, public SharedMachineSteps {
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
    // Last, LevelSM, restartSM (standby) and optionMenuSM (IDLE) from the
    // game's machine rows. LevelSM starts at the state of the starting level
    // (the test mode's `start_level`), so that its first update enters that
    // level as the level select does, with the game's tables set for it:
    // INTRO for the intro, LEVEL1 to LEVEL9, STORY_ROOM for the story room
    // (the room before level 2). Entering it asks for the level afresh: the
    // first frame builds it, the second enters it, the third builds it again.
    MyGame(const Core::SmartPointer<Kivo::LevelFactory>& factory, const Engine::ApplicationSettings& settings,
           std::uint32_t startingLevelIndex, const Engine::RenderingParts& parts = Engine::RenderingParts());
    ~MyGame() override;

    // The running game as a MyGame; null without a game or when the running
    // game is another Kivo::Game.
    static MyGame* GetMyGame();

    // Once, when the first level is built (before its OnStart): grid 0 x 0,
    // the name tables cleared, `levelNumber` 1 (2 when the game starts in the
    // story room, the room before level 2), `volumeStep` 3, every flag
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
    // The framework game's record, then the three machine records, each read
    // and checked before any is applied: a damaged record changes none of
    // the machines (and fails the file).
    void Load(Core::File& file) override;
    // The machines' part of the save record alone.
    void SaveMachines(Core::File& file);
    // False (the file failed, no machine changed) when a record does not fit.
    bool LoadMachines(Core::File& file);

    // The game's frame hook, before the level and its objects: LevelSM, then
    // restartSM (not while the option menu is open: objects only take a
    // restart in their own updates, which the pause stops); F12 toggles full
    // screen; R asks for a restart (a gameplay key: in levels 4 to 8 only,
    // by the level in view, not without a "player" or while it is in device
    // mode, nor while a level is being left); the
    // master volume eases toward the menu's setting; "fullscreenTick"
    // follows the display; ESC opens or closes the option menu (ignored
    // while the menu fades out to the title menu: that return is
    // committed; opens nothing while a level is being left, nor on the
    // title while it fades in) and clicks;
    // optionMenuSM; F11 sends LevelSM to "Cheat" (not while the menu is
    // open, nor while a level is being left); last, the framework's
    // pause switch follows `menuOpen`.
    void OnUpdate(float dt) override;
    // From the first frame of a fade that leaves a level (a door's, the
    // story room's door's, the ending's) until the next level is built:
    // LevelSM in such a fade, or a level switch asked for and not yet made.
    bool IsLevelBeingLeft() const;
    // Levels 4 to 8 in view, where R restarts: one of those levels, or the
    // story room on the way to one (its chapter `levelNumber`). Not level 9,
    // whatever `levelNumber` says after RETURN there.
    bool IsRestartKeyLevelInView() const;
    static constexpr int kFirstRestartLevel = 4;
    static constexpr int kLastRestartLevel = 8;
    // The first of them: LevelSM in a fade that leaves a level (until the
    // next level is asked for, or the title after the ending's texts).
    bool IsLevelFadingOut() const;
    // Level 1's title fading in: the title, where ESC opens no menu, though
    // `inPlayableLevel` still tells of the level left until the fade ends.
    bool IsTitleFadingIn() const;
    // The master volume one step toward 0.2 x `volumeStep` (0.01 a frame),
    // near 0.1 while the menu dims it, down to 0 while a level is left;
    // `muted` once it reaches 0; "muteTick" shown while muted; "volumeBar"
    // on frame `volumeStep`.
    void UpdateVolume();
    // The chapter title the story room shows before level `levelNumber`
    // (with its double quotes), or null for a number without one.
    static const char* ChapterText(int levelNumber);

    // ---- machine steps, under the names of the game's machine rows

    // LevelSM
    void EnterIntro(float dt);
    void EnterLevel1(float dt);
    template <int N>
    void EnterLevel(float dt);
    void EnterStoryRoom(float dt);
    void GoBackToLevel1(float dt);
    void FadeInLevel(float dt);
    void FadeInStoryRoom(float dt);
    // The exit of a room's fade-in (levels 2 to 9, the story room): left for
    // the level select, the fade ends at its target (the cover transparent).
    void EndRoomFadeIn(float dt);
    void StartLevelFadeOut(float dt);
    void UpdateLevelFadeOut(float dt);
    void StartStoryRoomFadeOut(float dt);
    void UpdateStoryRoomFadeOut(float dt);
    void StartEndingFade(float dt);
    void UpdateEndingFade(float dt);
    void FadeOutEnding(float dt);
    void ClearStoryExitReached(float dt);
    void StopFading(float dt);
    template <int N>
    bool IsNumpadTriggered(float dt);
    template <int N>
    bool IsLevelNumber(float dt);
    template <int N>
    bool IsBlackLoadOpaqueForLevel(float dt);
    bool IsStoryExitReached(float dt);
    bool IsLastTextOpaque(float dt);
    bool IsLastTextTransparent(float dt);
    // restartSM
    // The fade back in: the cover 0.01 more transparent a frame, unless a
    // fade that leaves the level has begun; that fade then takes the cover
    // over and the restart ends (standby at the next update).
    void FadeInAfterRestart(float dt);
    // The fade back in's exit: the cover hidden once it is transparent.
    void HideBlackLoad(float dt);
    void ClearPlayerHit(float dt);
    void EndRestartPoses(float dt);
    void StartRestartFade(float dt);
    void UpdateRestartFade(float dt);
    void BeginRestartPoses(float dt);
    void EndRestart(float dt);
    bool IsRestartRequested(float dt);
    // optionMenuSM
    void CloseOptionMenu(float dt);
    void OpenOptionMenu(float dt);
    void FadeInOptionMenu(float dt);
    void SelectVolumeLine(float dt);
    void UpdateVolumeLine(float dt);
    void LeaveVolumeLine(float dt);
    void SelectMuteLine(float dt);
    void UpdateMuteLine(float dt);
    void PlayMenuSwitchSound(float dt);
    void SelectFullScreenLine(float dt);
    void UpdateFullScreenLine(float dt);
    void SelectResumeLine(float dt);
    void SelectTitleMenuLine(float dt);
    void OpenQuestion(float dt);
    void FadeInQuestion(float dt);
    void SelectResumeAnswer(float dt);
    void StartMenuFadeOut(float dt);
    void UpdateMenuFadeOut(float dt);
    void ReturnToTitleMenu(float dt);
    void FadeOutOptionMenu(float dt);
    void HideOptionMenu(float dt);
    bool IsMenuOpen(float dt);
    bool IsOptionMenuOpaque(float dt);
    bool IsOptionMenuTransparent(float dt);
    bool IsMenuDownInPlayableLevel(float dt);
    bool IsMenuUpInPlayableLevel(float dt);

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
    // The steps and conditions the game's machine rows name.
    static const Kivo::StateMachineNames<MyGame>& MachineNames();
};

// True in the frames of a level restart in which every object stands at its
// start pose (MyGame::restartState is 1); false without a MyGame.
bool IsRestartFrame();
