/*
 * Implements the memory-backed stream. Writes append to the byte vector, reads copy forward from
 * readPosition, and GetRemaining reports what is left, which is the bound that ReadCount checks
 * counts against.
 */
#include "Core_MemoryFile.h"

#include <cstring>
#include <limits>
#include <utility>

namespace Core {

MemoryFile::MemoryFile() = default;

MemoryFile::MemoryFile(const void* data, std::uint32_t length) {
    if (data && length > 0) {
        const auto* begin = static_cast<const unsigned char*>(data);
        buffer_.bytes.assign(begin, begin + length);
    }
}

MemoryFile::MemoryFile(std::vector<unsigned char> bytes) {
    // A larger vector would make the u32 GetSize wrap, so the file fails instead and keeps its
    // empty buffer.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        SetFailed();
        return;
    }
    buffer_.bytes = std::move(bytes);
}

void MemoryFile::Write(const void* data, std::uint32_t length) {
    if (length == 0) return;
    // Written as a subtraction so the check itself cannot overflow: with size 0xFFFFFFF0, a length
    // of 0x20 exceeds 0x0F and fails.
    if (!data || length > std::numeric_limits<std::uint32_t>::max() - buffer_.GetSize()) {
        SetFailed();
        return;
    }
    const auto* begin = static_cast<const unsigned char*>(data);
    buffer_.bytes.insert(buffer_.bytes.end(), begin, begin + length);
}

void MemoryFile::Read(void* destination, std::uint32_t length) {
    if (length == 0) return;
    if (!destination) {
        SetFailed();
        return;
    }
    // Checking HasFailed keeps failure sticky: once failed, every later read zero-fills even when
    // bytes remain.
    if (HasFailed() || length > buffer_.GetRemaining()) {
        std::memset(destination, 0, length);
        SetFailed();
        return;
    }
    std::memcpy(destination, buffer_.GetData() + buffer_.readPosition, length);
    buffer_.readPosition += length;
}

std::uint64_t MemoryFile::GetRemaining() const { return buffer_.GetRemaining(); }

}  // namespace Core
