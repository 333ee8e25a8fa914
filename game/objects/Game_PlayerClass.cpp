/*
 * Runs the player's frame and movement. OnUpdate clears the frame's push, then, unless the input
 * or the camera is locked, reads the keys and steps PlatformSM and AnimationSM. It always steps
 * ActivationWaveSM, then records contact with the exit, damps the horizontal speed, recomputes the
 * puzzle cell and updates the tile hints. PlatformSM's callbacks turn moveX and moveY into a
 * one-step constant force next to a gravity force, and its conditions read the flags that
 * HandleInput and other objects set. All three machines are built from the "PlayerClass" table
 * under the names listed below.
 */
#include "Game_PlayerClass.h"

#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"
#include "Math_Vector2D.h"
#include "Physics_Force.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Can be null; every caller here checks the result before using it.
MyGame* Game() { return MyGame::GetMyGame(); }

// trunc toward zero, held inside the int range (a position far outside the
// grid gives a far column, never an overflow).
int TruncToInt(double value) {
    constexpr double kLow = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(std::trunc(value), kLow, kHigh));
}

// Every machine of the player, in save order.
const MachineSlot<PlayerClass> kPlayerMachines[] = {
    {"PlatformSM", &PlayerClass::platformSM},
    {"AnimationSM", &PlayerClass::animationSM},
    {"ActivationWaveSM", &PlayerClass::activationWaveSM},
};
const MachineHolder<PlayerClass> kPlayerMachineHolder(kPlayerMachines);

const Kivo::StateCallbackName<PlayerClass> kCallbackNames[] = {
    {"EnterClimbing", &PlayerClass::EnterClimbing},
    {"UpdateClimbing", &PlayerClass::UpdateClimbing},
    {"EnterJumping", &PlayerClass::EnterJumping},
    {"UpdateJumping", &PlayerClass::UpdateJumping},
    {"EnterContinue", &PlayerClass::EnterContinue},
    {"EnterDeath", &PlayerClass::EnterDeath},
    {"UpdateExitingDoor", &PlayerClass::UpdateExitingDoor},
    {"EnterOnGround", &PlayerClass::EnterOnGround},
    {"UpdateOnGround", &PlayerClass::UpdateOnGround},
    {"EnterDeadAnimation", &PlayerClass::EnterDeadAnimation},
    {"EnterIdleAnimation", &PlayerClass::EnterIdleAnimation},
    {"EnterJumpAnimation", &PlayerClass::EnterJumpAnimation},
    {"EnterWalkAnimation", &PlayerClass::EnterWalkAnimation},
    {"EnterClimbAnimation", &PlayerClass::EnterClimbAnimation},
    {"EnterExitDoorAnimation", &PlayerClass::EnterExitDoorAnimation},
    {"ShrinkIntoDoor", &PlayerClass::ShrinkIntoDoor},
    {"DoNothingOneArgument", &PlayerClass::DoNothingOneArgument},
    {"EnterWave", &PlayerClass::EnterWave},
    {"UpdateWave", &PlayerClass::UpdateWave},
    {"EnterWaveReturn", &PlayerClass::EnterWaveReturn},
    {"UpdateWaveReturn", &PlayerClass::UpdateWaveReturn},
    {"HideWaveRings", &PlayerClass::HideWaveRings},
};

