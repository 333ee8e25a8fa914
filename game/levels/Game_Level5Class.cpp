/*
 * Level 5's script runs two machines, Level5SM and EventSM, built from the table under
 * "Level5Class", plus the flags boxDropped and sourcePowered. On a restart frame, Update first
 * puts everything back to the start. It then derives power from the box, steps both machines,
 * shows the power on the paths and the exit, checks for a fall and moves the hints to the player.
 * The drop counts as seen once tile02 is disabled. From then on, box01 touching energysource01
 * powers the source and enables machine01, while the registered steps lock the player, force the
 * camera overview and can send EventSM to "trigger".
 */
#include "Game_Level5Class.h"

#include "Game_CameraClass.h"
#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_LevelSteps.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_StateMachineTables.h"
#include "Game_TileClass.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"

#include <vector>

CORE_IMPLEMENT_CLASS_NO_CLONE(Level5Class, "Level5Class")

namespace {

// One slot per machine field; Build, Save and Load all go through this list.
const MachineSlot<Level5Class> kLevel5Machines[] = {{"Level5SM", &Level5Class::level5SM},
                                                    {"EventSM", &Level5Class::eventSM}};
const MachineHolder<Level5Class> kLevel5Holder(kLevel5Machines);

constexpr int kBoxTile = 2;     // tile02 carries the box until the drop
constexpr int kBoxMachine = 1;  // machine01 switches tile02

// Lookups by fixed object name; every caller checks for null before using the result.
PlayerClass* Player() { return FindLevelObject<PlayerClass>("player"); }
CameraClass* GameCamera() { return FindLevelObject<CameraClass>("camera0"); }
TileClass* BoxTile() { return FindLevelObject<TileClass>("tile02"); }
MachineClass* BoxMachine() { return FindLevelObject<MachineClass>("machine01"); }
EnergySourceClass* Source() { return FindLevelObject<EnergySourceClass>("energysource01"); }

void SetForcedOverview(bool forced) {
    if (CameraClass* camera = GameCamera()) camera->overviewForced = forced;
}
void SetPlayerLocked(bool locked) {
    if (PlayerClass* player = Player()) player->inputLocked = locked;
}
// Slot 0 of tile 2's row holds "box01" while tile02 carries the box, and the empty name after the
// drop.
void SetBoxCarried(bool carried) {
    if (MyGame* game = MyGame::GetMyGame())
        if (MyGame::NameRow* row = game->TileObjectNames(kBoxTile)) (*row)[0] = carried ? "box01" : MyGame::kEmptyName;
}
// Runs at start and on every restart frame, so the box goes back onto tile02 and machine01's first
// target becomes tile02 again.
void WriteTableEntries() {
    SetBoxCarried(true);
    if (MyGame* game = MyGame::GetMyGame())
        if (MyGame::NameRow* row = game->MachineTargetNames(kBoxMachine)) (*row)[0] = "tile02";
}
// Shown and, while at most opaque, one fade step.
void FadeIn(Kivo::Sprite* hint) {
    if (!hint) return;
    hint->SetVisible(true);
    // The test comes before the add: an opacity of 0.95 becomes 1.0, after which
    // IsThoughtBubbleOpaque holds.
    if (hint->GetOpacity() <= 1.0f) hint->SetOpacity(hint->GetOpacity() + 0.05f);
}
void HideHint(Kivo::GameObject* hint) {
    if (!hint) return;
    hint->SetVisible(false);
    hint->SetOpacity(0.0f);
}

}  // namespace

const Kivo::StateMachineNames<Level5Class>& Level5Class::MachineNames() {
    using L = Level5Class;
    static const std::vector<Kivo::StateCallbackName<L>> callbacks = {
        {"LockPlayer", &L::LockPlayer},
        {"EnterBoxDropped", &L::EnterBoxDropped},
        {"EnterAllPowered", &L::EnterAllPowered},
        {"ShowRestartTutorial", &L::ShowRestartTutorial},
        {"HideRestartTutorial", &L::HideRestartTutorial},
    };
    static const std::vector<Kivo::StateConditionName<L>> conditions = {
        {"AlwaysTrue", &L::AlwaysTrue},
        {"IsBoxDropped", &L::IsBoxDropped},
        {"IsRestartFrame", &L::IsRestartFrame},
        {"IsRestartKeyTriggered", &L::IsRestartKeyTriggered},
        {"IsThoughtBubbleOpaque", &L::IsThoughtBubbleOpaque},
        {"IsPlayerAtRestartTrigger", &L::IsPlayerAtRestartTrigger},
    };
    static const Kivo::StateMachineNames<L> names{callbacks, conditions};
    return names;
}

Level5Class::Level5Class() { kLevel5Holder.Build(*this, GameMachineTable("Level5Class"), MachineNames()); }

Level5Class::~Level5Class() {
    eventSM = nullptr;
    level5SM = nullptr;
}

void Level5Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel5Holder, file); }

void Level5Class::Load(Core::File& file) { LoadLevelAndMachines(*this, kLevel5Holder, file); }

void Level5Class::OnStart() {
    WriteTableEntries();
    sourcePowered = false;
    boxDropped = false;
}

void Level5Class::Update(float dt) {
    RestoreStart();
    UpdatePower();
    if (level5SM) level5SM->UpdateWithOwner(dt);
    if (eventSM) eventSM->UpdateWithOwner(dt);
    ShowPower();
    CheckFall();
    PlaceHints();
}

