#pragma once
// Level2Class: the level class of level 2, the first level with a device.
// Its machine EventSM shows the action hint when the player first touches
// "device01" (the thought bubble and "movementTutorial" on its action strip
// fade in, without a limit, until I) and fades it out for good at the first
// I; a restart does not bring it back. Every frame the hints follow the
// player, and a player strictly below y -200 asks MyGame for a restart.
// Registered by its bare name; the level factory places it.

#include "Game_LevelFrame.h"

class Level2Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level2Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -200.0f;

    Level2Class();
    ~Level2Class() override;

    // The level's record, then EventSM.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // EventSM, the hints to the player, the fall test.
    void Update(float dt) override;

    static const Kivo::StateMachineNames<Level2Class>& MachineNames();

    // ---- EventSM's steps
    // "movementTutorial" and "thoughtBubble" one step more transparent,
    // hidden once transparent.
    void FadeOutTutorialHint(float dt);
    // The action hint shown and one step more opaque.
    void ShowActionHint(float dt);
    bool IsPlayerTouchingDevice(float dt);
    bool IsActionKeyTriggered(float dt);
    bool AlwaysTrue(float dt);

    MachineRef<Level2Class> eventSM;
};
