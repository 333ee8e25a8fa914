#pragma once
// The size-class memory pool: one free list per byte size below 4096, filled
// in chunks of 256 elements from the C heap; larger blocks come straight from
// the C heap. Chunks are only ever added while the program runs.

#include <cstddef>
#include <cstdint>
#include <new>

namespace Core {

// The allocation failure of the whole engine.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

[[noreturn]] void ThrowBadAllocation();

struct SizeClassChunk {
    unsigned char* block;
    SizeClassChunk* next;
};

struct SizeClassPool {
    void* freeList = nullptr;      // each free element's first word links the next
    std::size_t elementSize = 0;   // at least the size of a pointer
    std::size_t elementsPerChunk = 0;
    SizeClassChunk* chunks = nullptr;  // newest first
};

class MemoryPool {
public:
    static constexpr std::size_t kSizeClasses = 4096;     // byte sizes 0 .. 4095
    static constexpr std::size_t kElementsPerChunk = 256;
    // A free element holds the link to the next one, so no element is smaller
    // than a pointer (4 bytes on 32-bit targets, 8 here).
    static constexpr std::size_t kMinElementSize = sizeof(void*);

    MemoryPool();
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of at least `size` bytes, or null when the C heap has none.
    void* Allocate(std::size_t size);
    // `size` must be the size the block was allocated with. Null is ignored.
    void Free(void* block, std::size_t size);

    // Introspection: how the size class of `size` bytes stands now.
    std::size_t GetChunkCount(std::size_t size) const;
    std::size_t GetElementSize(std::size_t size) const;
    std::size_t GetFreeCount(std::size_t size) const;

private:
    SizeClassPool* table_[kSizeClasses] = {};
};

// The process-wide pool, created on first use. It is deliberately never freed:
// static strings and containers with pool storage are destroyed in the same
// reverse order as exit handlers run, so freeing the chunks at exit would leave
// them reading freed memory. The OS reclaims the pool when the process ends.
MemoryPool* GetMemoryPool();
MemoryPool* CreateMemoryPool();

// Allocation through the pool under the Core memory lock; throws
// BadAllocation when nothing can be had. With ENGINE_POOL_USE_MALLOC these go
// to malloc/free instead so that heap checkers see every block.
void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size);

// Allocation from the C heap under the Core memory lock; throws BadAllocation
// on failure. The global allocation operators use these.
void* HeapAllocate(std::size_t size);
void HeapFree(void* block);

// Scope guard over the Core memory mutex. With no mutex (before the first Core
// start-up, while static initialisation runs on one thread) it does nothing. The handle it locked is the one it
// unlocks, whatever the Core state holds meanwhile.
class MemoryLock {
public:
    MemoryLock();
    ~MemoryLock();
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

private:
    void* mutex_;
};

// The standard allocator over the pool: n elements of T are one pool block of
// n * sizeof(T) bytes.
template <typename T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) ThrowBadAllocation();
        return static_cast<T*>(PoolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace Core
