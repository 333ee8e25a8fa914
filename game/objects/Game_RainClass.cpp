/*
 * Drives a falling sprite through a state machine, "rainSM", built from the game's "RainClass"
 * machine table. The table names callbacks and conditions as strings, which the lists below map to
 * members, and every update steps the machine. Its states call back into this sprite to show frame
 * 1, test for landing or destroy it.
 */
#include "Game_RainClass.h"

#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Kivo_CollisionQuery.h"

CORE_IMPLEMENT_CLASS(RainClass, "RainClass")

namespace {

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

RainClass::RainClass() { kMachineHolder.Build(*this, GameMachineTable("RainClass"), kNames); }

RainClass::RainClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, GameMachineTable("RainClass"), kNames);
}

// A copy takes its machine from the source through CloneFrom instead of building a new one from
// the table.
RainClass::RainClass(const RainClass& other) : Kivo::Sprite(other) { kMachineHolder.CloneFrom(*this, other); }

void RainClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    // The machine data follows the sprite data, and Load reads them back in the same order.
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
// Landing means line segment 0 of the drop's collision query has hit something.
bool RainClass::HasLanded(float) { return GetCollisionQuery().IsMyLineSegmentCollided(0); }
bool RainClass::AlwaysTrue(float) { return true; }
