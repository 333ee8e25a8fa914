// The collision engine's per-step work: every dynamic object of a layer is
// prepared (frame and flip chosen, motion measured, rectangles and shapes
// placed at both poses) and committed, with its results reset. After warm-up
// a step must allocate nothing: C-heap allocations are counted through a
// malloc front, and the pool's chunk counts are compared before and after.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Core_MemoryPool.h"

extern "C" {
// These are the C library's own allocators, declared so the counting fronts below can forward to
// them.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {
// This is true only around the timed step, so allocations made by the benchmark harness between
// iterations are not counted.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
// Relaxed atomics are enough here because only the final total is read, and no other memory
// depends on the order of the increments.
inline void Count() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
// It replaces malloc for the whole program. Free is not wrapped, so only acquisitions are counted.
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

// It builds three animations of four frames each. Frame f has 4 + f segments (4 to 7), two circles
// and two hot spots, so the frames differ in how many shapes they hold.
CollisionActor* MakeActor() {
    auto* actor = new CollisionActor();
    for (int a = 0; a < 3; ++a) {
        auto* animation = new CollisionAnimation();
        for (int f = 0; f < 4; ++f) {
            auto* frame = new CollisionFrame();
            frame->SetBoundingRectangle(KivRect(32, -16, 16, -32), true);
            for (int s = 0; s < 4 + f; ++s)
                frame->AddLineSegment({-16.0f + s, -32}, {16.0f, -32.0f + s}, s, true);
            frame->AddCircle({0, 10}, 8, 1, true);
            frame->AddCircle({0, -10}, 8, 2, true);
            frame->AddHotSpot({0, -32}, true);
            frame->AddHotSpot({16, 0}, true);
            animation->AddCollisionFrame(frame);
        }
        actor->AddCollisionAnimation(animation);
    }
    return actor;
}

// It sums the chunks of size classes 8, 16, ... below kSizeClasses. If the timed steps needed new
// pool memory, the sum taken afterwards exceeds the one taken before.
std::size_t PoolChunks() {
    std::size_t chunks = 0;
    for (std::size_t size = 8; size < Core::MemoryPool::kSizeClasses; size += 8)
        chunks += Core::GetMemoryPool()->GetChunkCount(size);
    return chunks;
}

void BM_CollisionStepPrepare(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    CollisionActor* actor = MakeActor();
    CollisionEngine engine;
    engine.AddLayer();
    // The grid spans 4000 x 2000 units in 100-unit cells, so it has 40 x 20 cells.
    engine.SetLayerGrid(0, {0, 0}, 4000, 2000, 100);
    std::vector<CollisionObjectId> ids;
    for (int i = 0; i < objects; ++i) {
        auto* o = new DynamicObject();
        o->SetCollisionActor(actor, 0, 0);
        o->SetCollisionType(1);
        // Objects sit on a 40-unit lattice, 100 to a row. For example, object 250 starts at (2000,
        // 80).
        ids.push_back(engine.AddObject(o, 0, {40.0f * (i % 100), 40.0f * (i / 100)}));
    }
    int frame = 0;
    auto step = [&] {
        ++frame;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* o = static_cast<DynamicObject*>(engine.GetObject(ids[i]));
            // For object 0 at frame 17, the arguments are animation (0 + 1) % 3 = 1, frame 17 / 5
            // % 4 = 3, then 17 % 2 = 1 and (17 / 3) % 2 = 1.
            o->SetCurrentCollisionFrame(static_cast<int>(i + frame / 10) % 3, frame / 5 % 4, frame % 2, (frame / 3) % 2);
            o->SetPosition({40.0f * (i % 100) + 5 * std::sin(frame * 0.1f), 40.0f * (i / 100) + 3.0f * (frame % 7)});
            o->SetOrientation(static_cast<float>(frame % 360));
        }
        engine.Update(1.0f / 60.0f);
    };
    for (int i = 0; i < 200; ++i) step();  // warm-up: every frame and variant met

    // The count is taken after warm-up, so only growth during the timed steps shows.
    const std::size_t chunksBefore = PoolChunks();
    g_allocations = 0;
    long steps = 0;
    for (auto _ : state) {
        g_counting = true;
        step();
        g_counting = false;
        ++steps;
    }
    // A step that allocates nothing reports 0 here.
    state.counters["heap_allocs_per_step"] = static_cast<double>(g_allocations.load()) / static_cast<double>(steps);
    state.counters["pool_chunks_added"] = static_cast<double>(PoolChunks() - chunksBefore);
    state.SetItemsProcessed(steps * objects);
    // The objects were given this actor, so the actor is freed only after the engine has dropped
    // them.
    engine.Clear();
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_CollisionStepPrepare)->Arg(100)->Arg(1000);

}  // namespace
