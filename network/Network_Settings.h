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
    // How long a connection may take none of the bytes waiting for it (a
    // full socket buffer) before it is given up and closed.
    int sendTimeoutMs = 5000;
    // The most a direct send waits on the caller's thread for room; what does
    // not fit by then waits, in order, for the I/O thread.
    int sendWaitMs = 2;
    // Frames waiting to go out on one connection (queued sends and the rest
    // of direct sends): past either bound a send is refused at once.
    std::uint32_t maxPendingSends = 65536;
    std::uint64_t maxPendingSendBytes = 32ull << 20;

    // Received frames one socket may have waiting in its session's event
    // queue, and the bytes they hold; past either bound the socket is not
    // read until the queue drains, so the peer is slowed by its own TCP
    // window and nothing is dropped. The session as a whole has bounds too.
    std::uint32_t maxQueuedEvents = 4096;
    std::uint64_t maxQueuedBytes = 16ull << 20;
    std::uint32_t maxSessionQueuedEvents = 65536;
    std::uint64_t maxSessionQueuedBytes = 64ull << 20;

    // A frame that has begun to arrive and gains no byte for this long ends
    // its connection.
    int frameIdleTimeoutMs = 15000;
    // Connections one listening socket keeps at once; more are accepted and
    // closed at once.
    std::uint32_t maxPeersPerListener = 64;
    // When accepting fails for lack of descriptors or memory, the listener
    // rests for this long before it is tried again (reported once).
    int acceptBackoffMs = 250;
    // How long the synchronous receive waits for an answer.
    int receiveTimeoutMs = 5000;
    // How long a blocking connect may take.
    int connectTimeoutMs = 5000;
};

// A copy of the current settings (the environment is read on the first call).
Settings GetSettings();
void SetSettings(const Settings& settings);

}  // namespace Network
