#pragma once
// Core::ByteBuffer: bytes for pixels and file contents, which are written over
// completely once they are sized. Unlike std::vector<std::uint8_t>, resize
// leaves the bytes it adds uninitialised (a picture's buffers are megabytes:
// zero-filling them first doubled the memory traffic).
//
// Large blocks (kRecycledMinBytes and above) are recycled: a freed block is
// kept in a small process-wide store and handed to the next buffer it fits
// (the smallest block at least the buffer's size class and at most twice
// that), so that preparing picture after picture neither maps fresh memory
// nor faults it in again. The store is bounded (kRecycledMaxHeldBytes), is
// safe to use from any thread, and gives its oldest blocks back to the
// system first. New blocks come in size classes a quarter of a power of two
// apart, so a new block is at most a quarter larger than asked for.
//
// Under AddressSanitizer the bytes past the size and the blocks in the store
// are poisoned: reading them is reported as with a block of the exact size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {

class ByteBuffer {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    ByteBuffer() = default;
    // `size` uninitialised bytes.
    explicit ByteBuffer(std::size_t size) { resize(size); }
    // A copy of the bytes from `first` to `last`.
    ByteBuffer(const std::uint8_t* first, const std::uint8_t* last) { assign(first, last); }
    ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.begin(), other.end()) {}
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer() { Free(); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

    // Keeps the first min(size(), size) bytes; those added are uninitialised.
    // A buffer that grows past its capacity moves to a new block.
    void resize(std::size_t size);
    // `size` bytes of `value`.
    void assign(std::size_t size, std::uint8_t value);
    void assign(const std::uint8_t* first, const std::uint8_t* last);
    // Empties the buffer and gives its block back.
    void clear() { Free(); }

    friend bool operator==(const ByteBuffer& a, const ByteBuffer& b);
    friend bool operator==(const ByteBuffer& a, const std::vector<std::uint8_t>& b);

private:
    void Free();
    void SetSize(std::size_t size);

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Blocks of this size and above are recycled; smaller ones come from and go
// back to the heap at once.
inline constexpr std::size_t kRecycledMinBytes = 64u << 10;
// The most the store keeps. A 1024 x 1024 picture with its levels takes its
// decoded image, two level buffers and the halving scratch (about 10 MB);
// this holds the buffers of several such pictures in flight on the loader's
// workers, and costs nothing where no pictures are loaded.
inline constexpr std::size_t kRecycledMaxHeldBytes = 64u << 20;
// At most this many blocks are kept (the store is searched from end to end).
inline constexpr std::size_t kRecycledMaxBlocks = 64;

// The size class of a buffer of `size` bytes, the size of a new block for
// it: `size` itself below kRecycledMinBytes, else `size` rounded up to a
// quarter of the power of two below it.
std::size_t RecycledBlockSize(std::size_t size);
// What the store holds now: the number of blocks and their bytes.
std::size_t GetRecycledBlockCount();
std::size_t GetRecycledBytes();
// Gives every block the store holds back to the system.
void ReleaseRecycledBlocks();

}  // namespace Core
