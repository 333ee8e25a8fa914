// The player's machines: movement, animation and the device-mode wave (in
// the order the player builds and saves them).
#include "Game_StateMachineTables.h"

namespace {

using Kivo::MachineRows;
using Kivo::StateRow;
using Kivo::TransitionRow;

// State rows: name, enter, update, exit, minimum time, nested machine.
// Transition rows: from, to, condition, hold time.

// Movement: standing, jumping, climbing, dying, leaving through the door.
// The callbacks give the rigid body its gravity and the frame's push.
const StateRow kPlatformStates[] = {
    {"CLIMBING", "EnterClimbing", "UpdateClimbing", nullptr, 0.0f, nullptr},
    {"JUMPING", "EnterJumping", "UpdateJumping", nullptr, 0.0f, nullptr},
    {"CONTINUE", "EnterContinue", nullptr, nullptr, 0.0f, nullptr},
    {"DEATH", "EnterDeath", nullptr, nullptr, 0.0f, nullptr},
    {"EXITINGDOOR", nullptr, "UpdateExitingDoor", nullptr, 0.0f, nullptr},
    {"ONGROUND", "EnterOnGround", "UpdateOnGround", nullptr, 0.0f, nullptr},
};

const TransitionRow kPlatformTransitions[] = {
    {"CLIMBING", "ONGROUND", "IsOffLadder", 0.0f},
    {"CLIMBING", "EXITINGDOOR", "IsLeavingLevel", 0.0f},
    {"CLIMBING", "DEATH", "IsHit", 0.0f},
    {"JUMPING", "CLIMBING", "IsClimbKeyHeldOnLadder", 0.0f},
    {"JUMPING", "ONGROUND", "HasLanded", 0.0f},
    {"JUMPING", "DEATH", "IsHit", 0.0f},
    {"CONTINUE", "ONGROUND", "IsNotHit", 0.0f},
    {"DEATH", "CONTINUE", "AlwaysTrue", 2.0f},
    {"EXITINGDOOR", "ONGROUND", "IsNotLeavingLevel", 0.0f},
    {"ONGROUND", "JUMPING", "HasJumped", 0.0f},
    {"ONGROUND", "CLIMBING", "IsOnLadder", 0.0f},
    {"ONGROUND", "EXITINGDOOR", "IsLeavingLevel", 0.0f},
    {"ONGROUND", "DEATH", "IsHit", 0.0f},
};

// The sprite animation chosen from the same flags.
const StateRow kAnimationStates[] = {
    {"DEAD", "EnterDeadAnimation", nullptr, nullptr, 0.0f, nullptr},
    {"IDLE", "EnterIdleAnimation", nullptr, nullptr, 0.0f, nullptr},
    {"JUMPING", "EnterJumpAnimation", nullptr, nullptr, 0.3f, nullptr},
    {"WALKING", "EnterWalkAnimation", nullptr, nullptr, 0.0f, nullptr},
    {"CLIMBING", "EnterClimbAnimation", nullptr, nullptr, 0.0f, nullptr},
    {"EXITDOOR", "EnterExitDoorAnimation", nullptr, nullptr, 0.0f, nullptr},
    {"SCALEEXIT", nullptr, "ShrinkIntoDoor", nullptr, 0.0f, nullptr},
    {"CHECKRESTRICT", "DoNothingOneArgument", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kAnimationTransitions[] = {
    {"DEAD", "IDLE", "IsNotHit", 0.0f},
    {"IDLE", "WALKING", "IsMoving", 0.0f},
    {"IDLE", "JUMPING", "HasJumped", 0.0f},
    {"IDLE", "CHECKRESTRICT", "IsInputLocked", 0.0f},
    {"IDLE", "CLIMBING", "IsClimbKeyHeldWhileClimbing", 0.0f},
    {"IDLE", "DEAD", "IsHit", 0.0f},
    {"IDLE", "EXITDOOR", "IsLeavingLevel", 0.0f},
    {"JUMPING", "IDLE", "IsStandingStill", 0.0f},
    {"JUMPING", "CHECKRESTRICT", "IsInputLocked", 0.0f},
    {"JUMPING", "WALKING", "IsWalkingWithoutJump", 0.0f},
    {"JUMPING", "CLIMBING", "IsClimbKeyHeldWhileClimbing", 0.0f},
    {"JUMPING", "DEAD", "IsHit", 0.0f},
    {"JUMPING", "EXITDOOR", "IsLeavingLevel", 0.0f},
    {"WALKING", "IDLE", "IsNotMoving", 0.0f},
    {"WALKING", "CHECKRESTRICT", "IsInputLocked", 0.0f},
    {"WALKING", "JUMPING", "HasJumped", 0.0f},
    {"WALKING", "CLIMBING", "IsClimbKeyHeldWhileClimbing", 0.0f},
    {"WALKING", "DEAD", "IsHit", 0.0f},
    {"WALKING", "EXITDOOR", "IsLeavingLevel", 0.0f},
    {"CLIMBING", "IDLE", "CannotClimbUp", 0.1f},
    {"CLIMBING", "DEAD", "IsHit", 0.0f},
    {"EXITDOOR", "SCALEEXIT", "AlwaysTrue", 0.6f},
    {"CHECKRESTRICT", "IDLE", "IsInputFree", 0.0f},
};

// The two rings that spread from the player when device mode goes on and
// come back when it goes off.
const StateRow kWaveStates[] = {
    {"wait", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"notwave", "EnterWaveReturn", "UpdateWaveReturn", "HideWaveRings", 0.0f, nullptr},
    {"wave", "EnterWave", "UpdateWave", nullptr, 0.0f, nullptr},
    {"idle", "DoNothingOneArgument", nullptr, nullptr, 0.0f, nullptr},
};

const TransitionRow kWaveTransitions[] = {
    {"wait", "notwave", "IsNotUsingDevice", 0.0f},
    {"notwave", "idle", "HasWaveReturned", 0.0f},
    {"wave", "wait", "HasWaveFaded", 0.0f},
    {"idle", "wave", "IsUsingDevice", 0.0f},
};

const MachineRows kMachines[] = {
    {"PlatformSM", "ONGROUND", kPlatformStates, kPlatformTransitions},
    {"AnimationSM", "CHECKRESTRICT", kAnimationStates, kAnimationTransitions},
    {"ActivationWaveSM", "idle", kWaveStates, kWaveTransitions},
};

}  // namespace

Kivo::StateMachineTable GameMachineRows::PlayerClass() { return kMachines; }
