#pragma once
// The announcement a hosting session sends again and again from its broadcast
// thread: one framed datagram to the destination kept as socket 0's peer
// address.

#include "Core_Object.h"
#include "PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Network {

class Kiv_Session;
struct Kiv_Socket;

class Kiv_Broadcast_Data : public Core::Object {
public:
    ~Kiv_Broadcast_Data() override = default;

    Kiv_Session* session = nullptr;
    Kiv_Socket* socket = nullptr;        // socket 0 of the session
    PAL::Mutex* mutex = nullptr;         // guards the message
    std::vector<std::uint8_t> message;   // one whole frame
    int intervalMs = 250;
    std::atomic<bool> done{false};       // set by the thread as its last act
    std::atomic<unsigned> sends{0};      // announcements sent, for tests
};

}  // namespace Network
