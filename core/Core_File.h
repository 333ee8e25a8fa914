#pragma once
// Core::File: the byte stream every saved format rests on, with object
// references that bring shared objects back shared. Everything is
// little-endian, without headers, alignment or padding.
//
// Readers treat their input as hostile: every read is bounded, and a short or
// corrupt stream sets a sticky failed state (HasFailed) instead of reading out
// of bounds. A read that fails leaves its target as it was.

#include <cstdint>
#include <cstring>

namespace Core {

class Object;

class File {
public:
    virtual ~File();

    // Appends `length` bytes.
    virtual void Write(const void* data, std::uint32_t length) = 0;
    // Reads the next `length` bytes. When fewer remain, the file fails, the
    // destination is zero-filled and nothing more is read.
    virtual void Read(void* destination, std::uint32_t length) = 0;

    // An object reference: a presence byte, the class name, a 32-bit
    // identifier, and the object's fields the first time it is written.
    virtual void WriteObject(Object* object);
    virtual Object* ReadObject();

    // Sticky: once failed, a file stays failed.
    virtual bool HasFailed() const { return failed_; }
    void SetFailed() { failed_ = true; }

    // Bytes that a bounded read may still take; files that cannot tell return
    // the largest value.
    virtual std::uint64_t GetRemaining() const;

protected:
    bool failed_ = false;
};

// Primitive stream forms. Floats are copied bit for bit (never through a
// double), so NaN payloads survive; bools are one byte 0 or 1.
template <typename T>
inline File& WriteValue(File& file, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    file.Write(bytes, sizeof(T));
    return file;
}

template <typename T>
inline File& ReadValue(File& file, T& value) {
    unsigned char bytes[sizeof(T)];
    file.Read(bytes, sizeof(T));
    if (!file.HasFailed()) std::memcpy(&value, bytes, sizeof(T));
    return file;
}

inline File& operator<<(File& f, std::int8_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::uint8_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::int16_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::uint16_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::int32_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::uint32_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::int64_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, std::uint64_t v) { return WriteValue(f, v); }
inline File& operator<<(File& f, float v) { return WriteValue(f, v); }
inline File& operator<<(File& f, double v) { return WriteValue(f, v); }
inline File& operator<<(File& f, bool v) { return WriteValue<std::uint8_t>(f, v ? 1 : 0); }

inline File& operator>>(File& f, std::int8_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::uint8_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::int16_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::uint16_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::int32_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::uint32_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::int64_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, std::uint64_t& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, float& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, double& v) { return ReadValue(f, v); }
inline File& operator>>(File& f, bool& v) {
    std::uint8_t byte = 0;
    ReadValue(f, byte);
    if (!f.HasFailed()) v = byte != 0;
    return f;
}

}  // namespace Core
