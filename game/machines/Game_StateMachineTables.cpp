/*
 * Gathers the per-owner machine tables into one list and finds an owner's table by class name. The
 * list is a function-local static, built on the first call and kept for the whole run, so the
 * returned span stays valid.
 */
#include "Game_StateMachineTables.h"

std::span<const GameMachineOwner> AllGameMachineTables() {
    static const GameMachineOwner owners[] = {
        {"BulletAClass", GameMachineRows::BulletAClass()},
        {"CameraClass", GameMachineRows::CameraClass()},
        {"ExitClass", GameMachineRows::ExitClass()},
        {"IntroClass", GameMachineRows::IntroClass()},
        {"LadderClass", GameMachineRows::LadderClass()},
        {"Level1Class", GameMachineRows::Level1Class()},
        {"Level2Class", GameMachineRows::Level2Class()},
        {"Level4Class", GameMachineRows::Level4Class()},
        {"Level5Class", GameMachineRows::Level5Class()},
        {"Level6Class", GameMachineRows::Level6Class()},
        {"Level9Class", GameMachineRows::Level9Class()},
        {"MyGame", GameMachineRows::MyGame()},
        {"PlayerClass", GameMachineRows::PlayerClass()},
        {"RainClass", GameMachineRows::RainClass()},
        {"SentryClass", GameMachineRows::SentryClass()},
    };
    return owners;
}

// Scans the list in order with an exact, case-sensitive compare of the whole name. The first match
// wins; an unknown or empty name gets the default, empty table.
Kivo::StateMachineTable GameMachineTable(std::string_view ownerClass) {
    for (const GameMachineOwner& owner : AllGameMachineTables()) {
        if (ownerClass == owner.ownerClass) return owner.table;
    }
    return {};
}
