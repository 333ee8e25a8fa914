/*
 * Small-block allocator. Each size below kSizeClasses gets a pool, created on first use, that
 * carves malloc'd chunks into a free list linked through the free elements. Larger sizes go
 * straight to malloc. Free must be given the size used at Allocate so the block returns to the
 * same list. Chunks go back to the system only when the pool is destroyed. PoolAllocate and
 * PoolFree run the process-wide pool under MemoryLock, and HeapAllocate and HeapFree do the same
 * over malloc; both allocators throw BadAllocation instead of returning null.
 */
#include "Core_MemoryPool.h"

#include "Core_Startup.h"
#include "PAL_ThreadManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Core {

namespace {
// Free elements are linked through their first bytes. Elements of odd sizes
// sit at unaligned addresses, so the link is copied, never dereferenced.
void* NextOf(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}
void SetNext(void* element, void* next) { std::memcpy(element, &next, sizeof next); }
}  // namespace

void ThrowBadAllocation() { throw BadAllocation(); }

MemoryPool::MemoryPool() = default;

MemoryPool::~MemoryPool() {
    // Frees each chunk's element block, then its header, then the pool record, so elements still
    // handed out go with their chunk.
    for (SizeClassPool*& entry : table_) {
        if (!entry) continue;
        SizeClassChunk* chunk = entry->chunks;
        while (chunk) {
            SizeClassChunk* next = chunk->next;
            std::free(chunk->block);
            std::free(chunk);
            chunk = next;
        }
        std::free(entry);
        entry = nullptr;
    }
}

void* MemoryPool::Allocate(std::size_t size) {
    // The size indexes table_ directly, so only sizes below kSizeClasses have a slot.
    if (size >= kSizeClasses) return std::malloc(size);

    SizeClassPool* pool = table_[size];
    if (!pool) {
        void* memory = std::malloc(sizeof(SizeClassPool));
        if (!memory) return nullptr;
        pool = new (memory) SizeClassPool;
        // Sizes below kMinElementSize, including 0, get kMinElementSize bytes per element.
        pool->elementSize = size < kMinElementSize ? kMinElementSize : size;
        pool->elementsPerChunk = kElementsPerChunk;
        table_[size] = pool;
    }

    if (!pool->freeList) {
        auto* chunk = static_cast<SizeClassChunk*>(std::malloc(sizeof(SizeClassChunk)));
        if (!chunk) return nullptr;
        chunk->block = static_cast<unsigned char*>(std::malloc(pool->elementsPerChunk * pool->elementSize));
        if (!chunk->block) {
            std::free(chunk);
            return nullptr;
        }
        // Chain the elements in address order, the last one ending the list.
        for (std::size_t i = 0; i < pool->elementsPerChunk; ++i) {
            unsigned char* element = chunk->block + i * pool->elementSize;
            void* next = (i + 1 < pool->elementsPerChunk) ? element + pool->elementSize : nullptr;
            SetNext(element, next);
        }
        // New chunks go to the front of the list. This point is reached only with an empty free
        // list, so the fresh block becomes the entire list.
        chunk->next = pool->chunks;
        pool->chunks = chunk;
        pool->freeList = chunk->block;
    }

    // Takes the head of the free list, and its stored link becomes the new head.
    void* element = pool->freeList;
    pool->freeList = NextOf(element);
    return element;
}

void MemoryPool::Free(void* block, std::size_t size) {
    if (!block) return;
    if (size >= kSizeClasses) {
        std::free(block);
        return;
    }
    SizeClassPool* pool = table_[size];
    // A size that was never allocated has no pool, so the block is ignored.
    if (!pool) return;  // not a block of this pool
    // Pushed onto the head, so the most recently freed element is the next one handed out.
    SetNext(block, pool->freeList);
    pool->freeList = block;
}

std::size_t MemoryPool::GetChunkCount(std::size_t size) const {
    if (size >= kSizeClasses || !table_[size]) return 0;
    std::size_t count = 0;
    for (SizeClassChunk* chunk = table_[size]->chunks; chunk; chunk = chunk->next) ++count;
    return count;
}

std::size_t MemoryPool::GetElementSize(std::size_t size) const {
    if (size >= kSizeClasses) return 0;
    return table_[size] ? table_[size]->elementSize : 0;
}

std::size_t MemoryPool::GetFreeCount(std::size_t size) const {
    if (size >= kSizeClasses || !table_[size]) return 0;
    std::size_t count = 0;
    // Walks the whole free list, so the cost grows with the number of free elements.
    for (void* element = table_[size]->freeList; element; element = NextOf(element)) ++count;
    return count;
}

namespace {
// Zero-initialised before any constructor runs, so allocations during static
// initialisation find it.
MemoryPool* g_pool = nullptr;
}  // namespace

// Built with malloc and placement new and never destroyed here, so the pool persists until the
// process ends.
MemoryPool* CreateMemoryPool() {
    if (!g_pool) {
        void* memory = std::malloc(sizeof(MemoryPool));
        if (!memory) return nullptr;
        g_pool = new (memory) MemoryPool;
    }
    return g_pool;
}

MemoryPool* GetMemoryPool() { return g_pool ? g_pool : CreateMemoryPool(); }

void* PoolAllocate(std::size_t size) {
    void* block;
    {
        // The scope ends before the throw, so the mutex is released before BadAllocation is
        // raised.
        MemoryLock lock;
#ifdef ENGINE_POOL_USE_MALLOC
        // Zero is rounded up to 1 byte so that malloc(0) returning null is not taken for failure.
        block = std::malloc(size ? size : 1);
#else
        MemoryPool* pool = GetMemoryPool();
        block = pool ? pool->Allocate(size) : nullptr;
#endif
    }
    if (!block) ThrowBadAllocation();
    return block;
}

void PoolFree(void* block, std::size_t size) {
    if (!block) return;
    MemoryLock lock;
#ifdef ENGINE_POOL_USE_MALLOC
    (void)size;
    std::free(block);
#else
    GetMemoryPool()->Free(block, size);
#endif
}

void* HeapAllocate(std::size_t size) {
    void* block;
    {
        MemoryLock lock;
        block = std::malloc(size ? size : 1);
    }
    if (!block) ThrowBadAllocation();
    return block;
}

void HeapFree(void* block) {
    if (!block) return;
    MemoryLock lock;
    std::free(block);
}

// When GetMemoryMutex gives null, both constructor and destructor skip locking.
MemoryLock::MemoryLock() : mutex_(GetMemoryMutex()) {
    if (mutex_) PAL::ThreadManager::LockMutex(static_cast<PAL::Mutex*>(mutex_));
}

MemoryLock::~MemoryLock() {
    if (mutex_) PAL::ThreadManager::UnlockMutex(static_cast<PAL::Mutex*>(mutex_));
}

}  // namespace Core
