#pragma once
// Kivo::NetworkFile: the memory stream the records of shared objects are
// written into and read from; made empty to collect a record to send, or
// over a received payload to read one. Every read is bounded by the bytes
// the payload holds: an overrun fails the file, and a message whose file
// failed is dropped with nothing applied.
//
// Strings in these records are an i32 length and that many bytes, no
// terminator (WriteStringToFile / ReadStringFromFile).
//
// Object reference: u8 present (0: none, nothing follows), the class name
// as a string, the object's network creation record (GameObject::
// NetworkSave).

#include "Core_MemoryFile.h"
#include "Core_String.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class GameObject;

class NetworkFile : public Core::MemoryFile {
public:
    NetworkFile() = default;
    // Reads start at the first byte.
    NetworkFile(const void* data, std::uint32_t length) : Core::MemoryFile(data, length) {}
    explicit NetworkFile(std::vector<unsigned char> bytes) : Core::MemoryFile(std::move(bytes)) {}

    // An object reference in the layout above. The class name is never used
    // to make an object: the object is a clone of the first prototype of that
    // class registered with the current multiplayer manager, which then reads
    // its creation record. No such prototype, a present byte other than 0 or
    // 1, or a record that fails to read fails the file and answers null. A
    // new object has count 0: the caller takes it into a SmartPointer.
    Core::Object* ReadObject(ObjectCheck accept = nullptr) override;
    virtual void WriteNetworkObject(GameObject* object);
};

// Longest string a network record may carry.
constexpr std::uint32_t kMaxNetworkStringBytes = 1u << 16;

void WriteStringToFile(Core::File& file, const Core::String& text);
// A length of 0 leaves `text` as it was; a length above 0 reads that many
// bytes, and the text ends at the first zero byte among them. A negative
// length, one above the bytes left or above kMaxNetworkStringBytes fails the
// file and leaves `text` as it was.
bool ReadStringFromFile(Core::File& file, Core::String& text);

}  // namespace Kivo
