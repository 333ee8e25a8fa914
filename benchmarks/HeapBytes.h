// The most heap bytes a benchmark binary holds at once: a malloc front
// counts the bytes of every block held (the engine's operator new ends in
// malloc, and so do the libraries' own buffers) and keeps their high-water
// mark, for a reader's peak memory beside the size of what it gives. Unlike
// HeapCounter.h it also takes over free, so every allocation of the binary
// pays for the count: include it in exactly one source file of a binary
// whose cases measure memory, not in one that times allocations.
//
// Use: HeapBytes::Peak peak; ...; peak.Bytes() is the most held above what
// was held when `peak` was made.

#pragma once

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace HeapBytes {
inline std::atomic<long long> g_held{0};
inline std::atomic<long long> g_peak{0};

inline void* Add(void* block) {
    if (!block) return block;
    const auto size = static_cast<long long>(malloc_usable_size(block));
    const long long held = g_held.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return block;
}

inline void Remove(void* block) {
    if (block) g_held.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

// The most bytes held above those held when it was made (it restarts the
// high-water mark: one at a time).
class Peak {
public:
    Peak() : before_(g_held.load()) { g_peak = before_; }
    long long Bytes() const { return g_peak.load() - before_; }

private:
    long long before_;
};

}  // namespace HeapBytes

extern "C" {
void* malloc(std::size_t size) { return HeapBytes::Add(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return HeapBytes::Add(__libc_calloc(count, size)); }
void* realloc(void* block, std::size_t size) {
    HeapBytes::Remove(block);
    void* moved = __libc_realloc(block, size);
    if (!moved && size) {
        HeapBytes::Add(block);  // left as it was
        return nullptr;
    }
    return HeapBytes::Add(moved);
}
void* memalign(std::size_t alignment, std::size_t size) { return HeapBytes::Add(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return HeapBytes::Add(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = HeapBytes::Add(__libc_memalign(alignment, size));
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
void free(void* block) {
    HeapBytes::Remove(block);
    __libc_free(block);
}
}

