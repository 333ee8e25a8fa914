#pragma once
// Network::Kiv_Network_Manager: the root of the network engine. It owns the
// sessions, in creation order.

#include "Core_Object.h"
#include "Network_Session.h"

#include <vector>

namespace Network {

class Kiv_Network_Manager : public Core::Object {
public:
    Kiv_Network_Manager() = default;
    ~Kiv_Network_Manager() override;
    Kiv_Network_Manager(const Kiv_Network_Manager&) = delete;
    Kiv_Network_Manager& operator=(const Kiv_Network_Manager&) = delete;

    // Marks the socket layer started. POSIX sockets need no start-up of their
    // own (and every send of the engine is made so that a closed connection
    // never raises SIGPIPE). False when already started.
    bool Initialize();
    bool IsStarted() const { return started_; }

    // A started session, listed, or null.
    Kiv_Session* CreateSession(const char* name, const char* password, bool passwordRequired, Kiv_Callback callback,
                               int threadPriority, bool threaded, unsigned threadLimit, int idleMs,
                               int selectTimeoutMs);
    // False for null, an unknown session or one whose Stop fails (it stays).
    bool DestroySession(Kiv_Session* session);
    void DestroyAllSessions();
    std::size_t GetSessionCount() const { return sessions_.size(); }

private:
    bool started_ = false;
    std::vector<Kiv_Session*> sessions_;
};

}  // namespace Network
