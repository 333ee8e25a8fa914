// Collision tile-map text files. A map that parses is animated, queried in
// every direction, cloned and saved; its saved form must load back to the
// same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Collision_TileMap.h"
#include "Core_MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Collision2D::TileMap map;
    if (!map.ParseInformation(reinterpret_cast<const char*>(data), size)) return 0;
    map.SetPosition({-16, 8});
    for (int step = 0; step < 3; ++step) map.UpdateTiles(0.3f);
    for (int direction = 0; direction <= 9; ++direction) {
        map.GetCollidedCellId({0, 0}, direction);
        map.GetCollidedCellId({static_cast<float>(map.Width()) - 17, static_cast<float>(map.Height()) + 7}, direction);
    }
    Collision2D::TileMap* copy = map.Clone();
    delete copy;

    Core::MemoryFile out;
    map.Save(out);
    Collision2D::TileMap loaded{Collision2D::TileMap::ForLoading{}};
    Core::MemoryFile in(out.GetBuffer().bytes);
    if (!loaded.Load(in)) std::abort();
    Core::MemoryFile again;
    loaded.Save(again);
    if (again.GetBuffer().bytes != out.GetBuffer().bytes) std::abort();
    return 0;
}
