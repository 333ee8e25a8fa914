#pragma once
// The rows of every state machine of the game, one table per owner class.
//
// Each class builds its machines from its own table with its own name table
// of member functions:
//
//   Kivo::BuildStateMachine(GameMachineTable("ExitClass"), "AnimationSM", kExitNames, this)
//
// Machine names repeat across owners ("AnimationSM" is the player's and the
// exit door's, "EventSM" belongs to four levels), so a machine is always
// looked up in its owner's table. The rows are static data: the builder keeps
// pointers to their strings.
//
// The order of the states of a machine and of the transitions of a state is
// part of the save format (a saved machine is a list of its states' records
// in index order, each with its transitions in order): never reorder, insert
// or remove a row of a machine that has shipped.
//
// Every owner's name table needs a condition named "AlwaysTrue" and, where
// its rows name it, the empty callback "DoNothingOneArgument" (a state step
// that does nothing on purpose). The callback and condition names are those
// of the owner's member functions.

#include "Kivo_StateMachineBuilder.h"

#include <span>
#include <string_view>

// One table per owner class; the machines of that class, each under its own
// machine name. `ownerClass` is the registered class name ("PlayerClass",
// "MyGame", "Level9Class", ...), compared exactly; an empty table when no
// class of that name owns machines.
Kivo::StateMachineTable GameMachineTable(std::string_view ownerClass);

struct GameMachineOwner {
    const char* ownerClass;
    Kivo::StateMachineTable table;
};

// Every owner class with machines and its table (15 owners, 22 machines).
std::span<const GameMachineOwner> AllGameMachineTables();

// The tables of the owners, one source file each
// (Game_StateMachineRows_<Owner>.cpp); use GameMachineTable.
namespace GameMachineRows {
Kivo::StateMachineTable BulletAClass();
Kivo::StateMachineTable CameraClass();
Kivo::StateMachineTable ExitClass();
Kivo::StateMachineTable IntroClass();
Kivo::StateMachineTable LadderClass();
Kivo::StateMachineTable Level1Class();
Kivo::StateMachineTable Level2Class();
Kivo::StateMachineTable Level4Class();
Kivo::StateMachineTable Level5Class();
Kivo::StateMachineTable Level6Class();
Kivo::StateMachineTable Level9Class();
Kivo::StateMachineTable MyGame();
Kivo::StateMachineTable PlayerClass();
Kivo::StateMachineTable RainClass();
Kivo::StateMachineTable SentryClass();
}  // namespace GameMachineRows
