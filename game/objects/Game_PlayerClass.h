#pragma once
// PlayerClass: the character the user steers, placed as "player" in every
// playable level and the story room. Other objects talk to it only through
// its fields and SetDevice, after finding it by name.
//
// Save record: the sprite's, then its machines (PlatformSM, AnimationSM,
// ActivationWaveSM, each once it is built) in that order; none of the fields
// are written.

#include "Core_String.h"
#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class PlayerClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(PlayerClass)
public:
    PlayerClass();
    // What the level content places.
    explicit PlayerClass(const AnimationList& animations);
    // The sprite copy with copies of the machines owned by the copy; the
    // fields start afresh (OnStart sets them).
    PlayerClass(const PlayerClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // What the player touches: a device (1), a machine (2) or a ladder (99)
    // names itself; the one that named itself withdraws with "" and 0.
    void SetDevice(const Core::String& name, int kind);

    // ---- fields, in this order (all value-initialised; OnStart sets them)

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

    // The player's machines, in save order.
    static const MachineHolder<PlayerClass>& Machines();
};
