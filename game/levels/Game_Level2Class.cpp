/*
 * Level 2's script. The constructor builds its one machine, EventSM, from the shared machine table
 * under "Level2Class" and binds the table's step and condition names through MachineNames. Each
 * frame, Update runs EventSM first, so any opacity change from its steps is in place before the
 * hint sprites move to the player; the fall test comes last. Save and Load write and read the
 * level record and EventSM through the same holder, so this slot list decides which machines a
 * save holds.
 */
#include "Game_Level2Class.h"

#include "Game_LevelSteps.h"
#include "Game_StateMachineTables.h"
#include "Kivo_Sprite.h"

CORE_IMPLEMENT_CLASS_NO_CLONE(Level2Class, "Level2Class")

namespace {

// One slot ties the machine name "EventSM" to the eventSM field; Build, Save and Load all go
// through this holder.
const MachineSlot<Level2Class> kLevel2Machines[] = {{"EventSM", &Level2Class::eventSM}};
const MachineHolder<Level2Class> kLevel2Holder(kLevel2Machines);

constexpr float kHintStep = 0.05f;  // per frame, not clamped
constexpr float kBubbleScale = 0.85f;

}  // namespace

const Kivo::StateMachineNames<Level2Class>& Level2Class::MachineNames() {
    using L = Level2Class;
    // These strings pair names with member functions for Build, so each must match the spelling
    // the table uses.
    static const Kivo::StateCallbackName<L> callbacks[] = {
        {"FadeOutTutorialHint", &L::FadeOutTutorialHint},
        {"ShowActionHint", &L::ShowActionHint},
    };
    static const Kivo::StateConditionName<L> conditions[] = {
        {"IsPlayerTouchingDevice", &L::IsPlayerTouchingDevice},
        {"IsActionKeyTriggered", &L::IsActionKeyTriggered},
        {"AlwaysTrue", &L::AlwaysTrue},
    };
    static const Kivo::StateMachineNames<L> names{callbacks, conditions};
    return names;
}

Level2Class::Level2Class() { kLevel2Holder.Build(*this, GameMachineTable("Level2Class"), MachineNames()); }

Level2Class::~Level2Class() { eventSM = nullptr; }

void Level2Class::Save(Core::File& file) { SaveLevelAndMachines(*this, kLevel2Holder, file); }

void Level2Class::Load(Core::File& file) { LoadLevelAndMachines(*this, kLevel2Holder, file); }

void Level2Class::Update(float dt) {
    // With no machine built, the script is skipped, but the hints still follow the player and the
    // fall test still runs.
    if (eventSM) eventSM->UpdateWithOwner(dt);
    LevelSteps::PlaceHintsAtPlayer(10.0f, 75.0f, 10.0f, 60.0f);
    LevelSteps::RestartWhenPlayerBelow(kFallLimitY);
}

void Level2Class::FadeOutTutorialHint(float) {
    LevelSteps::FadeOutHint("movementTutorial");
    LevelSteps::FadeOutHint("thoughtBubble");
}

void Level2Class::ShowActionHint(float) {
    if (Kivo::Sprite* hint = FindLevelObject<Kivo::Sprite>("movementTutorial")) {
        hint->SetCurrentAnimationName(Core::String("TUTORIAL_ACTION"));
        hint->SetVisible(true);
        // Adds 0.05 per call with no cap: 20 calls from 0 reach 1.0, and later calls keep adding.
        hint->SetOpacity(hint->GetOpacity() + kHintStep);
    }
    if (Kivo::Sprite* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble")) {
        bubble->SetVisible(true);
        bubble->SetScale(kBubbleScale, kBubbleScale);
        bubble->SetOpacity(bubble->GetOpacity() + kHintStep);
    }
}

bool Level2Class::IsPlayerTouchingDevice(float) { return LevelSteps::PlayerTouches("device01"); }

bool Level2Class::IsActionKeyTriggered(float) { return LevelSteps::GameKeyTriggered(LevelSteps::kKeyI); }

bool Level2Class::AlwaysTrue(float) { return true; }
