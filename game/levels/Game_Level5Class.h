#pragma once
// Level5Class: the level class of level 5, the first puzzle with energy.
//
// "box01" rides on "tile02" (the level writes it into tile02's row of the
// carried-object table) until machine01 disables the tile; the box then falls
// through it. The level notices the disabled tile in its next update, shows
// the whole grid for 2 s and holds the player for 3 s (Level5SM), takes the
// box out of tile02's row and from then on checks every frame whether the
// box touches "energysource01" by shapes: a touch powers the source, which
// lights both energy paths and enables the exit for good, and machine01 is
// usable exactly in the frames of a touch. When the drop ends with the box
// off the source, or the player stands 0.2 s in a "restartTrigger" zone,
// EventSM shows the restart hint until R or a restart.
//
// Every frame, in this order: the restart reset (restart frames only), the
// power check, Level5SM then EventSM, the power display, the fall test below
// y -600 and the hints kept beside the player. Registered by its bare name;
// the level factory places it.

#include "Game_LevelFrame.h"

class Level5Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level5Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -600.0f;
    // Engine key code of R.
    static constexpr int kKeyR = 70;

    Level5Class();
    ~Level5Class() override;

    // The level's record, then Level5SM and EventSM (the two flags are not
    // written).
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // The table entries (tile02 carries "box01", machine01 switches
    // "tile02") and both flags false.
    void OnStart() override;
    void Update(float dt) override;

    // In a restart frame only: flags, table entries, machine01 enabled,
    // tile02 enabled, the player free, the camera's overview off, both
    // machines back at their initial states.
    void RestoreStart();
    // Before the drop: notices tile02 disabled (nothing else that frame).
    // After it: the box's touch of the source powers it (latched on the
    // source) and decides machine01's `enabled`.
    void UpdatePower();
    // Paths and exit follow the touch or the source's latched flag.
    void ShowPower();
    void CheckFall();
    void PlaceHints();

    static const Kivo::StateMachineNames<Level5Class>& MachineNames();

    // ---- Level5SM
    void LockPlayer(float dt);
    void EnterBoxDropped(float dt);
    void EnterAllPowered(float dt);
    // ---- EventSM
    void ShowRestartTutorial(float dt);
    void HideRestartTutorial(float dt);
    // ---- conditions
    bool AlwaysTrue(float dt);
    bool IsBoxDropped(float dt);
    bool IsRestartFrame(float dt);
    bool IsRestartKeyTriggered(float dt);
    bool IsThoughtBubbleOpaque(float dt);
    bool IsPlayerAtRestartTrigger(float dt);

    // ---- fields
    bool sourcePowered = false;  // the box touches the source this frame
    bool boxDropped = false;     // tile02 has been disabled once
    MachineRef<Level5Class> level5SM;
    MachineRef<Level5Class> eventSM;
};
