#pragma once
// What every level class of the game shares.
//
// GameLevel replaces the framework's script hooks with the game's own: OnStart
// and OnEnd do nothing unless a level class gives them a body, and Update never
// calls a level script. A level class with a machine keeps it as a counted
// reference built from its rows by a MachineHolder (Game_ClassFrame.h) in its
// default constructor, and saves and loads it after the level's own record:
//
//   const MachineSlot<IntroClass> kIntroMachines[] = {{"IntroSM", &IntroClass::introSM}};
//   const MachineHolder<IntroClass> kIntroHolder(kIntroMachines);
//
//   IntroClass::IntroClass() { kIntroHolder.Build(*this, GameMachineTable("IntroClass"), Names()); }
//   void IntroClass::Save(Core::File& file) { SaveLevelAndMachines(*this, kIntroHolder, file); }
//   void IntroClass::Load(Core::File& file) { LoadLevelAndMachines(*this, kIntroHolder, file); }
//
// A level class keeps no pointer to any game object: its steps find what they
// need by name every time (FindLevelObject) and skip what is missing.

#include "Core_File.h"
#include "Core_String.h"
#include "Game_ClassFrame.h"
#include "Kivo_FindObject.h"
#include "Kivo_GameObject.h"
#include "Kivo_Level.h"

class GameLevel : public Kivo::Level {
public:
    void OnStart() override {}
    void OnEnd() override {}
    void Update(float) override {}
};

// The level's record, then its machines in the holder's order.
template <typename T>
void SaveLevelAndMachines(T& level, const MachineHolder<T>& holder, Core::File& file) {
    level.Kivo::Level::Save(file);
    holder.Save(level, file);
}

// The level's record, then its machines; a level record that failed leaves
// the machines as they were.
template <typename T>
void LoadLevelAndMachines(T& level, const MachineHolder<T>& holder, Core::File& file) {
    level.Kivo::Level::Load(file);
    if (!file.HasFailed()) holder.Load(level, file);
}

// The first object of class T named `name` in the current level, or null.
template <typename T>
T* FindLevelObject(const char* name) {
    return Kivo::FindObject<T>(Core::String(name));
}
