/*
 * Sets up the game's own state over Kivo::Game. The constructor fixes frame rate, volume, physics
 * scale and solver iterations, builds the three flow machines and enters the starting level's flow
 * state; OnStart resets the per-run fields. Contact queries are answered by object name from the
 * per-level rules, and Save and Load put the three machines after the base record. The restart is
 * a state number: RequestRestart sets 2, and IsRestartFrame is true while it is 1.
 */
#include "Game_MyGame.h"

#include "Game_ContactRules.h"
#include "Game_LevelNames.h"
#include "Game_StateMachineTables.h"
#include "Gui_HUD.h"
#include "Kivo_GameObject.h"
#include "Kivo_TestMode.h"
#include "Physics_PhysicsEngine.h"

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr double kFramesPerSecond = 60.0;
constexpr float kMasterVolume = 1.0f;
constexpr float kPhysicsScale = 15.0f;
constexpr std::uint32_t kSolverIterations = 150;
constexpr int kStartVolumeStep = 3;
// The chapter of the story room when the game starts there: the room before
// level 2.
constexpr int kStoryRoomStartChapter = 2;

// The level flow's state that enters the level at `index`.
std::string StartingFlowState(std::uint32_t index) {
    // The story room is tested before the intro; any other index becomes LEVEL plus its number,
    // for index 3 LEVEL3.
    if (index == kStoryRoomLevelIndex) return "STORY_ROOM";
    if (index == 0) return "INTRO";
    return "LEVEL" + std::to_string(index);
}

// Listed in the order the machines are built, saved and loaded; a machine not listed here is
// neither built nor saved.
const MachineSlot<MyGame> kGameMachines[] = {
    {"LevelSM", &MyGame::LevelSM},
    {"restartSM", &MyGame::restartSM},
    {"optionMenuSM", &MyGame::optionMenuSM},
};
const MachineHolder<MyGame> kGameMachineHolder(kGameMachines);

}  // namespace

Engine::ApplicationSettings MyGame::Settings() { return {1280, 768, 85, 0, true, true}; }

MyGame::MyGame(const Core::SmartPointer<Kivo::LevelFactory>& factory, const Engine::ApplicationSettings& settings,
               std::uint32_t startingLevelIndex, const Engine::RenderingParts& parts)
    : Kivo::Game(factory, settings, startingLevelIndex, parts) {
    SetDesiredFrameRate(kFramesPerSecond);
    // The test mode has turned the limiter off already and keeps it off.
    if (!Kivo::TestMode::IsActive()) LockFrameRate(true);
    SetMasterVolume(kMasterVolume);
    if (Physics2D::PhysicsEngine* physics = GetPhysicsEngine()) {
        physics->SetScale(kPhysicsScale);
        physics->SetAccuracy(kSolverIterations);
    }
    SetTitle("Cogsley");
    SetIcon(GetDirectory() + "\\Resources\\GameIcon\\GameIcon.ico");
    kGameMachineHolder.Build(*this, GameMachineTable("MyGame"), MachineNames());
    // If LevelSM did not build, no starting flow state is entered.
    if (LevelSM) LevelSM->ChangeState(StartingFlowState(GetStartingLevelIndex()));
}

// The three references are dropped in reverse of their listing, before Kivo::Game's destructor
// runs.
MyGame::~MyGame() {
    optionMenuSM = nullptr;
    restartSM = nullptr;
    LevelSM = nullptr;
}

MyGame* MyGame::GetMyGame() { return dynamic_cast<MyGame*>(Kivo::Game::GetGame()); }

bool IsRestartFrame() {
    const MyGame* game = MyGame::GetMyGame();
    return game && game->restartState == 1;
}

const MachineHolder<MyGame>& MyGame::Machines() { return kGameMachineHolder; }

void MyGame::OnStart() {
    gridColumns = 0;
    gridRows = 0;
    ClearNameTables();
    // Any starting level other than the story room, a later level included, counts from 1.
    levelNumber = GetStartingLevelIndex() == kStoryRoomLevelIndex ? kStoryRoomStartChapter : 1;
    leavingLevel = false;
    restartState = 0;
    volumeStep = kStartVolumeStep;
    muted = false;
    inPlayableLevel = false;
    fading = false;
    restartBusy = false;
    storyExitReached = false;
    whiteFade = false;
    menuOpen = false;
    if (GUI::HUD* hud = GUI::HUD::GetInstance()) hud->ShowCursor(false);
}

