#pragma once
// Network settings: where the engine binds, which address it announces as its
// own, where announcements go, and the bounds it puts on what peers send.
//
// The defaults leave the engine's behaviour as designed: bind to any address,
// take this machine's first IPv4 address as the host address, and derive the
// announcement destination from the scope. Each text may instead name a dotted
// IPv4 address. The environment variables below are read once, on first use;
// SetSettings replaces the whole record. A session takes a copy when it starts.
//
//   ENGINE_NETWORK_BIND_ADDRESS            bindAddress
//   ENGINE_NETWORK_HOST_ADDRESS            hostAddress
//   ENGINE_NETWORK_BROADCAST_DESTINATION   broadcastDestination
//   ENGINE_NETWORK_LOOPBACK_ONLY           (set, not "0") the socket guard, see
//                                          Network_SocketShim.h

#include "Core_String.h"

#include <cstdint>

namespace Network {

struct Settings {
    // Replaces "any address" wherever a socket is bound to any address.
    Core::String bindAddress;
    // Replaces the looked-up address of this machine (the session's host
    // address, the base of the announcement destination).
    Core::String hostAddress;
    // Replaces the destination computed from the announcement scope; the
    // announcement port stays the caller's.
    Core::String broadcastDestination;

    // The largest frame (header included) accepted on a stream; a peer that
    // announces more is disconnected. Sends above it are refused.
    std::uint32_t maxStreamFrame = 1u << 20;
    // How long a direct send may wait for a full socket buffer before the
    // connection is given up.
    int sendTimeoutMs = 5000;
    // How long the synchronous receive waits for an answer.
    int receiveTimeoutMs = 5000;
    // How long a blocking connect may take.
    int connectTimeoutMs = 5000;
};

// A copy of the current settings (the environment is read on the first call).
Settings GetSettings();
void SetSettings(const Settings& settings);

}  // namespace Network
