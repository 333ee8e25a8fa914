#pragma once
// Core::MemoryFile: a Core::File over a growable byte buffer. Network
// messages and save data in memory are memory files; the buffer's bytes are
// sent or stored as they are.
//
// Reads are bounded by what the buffer holds: asking for more than remains
// zero-fills the destination, reads nothing and fails the file.
//
// One object table serves both directions, so never write objects and then
// read them back through the same MemoryFile: read from a new one over the
// bytes.

#include "Core_File.h"

#include <cstdint>
#include <vector>

namespace Core {

class MemoryBuffer {
public:
    // Index of the next byte to read; only moves forward.
    std::uint32_t readPosition = 0;
    std::vector<unsigned char> bytes;

    std::uint32_t GetSize() const noexcept { return static_cast<std::uint32_t>(bytes.size()); }
    const unsigned char* GetData() const noexcept { return bytes.data(); }
    unsigned char* GetData() noexcept { return bytes.data(); }
    std::uint32_t GetRemaining() const noexcept { return GetSize() - readPosition; }
};

class MemoryFile : public File {
public:
    MemoryFile();
    // Copies the bytes; reading starts at the first.
    MemoryFile(const void* data, std::uint32_t length);
    explicit MemoryFile(std::vector<unsigned char> bytes);

    void Write(const void* data, std::uint32_t length) override;
    void Read(void* destination, std::uint32_t length) override;
    std::uint64_t GetRemaining() const override;

    MemoryBuffer& GetBuffer() noexcept { return buffer_; }
    const MemoryBuffer& GetBuffer() const noexcept { return buffer_; }
    const unsigned char* GetData() const noexcept { return buffer_.GetData(); }
    std::uint32_t GetSize() const noexcept { return buffer_.GetSize(); }

private:
    MemoryBuffer buffer_;
};

}  // namespace Core