// This runs first in Update because it re-enables tile02. UpdatePower therefore cannot mistake the
// last try's disabled tile for a fresh drop, and both machines start this frame from their reset
// states.
void Level5Class::RestoreStart() {
    if (!::IsRestartFrame()) return;
    sourcePowered = false;
    boxDropped = false;
    WriteTableEntries();
    if (MachineClass* machine = BoxMachine()) machine->enabled = true;
    if (TileClass* tile = BoxTile()) tile->disabled = false;
    SetPlayerLocked(false);
    SetForcedOverview(false);
    if (level5SM) level5SM->ResetWithOwner(0.0f);
    if (eventSM) eventSM->ResetWithOwner(0.0f);
}

void Level5Class::UpdatePower() {
    // Until tile02 is disabled, nothing else is touched. The frame that sees the drop only sets
    // the flag, so the power test starts on the next frame.
    if (!boxDropped) {
        if (const TileClass* tile = BoxTile(); tile && tile->disabled) boxDropped = true;
        return;
    }
    if (EnergySourceClass* source = Source()) {
        // Recomputed every frame, so sourcePowered drops again when box01 leaves the source;
        // source->powered is only ever set true here.
        sourcePowered = source->GetCollisionQuery().IsCollidedWithSprite(Core::String("box01"), true);
        if (sourcePowered) source->powered = true;
    }
    // machine01 follows the contact: enabled while box01 touches the source and disabled
    // otherwise.
    if (MachineClass* machine = BoxMachine()) machine->enabled = sourcePowered;
}

void Level5Class::ShowPower() {
    EnergyPathClass* first = FindLevelObject<EnergyPathClass>("energyPath01");
    EnergyPathClass* second = FindLevelObject<EnergyPathClass>("energyPath02");
    // Both paths must exist; if either is missing, neither the paths nor the exit is updated this
    // frame.
    if (!first || !second) return;
    const EnergySourceClass* source = Source();
    // Either the live contact or the source's own flag, once set, lights both paths and enables
    // the exit.
    const bool powered = sourcePowered || (source && source->powered);
    first->powered = powered;
    second->powered = powered;
    if (ExitClass* exit = FindLevelObject<ExitClass>("exit")) exit->enabled = powered;
}

void Level5Class::CheckFall() { LevelSteps::RestartWhenPlayerBelow(kFallLimitY); }

void Level5Class::PlaceHints() {
    const PlayerClass* player = Player();
    if (!player) return;
    const float x = player->GetPositionX();
    const float y = player->GetPositionY();
    if (Kivo::GameObject* hint = FindLevelObject<Kivo::Sprite>("movementTutorial")) {
        hint->SetPositionX(x + 10.0f);
        hint->SetPositionY(y + 75.0f);
        hint->SetScale(0.4f, 0.4f);
    }
    if (Kivo::GameObject* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble")) {
        bubble->SetPositionX(x + 10.0f);
        bubble->SetPositionY(y + 60.0f);
        bubble->SetScale(0.85f, 0.85f);
    }
}

// ---- Level5SM

void Level5Class::LockPlayer(float) { SetPlayerLocked(true); }

void Level5Class::EnterBoxDropped(float) {
    SetForcedOverview(true);
    SetBoxCarried(false);
}

void Level5Class::EnterAllPowered(float) {
    SetForcedOverview(false);
    if (Kivo::Sound* sound = FindLevelObject<Kivo::Sound>("deactivateSound")) sound->Play(false);
    // EventSM jumps to "trigger" only when the box is off the source at the moment this state is
    // entered.
    if (!sourcePowered && eventSM) eventSM->ChangeState("trigger");
    SetPlayerLocked(false);
}

// ---- EventSM

void Level5Class::ShowRestartTutorial(float) {
    if (Kivo::Sprite* hint = FindLevelObject<Kivo::Sprite>("movementTutorial")) {
        hint->SetCurrentAnimationName(Core::String("TUTORIAL_RESTART"));
        FadeIn(hint);
    }
    FadeIn(FindLevelObject<Kivo::Sprite>("thoughtBubble"));
}

void Level5Class::HideRestartTutorial(float) {
    HideHint(FindLevelObject<Kivo::Sprite>("movementTutorial"));
    HideHint(FindLevelObject<Kivo::Sprite>("thoughtBubble"));
}

// ---- conditions

bool Level5Class::AlwaysTrue(float) { return true; }

bool Level5Class::IsBoxDropped(float) { return boxDropped; }

bool Level5Class::IsRestartFrame(float) { return ::IsRestartFrame(); }

bool Level5Class::IsRestartKeyTriggered(float) {
    const MyGame* game = MyGame::GetMyGame();
    // Goes through MyGame's gameplay-key check, and is false when there is no game.
    return game && game->IsGameKeyTriggered(kKeyR);
}

bool Level5Class::IsThoughtBubbleOpaque(float) {
    const Kivo::Sprite* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble");
    return bubble && bubble->GetOpacity() >= 1.0f;
}

bool Level5Class::IsPlayerAtRestartTrigger(float) {
    const PlayerClass* player = Player();
    const MyGame* game = MyGame::GetMyGame();
    // Requires a player, a game and restartState 0, so the hint cannot start during a restart.
    return player && game && game->restartState == 0 &&
           player->GetCollisionQuery().IsCollidedWithSprite(Core::String("restartTrigger"), false);
}
