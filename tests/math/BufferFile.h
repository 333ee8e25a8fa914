/*
 * Keeps written bytes in a vector and reads them back through a cursor, so a test can serialise
 * into it and inspect Bytes(), or seed it with expected bytes and deserialise. Write appends at
 * the end and leaves the read position where it is, so writes and reads can interleave.
 */
#pragma once
// A Core::File over a byte vector, for checking stream forms byte by byte.

#include "Core_File.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace MathTest {

class BufferFile : public Core::File {
public:
    BufferFile() = default;
    explicit BufferFile(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    void Write(const void* data, std::uint32_t length) override {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    }

    void Read(void* destination, std::uint32_t length) override {
        // Comparing length with the bytes left, rather than adding length to position_, cannot
        // overflow. A short read, or any read once failed_ is set, zeroes the destination and
        // calls SetFailed instead of copying.
        if (failed_ || length > bytes_.size() - position_) {
            std::memset(destination, 0, length);
            SetFailed();
            return;
        }
        std::memcpy(destination, bytes_.data() + position_, length);
        position_ += length;
    }

    std::uint64_t GetRemaining() const override { return bytes_.size() - position_; }

    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    std::size_t position_ = 0;
};

// Little-endian bytes of a float, bit for bit.
inline std::vector<unsigned char> FloatBytes(std::initializer_list<float> values) {
    std::vector<unsigned char> out;
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // Shifting the integer, rather than copying the float's bytes in memory order, puts the
        // low byte first on any host.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return out;
}

}  // namespace MathTest
