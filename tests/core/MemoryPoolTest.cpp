#include "Core_Base.h"
#include "Core_MemoryPool.h"
#include "Core_Startup.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

TEST(MemoryPool, SizeClassBoundaries) {
    Core::MemoryPool pool;
    struct Case {
        std::size_t size;
        std::size_t elementSize;  // 0: served by the C heap, no size class
    };
    constexpr std::size_t kMin = sizeof(void*);
    const Case cases[] = {{0, kMin},  {1, kMin},       {2, kMin}, {3, kMin},     {kMin - 1, kMin},
                          {kMin + 1, kMin + 1}, {4095, 4095}, {4096, 0}, {100000, 0}};
    for (const Case& c : cases) {
        void* block = pool.Allocate(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(pool.GetElementSize(c.size), c.elementSize) << c.size;
        EXPECT_EQ(pool.GetChunkCount(c.size), c.elementSize ? 1u : 0u) << c.size;
        pool.Free(block, c.size);
    }
    // Sizes 1, 2 and 3 are separate classes even though their elements match.
    void* one = pool.Allocate(1);
    EXPECT_EQ(pool.GetFreeCount(1), 255u);
    EXPECT_EQ(pool.GetFreeCount(2), 256u);
    pool.Free(one, 1);
}

TEST(MemoryPool, ChunkGrowthAndLastFreedFirstReuse) {
    Core::MemoryPool pool;
    const std::size_t size = 24;
    std::vector<void*> blocks;
    for (int i = 0; i < 256; ++i) blocks.push_back(pool.Allocate(size));
    EXPECT_EQ(pool.GetChunkCount(size), 1u);
    // Elements of a fresh chunk come out in address order.
    EXPECT_EQ(static_cast<char*>(blocks[1]) - static_cast<char*>(blocks[0]), 24);

    blocks.push_back(pool.Allocate(size));  // the 257th live block
    EXPECT_EQ(pool.GetChunkCount(size), 2u);

    for (void* block : blocks) pool.Free(block, size);
    EXPECT_EQ(pool.GetFreeCount(size), 512u);

    // Last freed comes back first, and no chunk is added.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) EXPECT_EQ(pool.Allocate(size), *it);
    EXPECT_EQ(pool.GetChunkCount(size), 2u);
}

TEST(MemoryPool, NullReleasesAreIgnored) {
    Core::MemoryPool pool;
    pool.Free(nullptr, 16);
    Core::PoolFree(nullptr, 16);
    Core::Base::operator delete(nullptr, sizeof(Core::Base));
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    EXPECT_EQ(pool.GetChunkCount(16), 0u);
}

TEST(MemoryPool, ExhaustionThrowsBadAllocation) {
    const std::size_t absurd = std::numeric_limits<std::size_t>::max() / 2;
    try {
        void* block = ::operator new(absurd);
        ::operator delete(block);
        FAIL() << "no exception";
    } catch (const std::bad_alloc& error) {
        EXPECT_STREQ(error.what(), "bad allocation");
    }
    try {
        Core::PoolAllocate(absurd);
        FAIL() << "no exception";
    } catch (const Core::BadAllocation& error) {
        EXPECT_STREQ(error.what(), "bad allocation");
    }
    EXPECT_EQ(::operator new(absurd, std::nothrow), nullptr);
}

struct PoolProbe : Core::Base {
    std::uint64_t payload[5];
};

TEST(MemoryPool, BaseObjectsComeFromThePoolAndTrackedNewWorks) {
    Core::StartupRecord record;
    Core::Startup(record);
    auto* probe = ENGINE_NEW PoolProbe;
    probe->payload[0] = 7;
    auto* plain = ENGINE_NEW int(3);
    auto* array = ENGINE_NEW char[10];
#ifndef ENGINE_POOL_USE_MALLOC
    EXPECT_GE(Core::GetMemoryPool()->GetChunkCount(sizeof(PoolProbe)), 1u);
#endif
    delete[] array;
    delete plain;
    delete probe;
    Core::Shutdown(record);
}

TEST(MemoryPool, ConcurrentAllocationKeepsFreeListsConsistent) {
    Core::StartupRecord record;
    Core::Startup(record);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kLive = 300;  // more than one chunk per thread
    constexpr std::size_t kBlock = 40;
    // Core::Base objects go to malloc in the sanitizer build, so the same
    // traffic also runs through a pool of its own under the Core memory lock:
    // the free lists are then exercised by several threads in every build.
    Core::MemoryPool shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &shared] {
            const auto mark = static_cast<std::uint64_t>(t);
            std::vector<PoolProbe*> live;
            std::vector<std::uint64_t*> blocks;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kLive; ++i) {
                    auto* probe = new PoolProbe;
                    probe->payload[0] = mark;
                    live.push_back(probe);
                    std::uint64_t* block;
                    {
                        // Nothing may allocate while the lock is held.
                        Core::MemoryLock lock;
                        block = static_cast<std::uint64_t*>(shared.Allocate(kBlock));
                    }
                    ASSERT_NE(block, nullptr);
                    block[kBlock / sizeof(std::uint64_t) - 1] = mark;
                    blocks.push_back(block);
                }
                for (PoolProbe* probe : live) {
                    ASSERT_EQ(probe->payload[0], mark);
                    delete probe;
                }
                for (std::uint64_t* block : blocks) {
                    // No other thread was handed the same element meanwhile.
                    ASSERT_EQ(block[kBlock / sizeof(std::uint64_t) - 1], mark);
                    Core::MemoryLock lock;
                    shared.Free(block, kBlock);
                }
                live.clear();
                blocks.clear();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_GE(shared.GetChunkCount(kBlock), 2u);
    EXPECT_EQ(shared.GetFreeCount(kBlock), shared.GetChunkCount(kBlock) * Core::MemoryPool::kElementsPerChunk);
#ifndef ENGINE_POOL_USE_MALLOC
    Core::MemoryPool* pool = Core::GetMemoryPool();
    EXPECT_EQ(pool->GetFreeCount(sizeof(PoolProbe)),
              pool->GetChunkCount(sizeof(PoolProbe)) * Core::MemoryPool::kElementsPerChunk);
#endif
    Core::Shutdown(record);
}

// A thread still allocating when the core shuts down (as the GL driver's and
// SDL's threads do) must keep allocating under the memory lock, alongside the
// main thread; ThreadSanitizer reports any unlocked access to the pool.
TEST(MemoryPool, ShutDownWhileAThreadStillAllocates) {
    Core::StartupRecord record;
    Core::Startup(record);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        std::vector<PoolProbe*> live;
        while (!stop.load()) {
            for (int i = 0; i < 64; ++i) live.push_back(new PoolProbe);
            for (PoolProbe* probe : live) delete probe;
            live.clear();
            delete new int(1);
            ++rounds;
        }
    });
    while (rounds.load() < 50) std::this_thread::yield();
    Core::Shutdown(record);
    const int atShutdown = rounds.load();
    for (int i = 0; i < 20000; ++i) {
        delete new PoolProbe;
        delete[] new char[24];
    }
    while (rounds.load() < atShutdown + 50) std::this_thread::yield();
    stop = true;
    worker.join();
}

TEST(MemoryPool, PoolAllocatorServesStandardContainers) {
    std::vector<int, Core::PoolAllocator<int>> values;
    for (int i = 0; i < 1000; ++i) values.push_back(i);
    long sum = 0;
    for (int v : values) sum += v;
    EXPECT_EQ(sum, 499500);
}

}  // namespace
