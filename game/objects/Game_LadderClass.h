#pragma once
// LadderClass: a ladder on a rotating tile ("ladder01".."ladder07"). While
// the player is inside its climb zone it gives the player its name with kind
// 99 and runs its climb machine, which lets the player climb up until the
// player is above the ladder's top. Upright (0 or 180 degrees) and lying (90
// or 270) ladders have different zones, both measured from the ladder's
// centre and half the frame size of its first animation; at any other angle
// the ladder does nothing.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class LadderClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(LadderClass)
public:
    LadderClass();
    explicit LadderClass(const AnimationList& animations);
    LadderClass(const LadderClass& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    void CheckClimb();

    // The zone test at (px, py), given the contact test's answer. Empty when
    // the ladder's angle gives no zone.
    struct Zone {
        bool known = false;  // the angle has a zone
        bool inside = false;
        bool aboveTop = false;
    };
    Zone TestZone(float px, float py, bool contact) const;

    // Machine callbacks and conditions.
    void AllowClimbUp(float dt);
    void StopClimbUp(float dt);
    bool HasReachedTop(float dt);
    bool HasLeftTop(float dt);
    bool AlwaysTrue(float dt);

    bool touchingPlayer = false;
    float startAngle = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    bool reachedTop = false;
    MachineRef<LadderClass> climbStateSM;
};
