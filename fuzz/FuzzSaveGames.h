#pragma once
// What the save-game harnesses share: the save folder under the scratch
// folder (the executable directory of the harness's game), seeds written by
// the game's own save, and one input put through a load.

#include "FuzzSupport.h"
#include "Kivo_Game.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace FuzzSupport {

inline std::string SaveFilePath(const std::string& name) { return ScratchFolder() + "/Saves/" + name; }

// Saves the running game as `name` (served by the step this makes) and
// answers the file's bytes.
inline std::vector<std::uint8_t> SaveAndRead(Kivo::Game& game, const std::string& name, float dt) {
    game.SaveGame(name.c_str());
    game.Step(dt);
    std::ifstream in(SaveFilePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The input as a file of the save folder, loaded (at the step this makes) and
// stepped once more; the game must come out with a level, and what was
// loaded saves again.
inline void LoadSaveInput(Kivo::Game& game, const std::uint8_t* data, std::size_t size, float dt) {
    if (!WriteWholeFile(SaveFilePath("fuzz"), data, size)) std::abort();
    game.LoadGame("fuzz");
    game.Step(dt);
    if (!game.GetCurrentLevel()) std::abort();
    game.Step(dt);
    game.SaveGame("again");
    game.Step(dt);
}

}  // namespace FuzzSupport
