/*
 * Copies each entry into MyGame's carried-object table in order, so a later entry for the same
 * tile and slot overwrites an earlier one.
 */
#include "Game_TileWiring.h"

#include "Game_MyGame.h"

void WriteTileWiring(std::span<const TileWiringEntry> entries) {
    MyGame* game = MyGame::GetMyGame();
    if (!game) return;
    for (const TileWiringEntry& entry : entries) {
        MyGame::NameRow* row = game->TileObjectNames(entry.tile);
        if (!row || entry.slot < 0 || static_cast<std::size_t>(entry.slot) >= row->size()) continue;
        (*row)[static_cast<std::size_t>(entry.slot)] = entry.name;
    }
}
