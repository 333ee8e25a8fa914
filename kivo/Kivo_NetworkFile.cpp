/*
 * Writes and reads the length-prefixed strings and the object references of network records. A
 * written reference runs the object's NetworkSave with this stream as its network file. A read
 * reference is a clone of a registered prototype that fills itself through NetworkLoad, and it is
 * freed again through a SmartPointer when anything fails.
 */
#include "Kivo_NetworkFile.h"

#include "Core_SmartPointer.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"

#include <cstring>

namespace Kivo {

void WriteStringToFile(Core::File& file, const Core::String& text) {
    file << static_cast<std::int32_t>(text.size());
    if (!text.empty()) file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

bool ReadStringFromFile(Core::File& file, Core::String& text) {
    std::int32_t length = 0;
    file >> length;
    if (file.HasFailed()) return false;
    // The length is widened to 64 bits before it is set against the bytes remaining, so no large
    // value wraps; the cap also bounds the buffer made below.
    if (length < 0 || static_cast<std::uint64_t>(length) > file.GetRemaining() ||
        static_cast<std::uint32_t>(length) > kMaxNetworkStringBytes) {
        file.SetFailed();
        return false;
    }
    if (length == 0) return true;
    std::vector<char> bytes(static_cast<std::size_t>(length));
    file.Read(bytes.data(), static_cast<std::uint32_t>(length));
    if (file.HasFailed()) return false;
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    // Bytes 'a', 'b', 0, 'c' with length 4 give the text "ab"; all four bytes are still consumed.
    text = Core::String(bytes.data(), zero ? static_cast<const char*>(zero) - bytes.data() : bytes.size());
    return true;
}

void NetworkFile::WriteNetworkObject(GameObject* object) {
    if (!object) {
        *this << std::uint8_t{0};
        return;
    }
    *this << std::uint8_t{1};
    WriteStringToFile(*this, object->GetClassName());
    Core::File* previous = object->GetNetworkFile();
    // The previous network file is put back afterwards, so a write nested inside another object's
    // save leaves that object's file as it was.
    object->SetNetworkFile(this);
    object->NetworkSave(*this);
    object->SetNetworkFile(previous);
}

Core::Object* NetworkFile::ReadObject(ObjectCheck accept) {
    std::uint8_t present = 0;
    *this >> present;
    if (HasFailed()) return nullptr;
    // A 0 byte is a valid empty reference: null, and the file does not fail.
    if (present == 0) return nullptr;
    Core::String className;
    if (present != 1 || !ReadStringFromFile(*this, className)) {
        SetFailed();
        return nullptr;
    }
    // Never a class made by the name a peer sends: only a clone of a
    // prototype of that class registered here.
    const KivNet* manager = KivNet::GetCurrent();
    GameObject* prototype = nullptr;
    if (manager)
        for (const auto& candidate : manager->GetPrototypes())
            if (className.View() == candidate->GetClassName()) {
                prototype = candidate.Get();
                break;
            }
    GameObject* object = prototype ? static_cast<GameObject*>(prototype->Clone()) : nullptr;
    if (!object || (accept && !accept(object))) {
        // The clone has count 0, so taking it into a SmartPointer here frees it (a null object is
        // simply not taken).
        const Core::SmartPointer<GameObject> release(object);
        SetFailed();
        return nullptr;
    }
    object->SetNetworkFile(this);
    object->NetworkLoad(*this);
    // Cleared rather than restored: the clone had no network file before this read.
    object->SetNetworkFile(nullptr);
    if (HasFailed()) {
        const Core::SmartPointer<GameObject> release(object);
        return nullptr;
    }
    return object;
}

}  // namespace Kivo
