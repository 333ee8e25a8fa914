// Contact tests of moving objects against a level-sized tile map, in both
// tile-map modes. Each step prepares every object (which resets its results),
// tests it against the map and commits its pose. After warm-up a step must
// allocate nothing: C-heap allocations are counted through a malloc front,
// and the pool's chunk counts are compared before and after.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_TileMap.h"
#include "Core_MemoryPool.h"

extern "C" {
// These are the C library's allocators, which the counting fronts below forward to.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {
// Counting is on only while a timed step runs.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
inline void Count() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
// It counts each call while counting is on, then hands the request to the C library. Frees are not
// counted.
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    Count();
    return __libc_realloc(block, size);
}
}

namespace {

using namespace Collision2D;

// The map has 200 x 60 cells of 32 units, so it is 6400 x 1920 units.
constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kCell = 32;

// A floor, a ceiling, walls, and every seventh cell of every fifth row solid.
std::string MapText() {
    std::vector<std::pair<int, int>> solid;
    for (int c = 0; c < kColumns; ++c) {
        solid.push_back({c, 0});
        // Row 0 and row 59 are solid across every column.
        solid.push_back({c, kRows - 1});
        for (int r = 5; r < kRows - 1; r += 5)
            if ((c + r) % 7 == 0) solid.push_back({c, r});
    }
    for (int r = 1; r < kRows - 1; ++r) {
        solid.push_back({0, r});
        solid.push_back({kColumns - 1, r});
    }
    // The SolidCells count comes from the vector's size, so it matches the number of cell lines
    // that follow.
    std::string text = "C: " + std::to_string(kColumns) + "\nR: " + std::to_string(kRows) + "\nDim: " +
                       std::to_string(kCell) +
                       "\nNumOfTiles: 1\n\nT\nFcnt:2\nDurations: 0.2 0.2\nImagesIndex: 1 2\nIDs:5 6\n\nSolidCells: " +
                       std::to_string(solid.size()) + "\n";
    // Each cell is written as (column,row,0), one per line.
    for (const auto& [c, r] : solid) text += "(" + std::to_string(c) + "," + std::to_string(r) + ",0)\n";
    return text;
}

CollisionActor* MakeActor() {
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    frame->SetBoundingRectangle(KivRect(40, -20, 20, -40), true);
    // The frame has a bounding rectangle and three hot spots but no segments or circles.
    frame->AddHotSpot({0, -40}, true);
    frame->AddHotSpot({20, 0}, true);
    frame->AddHotSpot({-20, 0}, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    return actor;
}

std::size_t PoolChunks() {
    std::size_t chunks = 0;
    for (std::size_t size = 8; size < Core::MemoryPool::kSizeClasses; size += 8)
        chunks += Core::GetMemoryPool()->GetChunkCount(size);
    return chunks;
}

void BM_TileMapContacts(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string text = MapText();
    TileMap map;
    // If the text is rejected, the run is flagged and stops before anything is built.
    if (!map.ParseInformation(text.data(), text.size())) {
        state.SkipWithError("map rejected");
        return;
    }
    // The movers circle about (-1000 + 3200, 200 + 960), half the map's size past this position.
    map.SetPosition({-1000.0f, 200.0f});
    CollisionActor* actor = MakeActor();
    std::vector<std::unique_ptr<DynamicObject>> movers;
    for (int i = 0; i < objects; ++i) {
        auto o = std::make_unique<DynamicObject>();
        o->SetCollisionActor(actor, 0, 0);
        // Even-numbered movers use bounding-rectangle checking and odd ones do not, so both
        // tile-map modes are measured.
        o->SetBoundingRectangleCheckingTileMap(i % 2 == 0);
        movers.push_back(std::move(o));
    }
    int frame = 0;
    long contacts = 0;
    auto step = [&] {
        ++frame;
        map.UpdateTiles(1.0f / 60.0f);
        for (std::size_t i = 0; i < movers.size(); ++i) {
            DynamicObject& o = *movers[i];
            // Adding i gives each mover its own phase. For example, mover 2 at frame 50 has t = 3,
            // so x = 2200 + 3000 sin 0.3, about 3086.6.
            const float t = 0.02f * static_cast<float>(frame) + static_cast<float>(i);
            // The movers sweep x over 2200 ± 3000 and y over 1160 ± 900.
            o.SetPosition({-1000.0f + 3200.0f + 3000.0f * std::sin(0.1f * t),
                           200.0f + 960.0f + 900.0f * std::sin(0.13f * t + 1.0f)});
            o.SetOrientation(static_cast<float>((frame + static_cast<int>(i)) % 360));
            // The order per object is to prepare, test against the map, then commit the pose.
            o.PrepareStep();
            contacts += map.TestDynamicObject(o, 0, 1) ? 1 : 0;
            o.CommitPose();
        }
    };
    for (int i = 0; i < 600; ++i) step();  // warm-up: the entry lists reach their size

    // This is taken after warm-up, so only chunks added by the timed steps show.
    const std::size_t chunksBefore = PoolChunks();
    g_allocations = 0;
    // The warm-up contacts are dropped so that contacts_per_step covers only timed steps.
    contacts = 0;
    long steps = 0;
    for (auto _ : state) {
        g_counting = true;
        step();
        g_counting = false;
        ++steps;
    }
    state.counters["heap_allocs_per_step"] = static_cast<double>(g_allocations.load()) / static_cast<double>(steps);
    state.counters["pool_chunks_added"] = static_cast<double>(PoolChunks() - chunksBefore);
    state.counters["contacts_per_step"] = static_cast<double>(contacts) / static_cast<double>(steps);
    state.SetItemsProcessed(steps * objects);
    // The movers are freed first because they point to the actor.
    movers.clear();
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_TileMapContacts)->Arg(60)->Arg(600);

}  // namespace
