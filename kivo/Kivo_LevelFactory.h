#pragma once
// Kivo::LevelFactory: the source of a game's numbered levels. The game
// implements it; the Game asks it for a level by index on the first frame
// and at every level switch.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <cstdint>

namespace Kivo {

class Level;

class LevelFactory : public Core::Object {
public:
    // Valid indices are 0 to count - 1.
    virtual std::uint32_t GetLevelsCount() = 0;
    // The complete level of that index (layers, viewports, objects), its
    // collision actors registered with Game::AddCollisionAsset. Expected to
    // answer a level for every valid index; the Game stays on a level when
    // it does not.
    virtual Core::SmartPointer<Level> CreateLevel(std::uint32_t index) = 0;
    // A hook the framework does not call.
    virtual void OnLevelBuilt(std::uint32_t index) { (void)index; }
    // Called before every CreateLevel of a switch: forget what was kept of
    // the previous level.
    virtual void Reset() {}
    // The index of a level name; false for a name the factory does not know.
    virtual bool GetLevelIndex(const Core::String& name, std::uint32_t* index) = 0;
};

}  // namespace Kivo
