#pragma once
// PlayerClass: the character the user steers, placed as "player" in every
// playable level and the story room. It walks with A and D, jumps with W and
// climbs ladders; the physics engine does the moving: every frame the keys
// make a one-frame push, and the movement machine (PlatformSM) gives the
// rigid body its gravity force and that push. The player also keeps the
// 500-unit puzzle cell it stands in.
//
// Other objects talk to it only through its fields and SetDevice, after
// finding it by name.
//
// Save record: the sprite's, then its machines (PlatformSM, AnimationSM,
// ActivationWaveSM, each once it is built) in that order; none of the fields
// are written.

#include "Core_File.h"
#include "Core_String.h"
#include "Game_ClassFrame.h"
#include "Game_DeviceUser.h"
#include "Kivo_Sprite.h"
#include "Kivo_StateMachineBuilder.h"

#include <cstdint>

class PlayerClass : public Kivo::Sprite, public DeviceUser {
    CORE_DECLARE_CLASS(PlayerClass)
public:
    // Engine key codes of the walking keys.
    static constexpr int kKeyA = 53;
    static constexpr int kKeyD = 56;
    static constexpr int kKeyS = 71;
    static constexpr int kKeyW = 75;
    static constexpr int kKeyI = 61;
    static constexpr int kKeyO = 67;

    // What SetDevice's kind names.
    static constexpr int kDeviceNone = 0;
    static constexpr int kDeviceDevice = 1;
    static constexpr int kDeviceMachine = 2;
    static constexpr int kDeviceLadder = 99;

    // Lifetime of the frame's push: it acts in the one physics step in which
    // it runs out.
    static constexpr float kMoveForceLife = 0.0117647061f;
    // Units a climbing frame moves by W or S.
    static constexpr float kClimbStep = 3.0f;
    // The horizontal speed is divided by this every frame.
    static constexpr float kHorizontalDamping = 1.41f;

    // The player's own feet circle (ground test).
    static constexpr std::int32_t kFeetCircleId = 0;

    // PlatformSM's state indices, in row order.
    enum PlatformState : std::int32_t {
        kClimbing = 0,
        kJumping = 1,
        kContinue = 2,
        kDeath = 3,
        kExitingDoor = 4,
        kOnGround = 5,
    };

    PlayerClass();
    // What the level content places.
    explicit PlayerClass(const AnimationList& animations);
    // The sprite copy with deep copies of the machines, owned by the copy;
    // the fields start afresh (OnStart sets them).
    PlayerClass(const PlayerClass& other);
    ~PlayerClass() override;

    // The sprite record, then the machines; none of the fields.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The callbacks and conditions the player's machine rows name.
    static const Kivo::StateMachineNames<PlayerClass>& MachineNames();
    // The player's machines, in declaration order.
    static const MachineHolder<PlayerClass>& Machines();

    // ---- per frame

    void OnStart() override;
    void OnUpdate(float dt) override;

    // ---- what other objects call

    // The device, machine or ladder the player touches ("" and 0: none).
    void SetDevice(const Core::String& name, int kind) override;

    // ---- movement

    // A jump push for this frame, unless the player is in the air with its
    // jumps used up.
    void RequestJump();
    // Every force removed, then the gravity force alone.
    void AddGravity();
    // The frame's push (moveX, moveY), for one physics step.
    void AddMoveForce();
    // 1: three units up; 2: three units down; anything else: nothing.
    void ClimbStep(int direction);
    // The puzzle cell of the current position.
    void UpdateCell();
    // The keys of the frame: walking mode, or device mode while usingDevice.
    void HandleInput(int touchingExit);

    // The cell formula over a position (y up).
    struct Cell {
        int column;
        int row;
        int index;
    };
    static Cell CellAt(float x, float y);

    // ---- PlatformSM callbacks and conditions

    void EnterClimbing(float dt);
    void UpdateClimbing(float dt);
    void EnterJumping(float dt);
    void UpdateJumping(float dt);
    void EnterContinue(float dt);
    void EnterDeath(float dt);
    void UpdateExitingDoor(float dt);
    void EnterOnGround(float dt);
    void UpdateOnGround(float dt);

    bool AlwaysTrue(float dt);
    bool HasJumped(float dt);
    bool IsHit(float dt);
    bool IsNotHit(float dt);
    bool IsOnLadder(float dt);
    bool IsOffLadder(float dt);
    bool IsClimbKeyHeldOnLadder(float dt);
    bool IsLeavingLevel(float dt);
    bool IsNotLeavingLevel(float dt);
    bool HasLanded(float dt);

