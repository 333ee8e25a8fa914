// Allocation counting for a benchmark binary: a malloc front counts C-heap
// allocations (operator new ends in malloc too) while `g_counting` is set,
// and PoolChunks sums the memory pool's chunks so growth of the pool shows
// as well. Each allocation is also told apart by its caller: one inside this
// executable is the engine (its modules are linked in statically, and so is
// the global operator new every C++ allocation goes through); any other is a
// shared library, in practice the OpenGL driver. Include it in exactly one
// source file of a benchmark binary.

#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "Core_MemoryPool.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
extern char __executable_start;
extern char etext;
}

namespace HeapCounter {

inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocations{0};
inline std::atomic<long> g_engineAllocations{0};
inline std::atomic<long> g_driverAllocations{0};

// Set by CountOnlyThisThread: allocations of other threads (an audio
// engine's streaming thread, a mixer) are left out.
inline std::atomic<bool> g_oneThread{false};
inline pthread_t g_countedThread{};

inline void CountOnlyThisThread() {
    g_countedThread = pthread_self();
    g_oneThread = true;
}

__attribute__((always_inline)) inline void Count(const void* caller) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    if (g_oneThread.load(std::memory_order_relaxed) && !pthread_equal(pthread_self(), g_countedThread)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const char* at = static_cast<const char*>(caller);
    if (at >= &__executable_start && at < &etext)
        g_engineAllocations.fetch_add(1, std::memory_order_relaxed);
    else
        g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
}

inline std::size_t PoolChunks() {
    std::size_t chunks = 0;
    for (std::size_t size = 8; size < Core::MemoryPool::kSizeClasses; size += 8)
        chunks += Core::GetMemoryPool()->GetChunkCount(size);
    return chunks;
}

}  // namespace HeapCounter

extern "C" {
void* malloc(std::size_t size) {
    HeapCounter::Count(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    HeapCounter::Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    HeapCounter::Count(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
}
