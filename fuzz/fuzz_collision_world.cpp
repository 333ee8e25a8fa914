// The collision world's binary form, as a game save carries it. A world that
// loads is stepped, searched by identifier and cloned from; it must then save
// to a form that loads again and saves to the very same bytes. A world that
// does not load must leave the engine empty.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Core_MemoryFile.h"

namespace {

std::vector<unsigned char> Save(const Collision2D::CollisionEngine& engine) {
    Core::MemoryFile file;
    engine.Save(file);
    return file.GetBuffer().bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24)) return 0;
    Collision2D::CollisionEngine engine;
    Core::MemoryFile in(data, static_cast<std::uint32_t>(size));
    if (!engine.Load(in)) {
        if (engine.GetLayerCount() != 0) std::abort();
        return 0;
    }
    const std::vector<unsigned char> first = Save(engine);
    engine.Clear();
    Core::MemoryFile again(first);
    if (!engine.Load(again)) std::abort();
    if (Save(engine) != first) std::abort();

    for (int layer = 0; layer < engine.GetLayerCount(); ++layer) {
        const Collision2D::CollisionLayer* l = engine.GetLayer(layer);
        for (std::int32_t i = 0; i < 4; ++i) {
            const std::uint32_t base = static_cast<std::uint32_t>(layer) << 24;
            for (std::uint32_t kind : {Collision2D::kDynamicBase, Collision2D::kStaticCircleBase,
                                       Collision2D::kStaticLineSegmentBase, Collision2D::kTileMapBase}) {
                const Collision2D::CollisionObjectId id = base | (kind + static_cast<std::uint32_t>(i));
                engine.GetObject(id);
                engine.ObjectInCollision(id);
                engine.GetCurrentObjectBoundingRectangle(id);
                engine.CloneObject(id, {1, 2}, nullptr);
            }
        }
        (void)l;
    }
    engine.Update(1.0f / 60.0f);
    engine.Update(1.0f / 60.0f);
    Save(engine);
    engine.Clear();
    return 0;
}