    // ---- the action key (Game_PlayerActions.cpp)

    // I in walking mode: device mode (on the ground), the exit door, a
    // machine.
    void UseActionKey(int touchingExit);

    // ---- AnimationSM callbacks and conditions (Game_PlayerActions.cpp)

    void EnterDeadAnimation(float dt);
    void EnterIdleAnimation(float dt);
    void EnterJumpAnimation(float dt);
    void EnterWalkAnimation(float dt);
    void EnterClimbAnimation(float dt);
    void EnterExitDoorAnimation(float dt);
    void ShrinkIntoDoor(float dt);
    void DoNothingOneArgument(float dt);

    bool IsMoving(float dt);
    bool IsNotMoving(float dt);
    bool IsStandingStill(float dt);
    bool IsWalkingWithoutJump(float dt);
    bool IsInputLocked(float dt);
    bool IsInputFree(float dt);
    bool IsClimbKeyHeldWhileClimbing(float dt);
    bool CannotClimbUp(float dt);

    // ---- device mode (Game_PlayerDeviceMode.cpp)

    // Neighbour sides, in the order device mode offers them.
    enum TileSide : int { kSideRight = 1, kSideTop = 2, kSideLeft = 3, kSideBottom = 4 };

    // "tile" + n (two digits at least) exists and is not disabled.
    bool IsTileAvailable(int n) const;
    // On at a device (standing, no jump this frame): marks the available
    // neighbours and selects the first of right, top, left, bottom;
    // otherwise off.
    void ToggleDeviceMode();
    // A gear strip over the neighbour tile (column, row) and the side's key
    // hint on the shared edge.
    void ShowTileHint(int column, int row, int side);
    // Per frame: the hints' pulse, the selected look, the gear sound; after
    // device mode the strips go and the hints hide.
    void UpdateTileHints();
    // I, O, W, S, A, D while usingDevice.
    void HandleDeviceModeKeys();
    // The pulse phase (degrees) of a side's key hint, shared by every player
    // of the program.
    static float& TileHintPhase(int side);

    // ---- ActivationWaveSM callbacks and conditions (Game_PlayerDeviceMode.cpp)

    void EnterWave(float dt);
    void UpdateWave(float dt);
    void EnterWaveReturn(float dt);
    void UpdateWaveReturn(float dt);
    void HideWaveRings(float dt);

    bool IsUsingDevice(float dt);
    bool IsNotUsingDevice(float dt);
    bool HasWaveFaded(float dt);
    bool HasWaveReturned(float dt);

    // ---- fields, in this order (value-initialised here; OnStart gives the
    // start values)

    int moveX = 0;  // this frame's horizontal push
    int moveY = 0;  // this frame's vertical push
    int walkSpeed = 0;
    int gravityStrength = 0;
    int jumpForce = 0;
    int jumpCount = 0;  // jumps since the player last stood or started climbing
    int maxJumps = 0;   // jumps allowed while airborne
    bool moving = false;
    bool facingLeft = false;
    bool airborne = false;
    bool jumped = false;
    int cellColumn = 0;  // the 500-unit puzzle cell holding the player, from 1
    int cellRow = 0;
    int cellIndex = 0;   // (cellRow - 1) x 5 + cellColumn
    bool usingDevice = false;  // device mode is on
    Core::String deviceName;   // what the player touches; empty for nothing
    int deviceKind = 0;        // 0 nothing, 1 device, 2 machine, 99 ladder
    int touchingExit = 0;      // 1 when the last update touched "exit"
    int selectedCell = 0;      // the cell of the tile chosen in device mode
    bool climbing = false;
    bool inputLocked = false;  // keys ignored, movement machines stand still
    float startX = 0.0f;       // start position for a level restart
    float startY = 0.0f;
    bool canClimbUp = false;
    bool hit = false;          // a bullet has hit the player
    bool selectionChanged = false;
    MachineRef<PlayerClass> platformSM;
    MachineRef<PlayerClass> animationSM;
    MachineRef<PlayerClass> activationWaveSM;
    // The level camera's own lock, written only by the cameras: the keys and
    // the movement and animation machines stand still while either lock is
    // set, and the camera never frees a lock it did not take.
    bool cameraLocked = false;

private:
    bool KeyHeld(int key) const;
    bool KeyTriggered(int key) const;
};