const Kivo::StateConditionName<PlayerClass> kConditionNames[] = {
    {"AlwaysTrue", &PlayerClass::AlwaysTrue},
    {"HasJumped", &PlayerClass::HasJumped},
    {"IsHit", &PlayerClass::IsHit},
    {"IsNotHit", &PlayerClass::IsNotHit},
    {"IsOnLadder", &PlayerClass::IsOnLadder},
    {"IsOffLadder", &PlayerClass::IsOffLadder},
    {"IsClimbKeyHeldOnLadder", &PlayerClass::IsClimbKeyHeldOnLadder},
    {"IsLeavingLevel", &PlayerClass::IsLeavingLevel},
    {"IsNotLeavingLevel", &PlayerClass::IsNotLeavingLevel},
    {"HasLanded", &PlayerClass::HasLanded},
    {"IsMoving", &PlayerClass::IsMoving},
    {"IsNotMoving", &PlayerClass::IsNotMoving},
    {"IsStandingStill", &PlayerClass::IsStandingStill},
    {"IsWalkingWithoutJump", &PlayerClass::IsWalkingWithoutJump},
    {"IsInputLocked", &PlayerClass::IsInputLocked},
    {"IsInputFree", &PlayerClass::IsInputFree},
    {"IsClimbKeyHeldWhileClimbing", &PlayerClass::IsClimbKeyHeldWhileClimbing},
    {"CannotClimbUp", &PlayerClass::CannotClimbUp},
    {"IsUsingDevice", &PlayerClass::IsUsingDevice},
    {"IsNotUsingDevice", &PlayerClass::IsNotUsingDevice},
    {"HasWaveFaded", &PlayerClass::HasWaveFaded},
    {"HasWaveReturned", &PlayerClass::HasWaveReturned},
};

const Kivo::StateMachineNames<PlayerClass> kPlayerNames{kCallbackNames, kConditionNames};

Kivo::StateMachineTable PlayerMachineTable() { return GameMachineTable("PlayerClass"); }

}  // namespace

CORE_IMPLEMENT_CLASS(PlayerClass, "PlayerClass")

PlayerClass::PlayerClass() { kPlayerMachineHolder.Build(*this, PlayerMachineTable(), kPlayerNames); }

PlayerClass::PlayerClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kPlayerMachineHolder.Build(*this, PlayerMachineTable(), kPlayerNames);
}

PlayerClass::PlayerClass(const PlayerClass& other) : Kivo::Sprite(other) {
    kPlayerMachineHolder.CloneFrom(*this, other);
}

// Sets the three machine references to null, in the reverse of their build order.
PlayerClass::~PlayerClass() {
    activationWaveSM = nullptr;
    animationSM = nullptr;
    platformSM = nullptr;
}

void PlayerClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kPlayerMachineHolder.Save(*this, file);
}

void PlayerClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kPlayerMachineHolder.Load(*this, file);
}

const Kivo::StateMachineNames<PlayerClass>& PlayerClass::MachineNames() { return kPlayerNames; }

const MachineHolder<PlayerClass>& PlayerClass::Machines() { return kPlayerMachineHolder; }

// ---- per frame

void PlayerClass::OnStart() {
    moveX = 0;
    moveY = 0;
    walkSpeed = 300;
    gravityStrength = 100;
    jumpForce = 1600;
    jumpCount = 0;
    maxJumps = 1;
    moving = false;
    facingLeft = false;
    airborne = false;
    jumped = false;
    cellColumn = 0;
    cellRow = 0;
    cellIndex = 0;
    usingDevice = false;
    deviceName = "";
    deviceKind = kDeviceNone;
    // Not touching the door until a frame says so: a first-frame I must not
    // leave the level from anywhere.
    touchingExit = 0;
    selectedCell = 1;
    climbing = false;
    inputLocked = false;
    // The start position is taken once here; a restart frame returns the player to it.
    startX = GetPositionX();
    startY = GetPositionY();
    canClimbUp = false;
    hit = false;
    selectionChanged = false;
    SetZOrder(5.0f);
}

