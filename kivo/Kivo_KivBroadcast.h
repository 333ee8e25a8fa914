#pragma once
// Kivo::KivBroadcast: one heard session announcement, kept by value.

#include "Core_String.h"
#include "Network_Address.h"

#include <cstdint>

namespace Kivo {

struct KivBroadcast {
    Core::String hostName;    // the announced session name
    Core::String networkId;   // the game's network identifier
    Network::Kiv_Address address;
    std::int32_t maxPlayers = 0;
    std::int32_t players = 0;
    float age = 0.0f;         // seconds since it was last heard
    bool passwordRequired = false;
};

}  // namespace Kivo