void MyGame::ClearNameTables() {
    for (NameRow& row : tileObjectNames1to5) row.fill(kEmptyName);
    for (NameRow& row : tileObjectNames6to17) row.fill(kEmptyName);
    for (NameRow& row : machineTargetNames) row.fill(kEmptyName);
    disabledTileNames.fill(kEmptyName);
}

void MyGame::RequestRestart() {
    // A request while one is in progress is dropped; restartBusy stays set until it is cleared, as
    // OnStart does.
    if (restartBusy) return;
    restartState = 2;
    restartBusy = true;
}

bool MyGame::IsGameKeyPressed(int key) const {
    const auto& keyboard = GetKeyboard();
    // While the option menu is open every game key reads as not pressed, as does every key when
    // there is no keyboard.
    return !menuOpen && keyboard && keyboard->IsPressed(key);
}

bool MyGame::IsGameKeyTriggered(int key) const {
    const auto& keyboard = GetKeyboard();
    return !menuOpen && keyboard && keyboard->IsTriggered(key);
}

MyGame::NameRow* MyGame::TileObjectNames(int tile) {
    // Tiles 1 to 5 and 6 to kTileCount sit in two arrays: tile 7 is row 1 of the second, and any
    // other number gives null.
    if (tile >= 1 && tile <= 5) return &tileObjectNames1to5[static_cast<std::size_t>(tile - 1)];
    if (tile >= 6 && tile <= kTileCount) return &tileObjectNames6to17[static_cast<std::size_t>(tile - 6)];
    return nullptr;
}

MyGame::NameRow* MyGame::MachineTargetNames(int machine) {
    if (machine >= 1 && machine <= kMachineCount) return &machineTargetNames[static_cast<std::size_t>(machine - 1)];
    return nullptr;
}

bool MyGame::OnContact(Kivo::GameObject* a, Kivo::GameObject* b, float* restitution, float* friction) {
    // Without a first object the contact stands unchanged.
    if (!a) return true;
    std::optional<std::string_view> other;
    if (b) other = b->GetName().View();
    const ContactRuleAnswer answer = AskContactRule(GetCurrentLevelIndex(), a->GetName().View(), other);
    if (answer.setsRestitution && restitution) *restitution = answer.restitution;
    if (answer.setsFriction && friction) *friction = answer.friction;
    // The one-way flag is set on the game as a whole, and is only raised here, never cleared.
    if (answer.oneWay) Kivo::Game::SetOneWayCollision(true);
    return answer.touch;
}

bool MyGame::OnPlayerConnecting(Kivo::KivPlayer*) { return false; }

void MyGame::Save(Core::File& file) {
    Kivo::Game::Save(file);
    SaveMachines(file);
}

void MyGame::Load(Core::File& file) {
    Kivo::Game::Load(file);
    // The machines are read only after a base record that read cleanly; a failed base leaves them
    // untouched.
    if (!file.HasFailed()) LoadMachines(file);
}

void MyGame::SaveMachines(Core::File& file) { kGameMachineHolder.Save(*this, file); }

bool MyGame::LoadMachines(Core::File& file) {
    // All three records are read and checked before any machine changes.
    const auto slots = kGameMachineHolder.Slots();
    // One stage per listed machine, all read before any is applied, so a bad third record leaves
    // the first two machines unchanged.
    std::array<Kivo::StateMachineLoadStage, std::size(kGameMachines)> stages;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const MachineRef<MyGame>& machine = this->*slots[i].field;
        // A null slot keeps its default stage, which the apply loop skips, since that loop checks
        // the same slot.
        if (machine && !machine->ReadStage(file, stages[i], -1)) {
            file.SetFailed();
            return false;
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (const MachineRef<MyGame>& machine = this->*slots[i].field) machine->ApplyStage(stages[i]);
    return true;
}
