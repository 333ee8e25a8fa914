/*
 * Level 4's script combines one machine, EventSM, with a box-and-button event kept in two flags.
 * OnStart arms the event and writes kWiring into MyGame's tables. Update runs EventSM, the fall
 * test, RearmOnRestart, WatchBox and the hint placement, in that order. This order lets a restart
 * frame rearm the event and free a held player before WatchBox looks, and WatchBox skips that
 * frame itself. Only a press of button01 while tile02 stands at 180 degrees clears boxWatch.
 */
#include "Game_Level4Class.h"

#include "Game_ButtonClass.h"
#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_SharedMachineSteps.h"
#include "Game_StateMachineTables.h"
#include "Game_TileClass.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level4Class, "Level4Class")

namespace {

constexpr float kHintFade = 0.05f;  // per update, that is per frame
constexpr float kBubbleScale = 0.85f;

const MachineSlot<Level4Class> kLevel4Machines[] = {{"EventSM", &Level4Class::eventSM}};
const MachineHolder<Level4Class> kLevel4Holder(kLevel4Machines);

const Kivo::StateCallbackName<Level4Class> kCallbacks[] = {
    {"HideRestartTutorial", &Level4Class::HideRestartTutorial},
    {"ShowRestartTutorial", &Level4Class::ShowRestartTutorial},
};
const Kivo::StateConditionName<Level4Class> kConditions[] = {
    {"IsPlayerAtRestartTrigger", &Level4Class::IsPlayerAtRestartTrigger},
    {"IsThoughtBubbleOpaque", &Level4Class::IsThoughtBubbleOpaque},
    {"IsRestartFrame", &Level4Class::IsRestartFrame},
    {"IsRestartKeyTriggered", &Level4Class::IsRestartKeyTriggered},
    {"AlwaysTrue", &Level4Class::AlwaysTrue},
};
const Kivo::StateMachineNames<Level4Class> kNames{kCallbacks, kConditions};

// What each tile carries when it turns, in the order it is written.
struct Wiring {
    int tile;
    std::size_t slot;
    const char* name;
};
// Each entry gives a tile number, a slot in that tile's name row and the object written there. The
// {2, 1, "box01"} entry is the slot that SetBoxSlot rewrites later, so kBoxTile, kBoxSlot and
// kBoxName must agree with it.
constexpr Wiring kWiring[] = {
    {1, 0, "device01"}, {3, 0, "device02"}, {6, 0, "device03"}, {8, 0, "ladder02"},
    {8, 1, "ladder03"}, {2, 0, "exit"},     {2, 1, "box01"},
};
constexpr int kBoxTile = 2;
constexpr std::size_t kBoxSlot = 1;
constexpr const char* kBoxName = "box01";
constexpr const char* kLockedTile = "tile07";

using LevelSteps::Player;

// Does nothing when there is no game or no row for tile 2. WatchBox blanks this slot after the
// press, and RearmOnRestart writes "box01" back.
void SetBoxSlot(const char* name) {
    MyGame* game = MyGame::GetMyGame();
    MyGame::NameRow* row = game ? game->TileObjectNames(kBoxTile) : nullptr;
    if (row) CopyNameBounded((*row)[kBoxSlot], name, Level4Class::kTileSlotLength);
}

}  // namespace

// Keeps at most limit characters: a 300-character name with limit 254 keeps its first 254, and a
// shorter name is copied whole.
void CopyNameBounded(std::string& slot, std::string_view name, std::size_t limit) {
    slot.assign(name.substr(0, limit));
}

Level4Class::Level4Class() { kLevel4Holder.Build(*this, GameMachineTable("Level4Class"), kNames); }

Level4Class::~Level4Class() { eventSM = nullptr; }

const Kivo::StateMachineNames<Level4Class>& Level4Class::MachineNames() { return kNames; }

void Level4Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel4Holder, file); }

void Level4Class::Load(Core::File& file) { LoadLevelAndMachines(*this, kLevel4Holder, file); }

void Level4Class::OnStart() {
    // The flags are set before the early return, so the event is armed even when no game exists to
    // take the wiring.
    boxWatch = true;
    holdingPlayer = false;
    MyGame* game = MyGame::GetMyGame();
    if (!game) return;
    for (const Wiring& wiring : kWiring)
        if (MyGame::NameRow* row = game->TileObjectNames(wiring.tile))
            CopyNameBounded((*row)[wiring.slot], wiring.name, kTileSlotLength);
    // Only the first disabled slot is written, cut to 9 characters; "tile07" fits.
    CopyNameBounded(game->disabledTileNames[0], kLockedTile, kDisabledSlotLength);
}

