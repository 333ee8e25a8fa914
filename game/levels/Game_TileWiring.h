#pragma once
// Which objects turn with which tile: a level script writes its entries into
// MyGame's carried-object table (one row per tile, ten name slots a row) at
// its start and again in restart frames. Slots it does not name keep what
// they hold (" " from the level flow's clearing when the level was entered).

#include <span>

struct TileWiringEntry {
    int tile;          // 1 to 17 ("tile01" to "tile17")
    int slot;          // 0 to 9
    const char* name;  // the object; " " leaves the slot empty
};

// The entries in order; does nothing without a MyGame, and skips an entry
// whose tile or slot is outside the table.
void WriteTileWiring(std::span<const TileWiringEntry> entries);
