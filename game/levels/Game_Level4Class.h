#pragma once
// Level4Class: the level class of level 4, the first level with a box, a floor
// button, ladders and a tile that starts disabled. Registered by its bare
// name; the level factory places it.
//
// OnStart writes the level's wiring into MyGame's tables: what each turning
// tile carries along (tile02 carries the exit and "box01") and that "tile07"
// starts disabled.
//
// The box-and-button event: once "tile02" stands at exactly 180 degrees while
// the event is armed, the player is held still every frame until "button01"
// is pressed (the box, dropped out of tile02's well, lands on it). The press
// enables "tile07", plays "electricSound", takes "box01" off tile02's row and
// frees the player. A restart arms the event again and puts "box01" back.
// While the level holds the player (a box that left the well can never press
// the button), R asks for a restart, although the player stands in device
// mode, where the game's own R is refused; the restart frees the player.
//
// EventSM shows the restart hint ("movementTutorial" on TUTORIAL_RESTART with
// "thoughtBubble") once the player has touched a "restartTrigger" for 0.2 s
// without a break while no restart runs, and keeps it shown until R or a
// restart. The hint sprites follow the player every frame, and a player
// below y -900 asks for a restart.
//
// Keys are read through MyGame's gameplay-key check (silent while the option
// menu is open).

#include "Game_LevelFrame.h"

#include <cstddef>
#include <string>
#include <string_view>

class Level4Class : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(Level4Class)
public:
    // Below this y (strictly) the player has fallen out of the level.
    static constexpr float kFallLimitY = -900.0f;
    // The angle of "tile02" that starts the event (exactly).
    static constexpr float kEventAngle = 180.0f;
    // Longest names the wiring tables take: a tile row's slot, a disabled slot.
    static constexpr std::size_t kTileSlotLength = 254;
    static constexpr std::size_t kDisabledSlotLength = 9;

    Level4Class();
    ~Level4Class() override;

    // The level's record, then EventSM (boxWatch is not written).
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // Arms the event and writes the wiring.
    void OnStart() override;
    // EventSM, the fall test, the restart frame, the event, the hints.
    void Update(float dt) override;

    void CheckFall();
    void RearmOnRestart();
    void WatchBox();
    void PlaceHints();

    static const Kivo::StateMachineNames<Level4Class>& MachineNames();

    // ---- EventSM
    void HideRestartTutorial(float dt);
    void ShowRestartTutorial(float dt);
    bool IsPlayerAtRestartTrigger(float dt);
    bool IsThoughtBubbleOpaque(float dt);
    bool IsRestartFrame(float dt);
    bool IsRestartKeyTriggered(float dt);
    bool AlwaysTrue(float dt);

    // The box-and-button event is armed.
    bool boxWatch = false;
    MachineRef<Level4Class> eventSM;

    // The event holds the player's lock (not saved): a restart frees it.
    bool holdingPlayer = false;
};

// `name` cut to at most `limit` characters into `slot`.
void CopyNameBounded(std::string& slot, std::string_view name, std::size_t limit);
