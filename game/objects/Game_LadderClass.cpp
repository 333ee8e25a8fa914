/*
 * Drives a ladder sprite. Each update finds "player" and tests whether it stands in the ladder's
 * climb zone; while it does, the ladder gives the player its own name with kind 99, records
 * reachedTop and steps the climb machine, whose callbacks set or clear the player's canClimbUp.
 * The machine is built from the game's "LadderClass" table with the names below, cloned by the
 * copy constructor, and saved and loaded after the sprite record. OnStart records the pose that a
 * restart frame puts back.
 */
#include "Game_LadderClass.h"

#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Game_PlayerClass.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_FindObject.h"

CORE_IMPLEMENT_CLASS(LadderClass, "LadderClass")

namespace {

// The names under which the machine table's rows refer to these member functions.
const Kivo::StateCallbackName<LadderClass> kCallbacks[] = {
    {"AllowClimbUp", &LadderClass::AllowClimbUp},
    {"StopClimbUp", &LadderClass::StopClimbUp},
};
const Kivo::StateConditionName<LadderClass> kConditions[] = {
    {"HasReachedTop", &LadderClass::HasReachedTop},
    {"HasLeftTop", &LadderClass::HasLeftTop},
    {"AlwaysTrue", &LadderClass::AlwaysTrue},
};
const Kivo::StateMachineNames<LadderClass> kNames{kCallbacks, kConditions};

// The machine is built, cloned, saved and loaded only through this slot, which binds
// "CLIMBSTATESM" to climbStateSM.
const MachineSlot<LadderClass> kMachines[] = {{"CLIMBSTATESM", &LadderClass::climbStateSM}};
const MachineHolder<LadderClass> kMachineHolder(kMachines);

}  // namespace

LadderClass::LadderClass() { kMachineHolder.Build(*this, GameMachineTable("LadderClass"), kNames); }

LadderClass::LadderClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, GameMachineTable("LadderClass"), kNames);
}

// Clones the other ladder's machine instead of building a new one from the table; the fields keep
// their initialisers until OnStart.
LadderClass::LadderClass(const LadderClass& other) : Kivo::Sprite(other) {
    kMachineHolder.CloneFrom(*this, other);
}

void LadderClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kMachineHolder.Save(*this, file);
}

void LadderClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kMachineHolder.Load(*this, file);
}

void LadderClass::OnStart() {
    touchingPlayer = false;
    RememberStartPose(*this, startX, startY, startAngle);
    reachedTop = false;
    SetZOrder(2.0f);
}

void LadderClass::OnUpdate(float dt) {
    CheckClimb();
    if (IsRestartFrame()) RestoreStartPose(*this, startX, startY, startAngle);
    // The machine steps only while touchingPlayer is set, so once the player leaves the zone it
    // freezes in its current state.
    if (touchingPlayer && climbStateSM) climbStateSM->UpdateWithOwner(dt);
}

// Example for an upright ladder with lx 100, ly 200, w 30 and h 200: inside needs contact, px from
// 67 to 127 and py above 0; aboveTop needs py above 421. The angle is compared exactly, so a
// ladder at 45 degrees returns known false. The frame size is halved before it is converted to
// float.
LadderClass::Zone LadderClass::TestZone(float px, float py, bool contact) const {
    Zone zone;
    const float angle = GetRotationAngle();
    const float lx = GetPositionX();
    const float ly = GetPositionY();
    const float w = static_cast<float>(GetFrameWidth(0) / 2);
    const float h = static_cast<float>(GetFrameHeight(0) / 2);
    if (angle == 0.0f || angle == 180.0f) {
        zone.known = true;
        zone.inside = contact && px <= lx + w - 3.0f && lx - w - 3.0f <= px && ly - h < py;
        zone.aboveTop = ly + h - 4.0f < py - 25.0f;
    } else if (angle == 90.0f || angle == 270.0f) {
        zone.known = true;
        zone.inside = contact && px <= lx + h && lx - h <= px && ly + w <= py + 28.0f;
        zone.aboveTop = ly + w - 4.0f < py - 25.0f;
    }
    return zone;
}

void LadderClass::CheckClimb() {
    PlayerClass* player = Kivo::FindObject<PlayerClass>("player");
    if (!player) return;
    const Zone zone = TestZone(player->GetPositionX(), player->GetPositionY(),
                               GetCollisionQuery().IsCollidedWithSprite("player", false));
    // At an angle with no zone, touchingPlayer and the player's device stay as they were.
    if (!zone.known) return;
    if (zone.inside) {
        touchingPlayer = true;
        player->SetDevice(GetName(), 99);
        reachedTop = zone.aboveTop;
    } else if (touchingPlayer) {
        player->SetDevice("", 0);
        touchingPlayer = false;
    }
}

void LadderClass::AllowClimbUp(float) {
    if (PlayerClass* player = Kivo::FindObject<PlayerClass>("player")) player->canClimbUp = true;
}

void LadderClass::StopClimbUp(float) {
    if (PlayerClass* player = Kivo::FindObject<PlayerClass>("player")) player->canClimbUp = false;
}

bool LadderClass::HasReachedTop(float) { return reachedTop; }
bool LadderClass::HasLeftTop(float) { return !reachedTop; }
bool LadderClass::AlwaysTrue(float) { return true; }