void Level4Class::Update(float dt) {
    if (eventSM) eventSM->UpdateWithOwner(dt);
    CheckFall();
    RearmOnRestart();
    WatchBox();
    PlaceHints();
}

void Level4Class::CheckFall() { LevelSteps::RestartWhenPlayerBelow(kFallLimitY); }

void Level4Class::RearmOnRestart() {
    // The scoped call reaches the free function, not the member condition of the same name.
    if (!::IsRestartFrame()) return;
    boxWatch = true;
    SetBoxSlot(kBoxName);
    // The lock the event held ends with the restart: the tile is back at its
    // start angle, so nothing would ever free the player otherwise.
    if (holdingPlayer) {
        if (PlayerClass* player = Player()) player->inputLocked = false;
        holdingPlayer = false;
    }
}

void Level4Class::WatchBox() {
    // A restart frame: the level runs before its objects, so in the first one
    // tile02 and the button still stand as before the restart; the event
    // waits until they are back (else a finished event would fire again,
    // zapping in the dark, and hold the player once more).
    if (!boxWatch || ::IsRestartFrame()) return;
    const TileClass* tile = FindLevelObject<TileClass>("tile02");
    PlayerClass* player = Player();
    // The angle must equal 180 exactly, so 179.9 does not start the event; without the tile or the
    // player, nothing happens this frame.
    if (!tile || tile->GetRotationAngle() != kEventAngle || !player) return;
    // The lock is set again on every frame the tile stays at 180, so the hold lasts until the
    // press or a restart.
    player->inputLocked = true;
    holdingPlayer = true;
    const ButtonClass* button = FindLevelObject<ButtonClass>("button01");
    TileClass* locked = FindLevelObject<TileClass>(kLockedTile);
    // Without tile07, the press never counts, and only R or a restart ends the hold.
    if (button && button->pressed && locked) {
        locked->disabled = false;
        if (auto* zap = FindLevelObject<Kivo::Sound>("electricSound")) zap->Play(false);
        // After this, tile02 no longer carries box01, and boxWatch stays false until a restart
        // rearms it, so the event fires at most once per try.
        SetBoxSlot(MyGame::kEmptyName);
        player->inputLocked = false;
        holdingPlayer = false;
        boxWatch = false;
        return;
    }
    // Held with no button under the box: R restarts the level.
    MyGame* game = MyGame::GetMyGame();
    if (game && LevelSteps::GameKeyTriggered(GameKey::R)) game->RequestRestart();
}

void Level4Class::PlaceHints() { LevelSteps::PlaceHintsAtPlayer(10.0f, 75.0f, 10.0f, 60.0f); }

// ---- EventSM

void Level4Class::HideRestartTutorial(float) {
    for (const char* name : {"movementTutorial", "thoughtBubble"})
        if (auto* sprite = FindLevelObject<Kivo::Sprite>(name)) {
            sprite->SetVisible(false);
            sprite->SetOpacity(0.0f);
        }
}

void Level4Class::ShowRestartTutorial(float) {
    if (auto* hint = FindLevelObject<Kivo::Sprite>("movementTutorial")) {
        hint->SetCurrentAnimationName(Core::String("TUTORIAL_RESTART"), false);
        hint->SetVisible(true);
        hint->SetOpacity(hint->GetOpacity() + kHintFade);
    }
    if (auto* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble")) {
        bubble->SetVisible(true);
        bubble->SetOpacity(bubble->GetOpacity() + kHintFade);
        bubble->SetScale(kBubbleScale, kBubbleScale);
    }
}

bool Level4Class::IsPlayerAtRestartTrigger(float) {
    const MyGame* game = MyGame::GetMyGame();
    // Requires restartState to be 0, so touching the trigger during a restart does not start the
    // hint.
    return game && game->restartState == 0 && LevelSteps::PlayerTouches("restartTrigger");
}

bool Level4Class::IsThoughtBubbleOpaque(float) {
    const auto* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble");
    // Becomes true once the 0.05 steps of ShowRestartTutorial bring the opacity to 1 or above,
    // which takes about 20 calls from 0.
    return bubble && bubble->GetOpacity() >= 1.0f;
}

bool Level4Class::IsRestartFrame(float) { return ::IsRestartFrame(); }

bool Level4Class::IsRestartKeyTriggered(float) { return LevelSteps::GameKeyTriggered(GameKey::R); }

bool Level4Class::AlwaysTrue(float) { return true; }
