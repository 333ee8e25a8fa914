/*
 * Runs the bullet's one machine, bulletASM, built from the "BulletAClass" rows and bound to member
 * functions by name. Row strings resolve through kCallbacks and kConditions. The machine slot ties
 * the row machine name to the member, so building, cloning, saving and loading all go through
 * kMachineHolder.
 */
#include "Game_BulletAClass.h"

#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Game_PlayerClass.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_FindObject.h"

CORE_IMPLEMENT_CLASS(BulletAClass, "BulletAClass")

namespace {

// Each name here must match a callback or condition string in the owner's rows exactly.
const Kivo::StateCallbackName<BulletAClass> kCallbacks[] = {
    {"EnterDestroy", &BulletAClass::EnterDestroy},
    {"DoNothingOneArgument", &BulletAClass::DoNothingOneArgument},
};
const Kivo::StateConditionName<BulletAClass> kConditions[] = {
    {"HasCircleContact", &BulletAClass::HasCircleContact},
    {"AlwaysTrue", &BulletAClass::AlwaysTrue},
};
const Kivo::StateMachineNames<BulletAClass> kNames{kCallbacks, kConditions};

// "BulletASM" must match the machine name in the rows.
const MachineSlot<BulletAClass> kMachines[] = {{"BulletASM", &BulletAClass::bulletASM}};
const MachineHolder<BulletAClass> kMachineHolder(kMachines);

}  // namespace

BulletAClass::BulletAClass() { kMachineHolder.Build(*this, GameMachineTable("BulletAClass"), kNames); }

BulletAClass::BulletAClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, GameMachineTable("BulletAClass"), kNames);
}

// A copy clones the source's machine through the holder instead of building a new one from the
// rows.
BulletAClass::BulletAClass(const BulletAClass& other) : Kivo::Sprite(other) {
    kMachineHolder.CloneFrom(*this, other);
}

// The sprite record comes first, then the machine; Load reads them in the same order.
void BulletAClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kMachineHolder.Save(*this, file);
}

void BulletAClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kMachineHolder.Load(*this, file);
}

void BulletAClass::OnStart() { SetZOrder(2.5f); }

// The machine steps before the leave-level check, so a bullet can still hit on the frame the level
// ends.
void BulletAClass::OnUpdate(float dt) {
    if (bulletASM) bulletASM->UpdateWithOwner(dt);
    MyGame* game = MyGame::GetMyGame();
    if (game && game->leavingLevel) Destroy();
}

bool BulletAClass::HasCircleContact(float) { return GetCollisionQuery().IsMyCircleCollided(1); }

// The player is marked hit only if the bullet's rectangle overlaps "player" at the moment it is
// destroyed.
void BulletAClass::EnterDestroy(float) {
    Destroy();
    PlayerClass* player = Kivo::FindObject<PlayerClass>("player");
    if (player && GetCollisionQuery().IsCollidedWithSprite("player", true)) player->hit = true;
}

void BulletAClass::DoNothingOneArgument(float) {}

bool BulletAClass::AlwaysTrue(float) { return true; }
