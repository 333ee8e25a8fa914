#include "Core_Base.h"

#include "Core_MemoryPool.h"

#include <new>

namespace Core {

void* Base::operator new(std::size_t size) { return PoolAllocate(size); }

void* Base::operator new(std::size_t size, const char*, int) { return PoolAllocate(size); }

void Base::operator delete(void* block, std::size_t size) noexcept { PoolFree(block, size); }

void Base::operator delete(void*, const char*, int) noexcept {
    // Take and drop the lock as every release does; the block is not returned.
    MemoryLock lock;
}

}  // namespace Core

// The global allocation operators: every allocation outside Core::Base comes
// from the C heap under the Core memory lock and fails with "bad allocation".

void* operator new(std::size_t size) { return Core::HeapAllocate(size); }
void* operator new[](std::size_t size) { return Core::HeapAllocate(size); }
void* operator new(std::size_t size, const char*, int) { return Core::HeapAllocate(size); }
void* operator new[](std::size_t size, const char*, int) { return Core::HeapAllocate(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Core::HeapAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Core::HeapAllocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { Core::HeapFree(block); }
void operator delete[](void* block) noexcept { Core::HeapFree(block); }
void operator delete(void* block, std::size_t) noexcept { Core::HeapFree(block); }
void operator delete[](void* block, std::size_t) noexcept { Core::HeapFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Core::HeapFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Core::HeapFree(block); }
void operator delete(void* block, const char*, int) noexcept { Core::HeapFree(block); }
void operator delete[](void* block, const char*, int) noexcept { Core::HeapFree(block); }