void PlayerClass::OnUpdate(float dt) {
    // Cleared before the input is read, so only this frame's keys set the push and the flags that
    // the machines' conditions read.
    moveX = 0;
    moveY = 0;
    moving = false;
    jumped = false;

    if (!inputLocked && !cameraLocked) {
        // Input comes before the machines so that their conditions and their Update callbacks see
        // this frame's moving, jumped, moveX and moveY.
        HandleInput(touchingExit);
        if (platformSM) platformSM->UpdateWithOwner(dt);
        if (animationSM) animationSM->UpdateWithOwner(dt);
    }

    // Device mode survives only at a kind 1 device; touching a machine or a ladder, or nothing at
    // all, turns it off.
    if (usingDevice && deviceKind != kDeviceDevice) usingDevice = false;

    // The activation wave runs also while the controls are locked.
    if (activationWaveSM) activationWaveSM->UpdateWithOwner(dt);

    // Read after the input, so the action key acts on the previous frame's contact; OnStart's zero
    // means the first frame never counts as touching the exit.
    touchingExit = GetCollisionQuery().IsCollidedWithSprite(Core::String("exit"), false) ? 1 : 0;

    SetFlipHorizontal(facingLeft);

    Math::Vector2D velocity;
    // Example: a horizontal speed of 300 becomes about 212.8 after one frame and about 150.9 after
    // two.
    if (GetVelocity(velocity)) {
        velocity.x /= kHorizontalDamping;
        SetVelocity(velocity);
    }

    UpdateCell();

    UpdateTileHints();

    // A restart frame: back to the start position (the angle and the
    // fields stay as they are).
    if (IsRestartFrame()) RestoreStartPosition(*this, startX, startY);
}

// ---- what other objects call

void PlayerClass::SetDevice(const Core::String& name, int kind) {
    deviceName = name;
    deviceKind = kind;
}

// ---- movement

void PlayerClass::RequestJump() {
    // With the start values a jump pushes moveY by 1700. On the ground a jump is always allowed;
    // in the air it is refused once jumpCount reaches maxJumps, for example at 1 of 1.
    if (airborne && jumpCount >= maxJumps) return;
    moveY = jumpForce + gravityStrength;
    ++jumpCount;
    jumped = true;
}

// Drops every force first, including any push added earlier, so a callback that wants the push
// must call AddMoveForce after this.
void PlayerClass::AddGravity() {
    RemoveAllForces();
    AddForce(Core::SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce(
        Math::Vector2D(0.0f, -1.0f), static_cast<float>(gravityStrength))));
}

void PlayerClass::AddMoveForce() {
    AddForce(Core::SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::ConstantForce(
        Math::Vector2D(static_cast<float>(moveX), static_cast<float>(moveY)), kMoveForceLife)));
}

void PlayerClass::ClimbStep(int direction) {
    if (direction == 1)
        SetPositionY(GetPositionY() + kClimbStep);
    else if (direction == 2)
        SetPositionY(GetPositionY() - kClimbStep);
}

PlayerClass::Cell PlayerClass::CellAt(float x, float y) {
    Cell cell;
    // Example: (0, 0) gives column 1, row 1 and index 1; (600, -300) gives column 2, row 2 and
    // index 7. Because the value is truncated toward zero, column 0 covers x from -1225 to -225,
    // which is twice the width of any other column.
    cell.column = TruncToInt((static_cast<double>(x) + 225.0) / 500.0 + 1.0);
    cell.row = TruncToInt(1.0 - (static_cast<double>(y) - 300.0) / 500.0);
    const double index = static_cast<double>(cell.row) * 5.0 + cell.column - 5.0;
    cell.index = TruncToInt(index);
    return cell;
}

void PlayerClass::UpdateCell() {
    const Cell cell = CellAt(GetPositionX(), GetPositionY());
    cellColumn = cell.column;
    cellRow = cell.row;
    cellIndex = cell.index;
}

// In device mode the device keys replace walking, jumping and the action key completely.
void PlayerClass::HandleInput(int touchingExit) {
    if (usingDevice) {
        HandleDeviceModeKeys();
        return;
    }
    if (KeyHeld(kKeyA)) {
        moveX -= walkSpeed;
        moving = true;
        facingLeft = true;
    }
    if (KeyHeld(kKeyD)) {
        moveX += walkSpeed;
        moving = true;
        facingLeft = false;
    }
    // On a ladder, W climbs through PlatformSM instead of jumping.
    if (KeyTriggered(kKeyW) && !climbing && deviceKind != kDeviceLadder) RequestJump();
    if (KeyTriggered(kKeyI)) UseActionKey(touchingExit);
}

