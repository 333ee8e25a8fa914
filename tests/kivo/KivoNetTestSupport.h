#pragma once
// Fixtures of the record and multiplayer tests: little-endian record bytes
// built field by field, and an event callback that logs the kinds it
// receives.

#include "Kivo_KivNet.h"
#include "Kivo_NetMessage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace KivoNetTest {

struct Bytes {
    std::vector<unsigned char> bytes;
    Bytes& F(float v) { return Raw(&v, 4); }
    Bytes& U(std::uint32_t v) { return Raw(&v, 4); }
    Bytes& I(std::int32_t v) { return Raw(&v, 4); }
    Bytes& B(std::uint8_t v) { return Raw(&v, 1); }
    Bytes& H(std::uint16_t v) { return Raw(&v, 2); }
    // A record string: 32-bit length, the bytes, no terminator.
    Bytes& S(const char* text) {
        I(static_cast<std::int32_t>(std::strlen(text)));
        return Raw(text, std::strlen(text));
    }
    // A protocol text: the bytes and one zero byte.
    Bytes& T(const char* text) { return Raw(text, std::strlen(text) + 1); }
    Bytes& Raw(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// The kinds of the events raised, in order.
inline std::vector<std::int32_t>& Events() {
    static std::vector<std::int32_t> events;
    return events;
}
inline bool RecordEvent(Kivo::NetMessage* message) {
    Events().push_back(message->GetKind());
    return true;
}

// The types of the messages in an outbox, in order.
inline std::vector<std::int32_t> Types(const std::vector<Kivo::KivNet::OutgoingMessage>& outbox) {
    std::vector<std::int32_t> types;
    for (const auto& message : outbox) types.push_back(message.type);
    return types;
}

}  // namespace KivoNetTest
