#include "Core_ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define CORE_BYTEBUFFER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORE_BYTEBUFFER_ASAN 1
#endif
#endif

#if defined(CORE_BYTEBUFFER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// g++'s runtime has the allocator hooks but ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif
#endif

namespace Core {

namespace {

void Poison(const std::uint8_t* at, std::size_t bytes) {
#if defined(CORE_BYTEBUFFER_ASAN)
    if (bytes) __asan_poison_memory_region(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

#if defined(CORE_BYTEBUFFER_ASAN)
// The checked allocator maps every large block afresh and gives it back when
// it is freed, so each picture's buffers (and the GL driver's texture
// storage, which it zeroes) fault in page by page: most of a level build's
// time in a checked build. Blocks of 2 MB and more are asked for huge pages
// before they are first touched, where the system gives them on request.
void OnAllocate(const volatile void* at, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void OnFree(const volatile void*) {}

[[maybe_unused]] const int g_hugePageHooks = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);
#endif

void Unpoison(const std::uint8_t* at, std::size_t bytes) {
#if defined(CORE_BYTEBUFFER_ASAN)
    if (bytes) __asan_unpoison_memory_region(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

// A block larger than this goes straight back to the system: one would push
// out most of what the store holds.
constexpr std::size_t kRecycledMaxBlockBytes = kRecycledMaxHeldBytes / 4;

// The store of freed blocks, oldest first. Never destroyed: buffers of static
// objects may give their blocks back while the program ends.
struct Store {
    struct Block {
        std::uint8_t* data;
        std::size_t bytes;
    };
    std::mutex mutex;
    Block blocks[kRecycledMaxBlocks] = {};
    std::size_t count = 0;
    std::size_t held = 0;

    // Called with the mutex held.
    void RemoveAt(std::size_t i) {
        held -= blocks[i].bytes;
        std::move(blocks + i + 1, blocks + count, blocks + i);
        --count;
    }
};

Store& GetStore() {
    static Store* store = new Store;
    return *store;
}

// A block of `bytes` (a class size) or larger, wholly addressable; `taken`
// is its size.
std::uint8_t* TakeBlock(std::size_t bytes, std::size_t& taken) {
    taken = bytes;
    if (bytes >= kRecycledMinBytes && bytes <= kRecycledMaxBlockBytes) {
        Store& store = GetStore();
        std::uint8_t* found = nullptr;
        {
            const std::lock_guard<std::mutex> lock(store.mutex);
            // The smallest that fits, at most twice the size; of those alike
            // the newest (the likeliest to be still in the cache).
            std::size_t best = store.count;
            for (std::size_t i = store.count; i-- > 0;) {
                const std::size_t size = store.blocks[i].bytes;
                if (size >= bytes && size / 2 <= bytes && (best == store.count || size < store.blocks[best].bytes))
                    best = i;
            }
            if (best < store.count) {
                found = store.blocks[best].data;
                taken = store.blocks[best].bytes;
                store.RemoveAt(best);
            }
        }
        if (found) {
            Unpoison(found, taken);
            return found;
        }
    }
    return static_cast<std::uint8_t*>(::operator new(bytes));
}

void GiveBlock(std::uint8_t* data, std::size_t bytes) {
    if (bytes < kRecycledMinBytes || bytes > kRecycledMaxBlockBytes) {
        ::operator delete(data);
        return;
    }
    Store& store = GetStore();
    Store::Block evicted[kRecycledMaxBlocks];
    std::size_t evictedCount = 0;
    Poison(data, bytes);
    {
        const std::lock_guard<std::mutex> lock(store.mutex);
        while (store.count > 0 && (store.count == kRecycledMaxBlocks || store.held + bytes > kRecycledMaxHeldBytes)) {
            evicted[evictedCount++] = store.blocks[0];
            store.RemoveAt(0);
        }
        store.blocks[store.count++] = {data, bytes};
        store.held += bytes;
    }
    for (std::size_t i = 0; i < evictedCount; ++i) {
        Unpoison(evicted[i].data, evicted[i].bytes);
        ::operator delete(evicted[i].data);
    }
}

}  // namespace

std::size_t RecycledBlockSize(std::size_t size) {
    if (size < kRecycledMinBytes) return size;
    // Four classes between one power of two and the next.
    const std::size_t step = std::size_t{1} << (std::bit_width(size) - 3);
    return (size + step - 1) & ~(step - 1);
}

std::size_t GetRecycledBlockCount() {
    Store& store = GetStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    return store.count;
}

std::size_t GetRecycledBytes() {
    Store& store = GetStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    return store.held;
}

void ReleaseRecycledBlocks() {
    Store& store = GetStore();
    for (;;) {
        Store::Block block{};
        {
            const std::lock_guard<std::mutex> lock(store.mutex);
            if (store.count == 0) return;
            block = store.blocks[store.count - 1];
            store.RemoveAt(store.count - 1);
        }
        Unpoison(block.data, block.bytes);
        ::operator delete(block.data);
    }
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ByteBuffer::Free() {
    if (data_) {
        Unpoison(data_, capacity_);
        GiveBlock(data_, capacity_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void ByteBuffer::SetSize(std::size_t size) {
    // The bytes past the size are poisoned, as past the end of an exact block.
    if (size > size_) {
        Unpoison(data_ + size_, size - size_);
    } else {
        Poison(data_ + size, size_ - size);
    }
    size_ = size;
}

void ByteBuffer::resize(std::size_t size) {
    if (size <= capacity_) {
        SetSize(size);
        return;
    }
    std::size_t capacity = 0;
    std::uint8_t* data = TakeBlock(RecycledBlockSize(size), capacity);
    if (size_) std::memcpy(data, data_, size_);
    Free();
    data_ = data;
    capacity_ = capacity;
    size_ = size;
    Poison(data_ + size_, capacity_ - size_);
}

void ByteBuffer::assign(std::size_t size, std::uint8_t value) {
    if (size > capacity_) Free();
    resize(size);
    if (size) std::memset(data_, value, size);
}

void ByteBuffer::assign(const std::uint8_t* first, const std::uint8_t* last) {
    const auto size = static_cast<std::size_t>(last - first);
    if (size > capacity_) Free();
    resize(size);
    if (size) std::memmove(data_, first, size);
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const ByteBuffer& a, const std::vector<std::uint8_t>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace Core
