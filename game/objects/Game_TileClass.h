#pragma once
// TileClass: a rotating puzzle tile of the 500-unit grid ("tile01" to
// "tile17", after the cell it lies in). A quarter turn is 18 steps of 5
// degrees, one a frame, and carries along every object named in the tile's
// row of MyGame's carried-object table, turned about the tile's centre. A
// disabled tile is drawn nearly transparent, cannot be turned, and lets the
// player (collision Z 1) and boxes (Z 99) pass; while it turns only the
// player passes.
//
// The tile keeps its start angle and start disabled flag and puts both back
// in every restart frame; a restart also drops a turn under way (no step in
// its frames), so that neither the tile nor what it carries stops at an
// angle that is not a multiple of the quarter turn.
//
// A tile without a dynamic collision object turns and carries as any other;
// only its collision table is left alone.

#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"

class TileClass : public Kivo::Sprite {
    CORE_DECLARE_CLASS(TileClass)
public:
    TileClass() = default;
    explicit TileClass(const AnimationList& animations) : Kivo::Sprite(animations) {}
    TileClass(const TileClass& other) : Kivo::Sprite(other) {}

    void OnStart() override;
    void OnEnd() override {}
    void OnUpdate(float dt) override;

    // One step of a running turn: the tile and its carried objects turn by
    // `stepDegrees`; once `turnSteps` steps are done, the next call ends the
    // turn (a quarter turn is 19 calls).
    void TurnStep();

    int turnStep = 0;
    bool turning = false;
    int turnSteps = 18;
    int stepDegrees = 5;
    bool disabled = false;
    float startAngle = 0.0f;
    bool disabledAtStart = false;
    bool disabledSoundPending = true;
};
