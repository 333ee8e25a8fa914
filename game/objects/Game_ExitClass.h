#pragma once
// ExitClass: the level's exit door ("exit"). The door is usable while it is
// enabled and stands upright (angle exactly 0). While usable it plays
// "canExitSound" once and runs its door machine: it opens (at least 0.6 s)
// when the player comes within 100 units in x and 200 in y, and closes
// (0.6 s) when the player walks away. A tilted or disabled door freezes its
// machine and shows frame 1 of its closed animation.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class ExitClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(ExitClass)
public:
    ExitClass();
    explicit ExitClass(const AnimationList& animations);
    ExitClass(const ExitClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    void UpdatePlayerNear();
    bool IsUsable() const { return enabled && GetRotationAngle() == 0.0f; }

    // Machine callbacks and conditions.
    void EnterNormal(float dt);
    void EnterDoorOpen(float dt);
    void EnterDoorClose(float dt);
    bool IsPlayerNear(float dt);
    bool IsPlayerAway(float dt);
    bool AlwaysTrue(float dt);

    bool enabled = true;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    bool playerNear = false;
    bool soundArmed = true;
    MachineRef<ExitClass> doorSM;
};
