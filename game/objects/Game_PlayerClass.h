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
#include "Kivo_Sprite.h"
#include "Kivo_StateMachineBuilder.h"

#include <cstdint>

class PlayerClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(PlayerClass)
public:
    // Engine key codes of the walking keys.
    static constexpr int kKeyA = 53;
    static constexpr int kKeyD = 56;
    static constexpr int kKeyS = 71;
    static constexpr int kKeyW = 75;
    static constexpr int kKeyI = 61;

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
    void SetDevice(const Core::String& name, int kind);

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
    // The walking-mode keys (device mode comes with the activation wave).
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

private:
    bool KeyHeld(int key) const;
    bool KeyTriggered(int key) const;
};