bool PlayerClass::KeyHeld(int key) const {
    MyGame* game = Game();
    // Without a game instance no key counts as held or triggered.
    return game && game->IsGameKeyPressed(key);
}

bool PlayerClass::KeyTriggered(int key) const {
    MyGame* game = Game();
    return game && game->IsGameKeyTriggered(key);
}

// ---- PlatformSM

void PlayerClass::EnterClimbing(float) {
    // Clears the push that HandleInput set for this frame and resets the jump count.
    airborne = true;
    jumpCount = 0;
    climbing = true;
    moveX = 0;
    moveY = 0;
}

void PlayerClass::UpdateClimbing(float) {
    RemoveAllForces();
    AddMoveForce();
    // W moves the player up only while the ladder's machine has set canClimbUp; S moves the player
    // down regardless.
    if (KeyHeld(kKeyW) && canClimbUp)
        ClimbStep(1);
    else if (KeyHeld(kKeyS))
        ClimbStep(2);
    SetVelocityDirection(Math::Vector2D(static_cast<float>(moveX), 0.0f));
}

void PlayerClass::EnterJumping(float) {
    airborne = true;
    // Every jump starts from vertical rest: the resting body's vertical speed
    // alternates between frames (a frame of gravity, or a bounce), and the
    // same press must give the same jump whichever frame it falls in.
    Math::Vector2D velocity;
    if (GetVelocity(velocity)) SetVelocity(Math::Vector2D(velocity.x, 0.0f));
    if (Kivo::Sound* sound = Kivo::FindObject<Kivo::Sound>(Core::String("jumpSound"))) sound->Play(false);
}

void PlayerClass::UpdateJumping(float) {
    AddGravity();
    AddMoveForce();
}

// Entering this state only asks the game for a restart.
void PlayerClass::EnterContinue(float) {
    if (MyGame* game = Game()) game->RequestRestart();
}

void PlayerClass::EnterDeath(float) { AddGravity(); }

// Door exit: gravity alone, with no key push.
void PlayerClass::UpdateExitingDoor(float) {
    RemoveAllForces();
    AddGravity();
}

// Landing stops the body dead, clears climbing and the airborne flag, and gives the jump back.
void PlayerClass::EnterOnGround(float) {
    climbing = false;
    airborne = false;
    jumpCount = 0;
    RemoveAllForces();
    SetVelocity(Math::Vector2D(0.0f, 0.0f));
}

void PlayerClass::UpdateOnGround(float) {
    RemoveAllForces();
    AddGravity();
    AddMoveForce();
    // Cleared on every ground frame; only a ladder's AllowClimbUp sets it again.
    canClimbUp = false;
}

bool PlayerClass::AlwaysTrue(float) { return true; }
bool PlayerClass::HasJumped(float) { return jumped; }
bool PlayerClass::IsHit(float) { return hit; }
bool PlayerClass::IsNotHit(float) { return !hit; }
bool PlayerClass::IsOnLadder(float) { return deviceKind == kDeviceLadder; }
bool PlayerClass::IsOffLadder(float) { return deviceKind != kDeviceLadder; }
bool PlayerClass::IsClimbKeyHeldOnLadder(float) {
    return deviceKind == kDeviceLadder && (KeyHeld(kKeyW) || KeyHeld(kKeyS));
}
bool PlayerClass::IsLeavingLevel(float) {
    MyGame* game = Game();
    return game && game->leavingLevel;
}
// Without a game instance the player counts as not leaving the level.
bool PlayerClass::IsNotLeavingLevel(float) {
    MyGame* game = Game();
    return !game || !game->leavingLevel;
}
// True while the player's feet circle collides with anything.
bool PlayerClass::HasLanded(float) { return GetCollisionQuery().IsMyCircleCollided(kFeetCircleId); }
