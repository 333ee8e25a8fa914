#pragma once
// Core::File: the byte stream every saved format rests on, with object
// references that bring shared objects back shared. Everything is
// little-endian, without headers, alignment or padding.
//
// Readers treat their input as hostile: every read is bounded, and a short or
// corrupt stream sets a sticky failed state (HasFailed) instead of reading out
// of bounds. A read that fails leaves its target as it was.

#include "Core_SmartPointer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Core {

class Object;

class File {
public:
    File();
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Appends `length` bytes.
    virtual void Write(const void* data, std::uint32_t length) = 0;
    // Reads the next `length` bytes. When fewer remain, the file fails, the
    // destination is zero-filled and nothing more is read.
    virtual void Read(void* destination, std::uint32_t length) = 0;

    // An object reference: a presence byte (0 null, 1 present), the class
    // name as a string, a 32-bit identifier, and the object's fields (its
    // Save) the first time this file meets it. Identifiers count from 1 in
    // the order objects are first written.
    //
    // The table holds a counted reference to every written object whose
    // count was above 0, until Close or destruction: a written object can then
    // never be destroyed and its address reused for another object, which
    // would be written as a back-reference to the first. Objects with count 0
    // are not counted by anyone and are left alone.
    virtual void WriteObject(Object* object);

    // Decides whether an object read from the stream is acceptable where it
    // is read (normally a dynamic_cast to the expected class).
    using ObjectCheck = bool (*)(const Object*);

    // Reads an object reference. Null for a null reference and on failure;
    // otherwise a new object (count 0: the caller takes it into a
    // SmartPointer) or the object already read under the same identifier.
    // Fails the file, returning null, on: a presence byte other than 0 or 1;
    // an unregistered class name (the fields that follow cannot be skipped);
    // a back-reference whose class name differs from the known object's;
    // an object that `accept` refuses (a new one is deleted before its Load
    // runs); nesting deeper than GetMaxObjectDepth; a short stream. Once the
    // file has failed nothing more is read. An object whose Load failed part
    // way is still returned, so that its owner releases it; callers check
    // HasFailed once the whole record is read and discard it when set.
    //
    // Every object read here is held by the table through a counted
    // reference until Close or destruction (ClearObjectTable): a Load that
    // lets go of what it read, or a crafted back-reference to an object
    // dropped part way, can then never reach freed memory. The count of an
    // object handed out therefore includes the file's reference while the
    // file lives: take it into a SmartPointer (never delete it) before the
    // file is closed or destroyed, and objects nobody took are freed then.
    virtual Object* ReadObject(ObjectCheck accept = nullptr);

    // ReadObject for an expected class: anything that is not a T fails the
    // file and yields null.
    template <typename T>
    T* ReadObjectAs() {
        return static_cast<T*>(ReadObject(&IsA<T>));
    }
    template <typename T>
    static bool IsA(const Object* object) {
        return dynamic_cast<const T*>(object) != nullptr;
    }

    // Sticky: once failed, a file stays failed.
    virtual bool HasFailed() const { return failed_; }
    void SetFailed() { failed_ = true; }

    // Bytes that a bounded read may still take; files that cannot tell return
    // the largest value.
    virtual std::uint64_t GetRemaining() const;

    // The last identifier handed out (0 for a new or closed file).
    std::uint32_t GetLastId() const { return lastId_; }
    // Deepest nesting of object references a read accepts (a crafted stream
    // must not exhaust the stack).
    static constexpr unsigned kDefaultMaxObjectDepth = 1000;
    unsigned GetMaxObjectDepth() const { return maxObjectDepth_; }
    void SetMaxObjectDepth(unsigned depth) { maxObjectDepth_ = depth; }

protected:
    // Empties the object table (releasing the references it counts) and sets
    // the last identifier back to 0.
    void ClearObjectTable();
    // The object of an identifier, or null.
    Object* FindObject(std::uint32_t id) const;
    // The identifier of an object, or 0.
    std::uint32_t FindIdentifier(const Object* object) const;
    // Enters {id, object}; `counted` takes a reference released by
    // ClearObjectTable.
    void AddObject(std::uint32_t id, Object* object, bool counted);
    // Creates `className` (null and no object when unknown) and deletes it
    // again when `accept` refuses it.
    static Object* CreateAccepted(const char* className, ObjectCheck accept);

    bool failed_ = false;

private:
    struct ObjectEntry {
        std::uint32_t id;
        Object* object;
        bool counted;
    };
    std::vector<ObjectEntry> objects_;  // in the order first met
    std::unordered_map<const Object*, std::size_t> byAddress_;
    std::unordered_map<std::uint32_t, std::size_t> byId_;
    std::uint32_t lastId_ = 0;
    unsigned depth_ = 0;
    unsigned maxObjectDepth_ = kDefaultMaxObjectDepth;
};

// Typed object read as a free function: Core::ReadObjectAs<Engine::Node>(file).
template <typename T>
T* ReadObjectAs(File& file) {
    return file.template ReadObjectAs<T>();
}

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

// Strings: a u32 byte length, then the bytes, no terminator. C strings write
// the same form (Core::String reads it back).
File& WriteString(File& file, const char* text, std::size_t length);
File& operator<<(File& f, const char* text);
inline File& operator<<(File& f, char* text) { return f << static_cast<const char*>(text); }
// Object references as stream operators: a pointer to any Core::Object
// (subclasses included) writes an object reference through WriteObject.
File& operator<<(File& f, Object* object);
template <typename T>
    requires std::is_base_of_v<Object, std::remove_cv_t<T>>
File& operator<<(File& f, T* object) {
    return f << static_cast<Object*>(const_cast<std::remove_cv_t<T>*>(object));
}
template <typename T>
File& operator<<(File& f, const SmartPointer<T>& object) {
    return f << object.Get();
}
// Other pointers would silently become bools.
template <typename T>
    requires(!std::is_base_of_v<Object, std::remove_cv_t<T>>)
File& operator<<(File& f, T* pointer) = delete;

// Reads an object reference into a plain pointer without taking a reference
// (the file holds the object until it is closed: see ReadObject). On a failed
// read the target keeps its value; a null reference sets it to null.
File& operator>>(File& f, Object*& object);
// The same for a pointer to a subclass: anything that is not a T fails the
// file.
template <typename T>
    requires(std::is_base_of_v<Object, T> && !std::is_same_v<T, Object>)
File& operator>>(File& f, T*& object) {
    T* read = f.template ReadObjectAs<T>();
    if (!f.HasFailed()) object = read;
    return f;
}
// Reads an object reference into a counted reference: it holds the object
// read (null for a null reference) and releases the one it held before. A
// failed read leaves it as it was.
template <typename T>
File& operator>>(File& f, SmartPointer<T>& object) {
    using Plain = std::remove_cv_t<T>;
    Plain* read;
    if constexpr (std::is_same_v<Plain, Object>)
        read = f.ReadObject();
    else
        read = f.template ReadObjectAs<Plain>();
    if (!f.HasFailed()) object = read;
    return f;
}

// A container count: a u32 that fails the file (and leaves `count` as it was)
// when count elements of at least `minimumElementBytes` each cannot fit in
// what remains, so a corrupt count never drives a huge allocation or loop.
bool ReadCount(File& file, std::uint32_t& count, std::uint32_t minimumElementBytes = 1);

}  // namespace Core
