// Small-block allocate/free through the Core memory pool against glibc
// malloc/free, single-threaded and with 4 threads, with the Core memory mutex
// in place as it is while the game runs.

#include "Core_MemoryPool.h"
#include "Core_Startup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kBatch = 64;

struct CoreRunning {
    CoreRunning() { Core::Startup(record); }
    ~CoreRunning() { Core::Shutdown(record); }
    Core::StartupRecord record;
};

void BM_PoolAllocateFree(benchmark::State& state) {
    static CoreRunning core;
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = Core::PoolAllocate(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) Core::PoolFree(block, size);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The pool's list pop and push alone, without the Core memory mutex.
void BM_PoolUnlocked(benchmark::State& state) {
    static Core::MemoryPool pool;
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = pool.Allocate(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) pool.Free(block, size);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocFree(benchmark::State& state) {
    static CoreRunning core;
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The engine's global operators: the C heap under the same Core memory mutex,
// which is what every allocation outside the pool pays while the game runs.
void BM_GlobalNewDelete(benchmark::State& state) {
    static CoreRunning core;
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state) {
        for (void*& block : blocks) block = ::operator new(size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) ::operator delete(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_GlobalNewDelete)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_GlobalNewDelete)->Arg(16)->Arg(64)->Threads(4);
BENCHMARK(BM_PoolAllocateFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_PoolUnlocked)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_PoolAllocateFree)->Arg(16)->Arg(64)->Threads(4);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Threads(4);
