#pragma once
// The events the multiplayer manager hands to the game's callback
// (Game::DispatchNetworkEvent), on the main thread. Kinds:
//   0 session started, 1 session joined, 8 session lost (NetSessionMessage);
//   2 join request, 4 player joined, 5 player left (NetPlayerMessage);
//   3 join answer (NetDataMessage whose data points to the 32-bit answer);
//   6 text message (NetTextMessage);
//   7 data message (NetDataMessage: value, size, data, sender).
// Players are not counted by the messages: they outlive the call.

#include "Core_Object.h"
#include "Core_String.h"
#include "Network_Address.h"

#include <cstdint>

namespace Kivo {

class KivPlayer;

class NetMessage : public Core::Object {
public:
    enum Kind : std::int32_t {
        kSessionStarted = 0,
        kSessionJoined = 1,
        kJoinRequest = 2,
        kJoinAnswer = 3,
        kPlayerJoined = 4,
        kPlayerLeft = 5,
        kTextMessage = 6,
        kDataMessage = 7,
        kSessionLost = 8,
    };

    explicit NetMessage(std::int32_t kind) : kind_(kind) {}
    std::int32_t GetKind() const { return kind_; }

private:
    std::int32_t kind_;
};

class NetSessionMessage : public NetMessage {
public:
    NetSessionMessage(std::int32_t kind, const Network::Kiv_Address& address) : NetMessage(kind), address(address) {}
    Network::Kiv_Address address;
};

class NetPlayerMessage : public NetMessage {
public:
    NetPlayerMessage(std::int32_t kind, KivPlayer* player) : NetMessage(kind), player(player) {}
    KivPlayer* player;
};

class NetTextMessage : public NetMessage {
public:
    NetTextMessage(const Core::String& text, KivPlayer* sender) : NetMessage(kTextMessage), text(text), sender(sender) {}
    Core::String text;
    KivPlayer* sender;
};

class NetDataMessage : public NetMessage {
public:
    NetDataMessage(std::int32_t kind, std::int32_t value, std::int32_t size, const void* data, KivPlayer* sender)
        : NetMessage(kind), value(value), size(size), data(data), sender(sender) {}
    std::int32_t value;
    std::int32_t size;
    // For a join answer: the 32-bit answer.
    const void* data;
    KivPlayer* sender;
};

}  // namespace Kivo
