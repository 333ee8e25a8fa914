#include "Game_RainClass.h"

#include "Game_MyGame.h"
#include "Kivo_CollisionQuery.h"

CORE_IMPLEMENT_CLASS(RainClass, "RainClass")

namespace {

// Until the shared tables hold this machine.
const Kivo::StateRow kStates[] = {
    {"Destroy", "EnterDestroy", nullptr, nullptr, 0.0f, nullptr},
    {"Hit", "EnterHit", nullptr, nullptr, 0.0f, nullptr},
    {"Falling", nullptr, nullptr, nullptr, 0.0f, nullptr},
};
const Kivo::TransitionRow kTransitions[] = {
    {"Hit", "Destroy", "AlwaysTrue", 0.001f},
    {"Falling", "Hit", "HasLanded", 0.0f},
};
const Kivo::MachineRows kRows[] = {{"rainSM", "Falling", kStates, kTransitions}};
Kivo::StateMachineTable MachineTable() { return kRows; }

const Kivo::StateCallbackName<RainClass> kCallbacks[] = {
    {"EnterDestroy", &RainClass::EnterDestroy},
    {"EnterHit", &RainClass::EnterHit},
};
const Kivo::StateConditionName<RainClass> kConditions[] = {
    {"HasLanded", &RainClass::HasLanded},
    {"AlwaysTrue", &RainClass::AlwaysTrue},
};
const Kivo::StateMachineNames<RainClass> kNames{kCallbacks, kConditions};

const MachineSlot<RainClass> kMachines[] = {{"rainSM", &RainClass::rainSM}};
const MachineHolder<RainClass> kMachineHolder(kMachines);

}  // namespace

RainClass::RainClass() { kMachineHolder.Build(*this, MachineTable(), kNames); }

RainClass::RainClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, MachineTable(), kNames);
}

RainClass::RainClass(const RainClass& other) : Kivo::Sprite(other) { kMachineHolder.CloneFrom(*this, other); }

void RainClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kMachineHolder.Save(*this, file);
}

void RainClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kMachineHolder.Load(*this, file);
}

void RainClass::OnUpdate(float dt) {
    if (rainSM) rainSM->UpdateWithOwner(dt);
}

void RainClass::EnterDestroy(float) { Destroy(); }
void RainClass::EnterHit(float) { SetCurrentFrameIndex(1, false); }
bool RainClass::HasLanded(float) { return GetCollisionQuery().IsMyLineSegmentCollided(0); }
bool RainClass::AlwaysTrue(float) { return true; }
