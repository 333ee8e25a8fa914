/*
 * Owns the sessions it started, through raw pointers kept in creation order. CreateSession lists a
 * session only after it has started. DestroySession stops a session and then deletes it, and the
 * destructor destroys every session still listed.
 */
#include "Network_Manager.h"

#include <algorithm>

namespace Network {

Kiv_Network_Manager::~Kiv_Network_Manager() { DestroyAllSessions(); }

bool Kiv_Network_Manager::Initialize() {
    if (started_) return false;
    started_ = true;
    return true;
}

Kiv_Session* Kiv_Network_Manager::CreateSession(const char* name, const char* password, bool passwordRequired,
                                                Kiv_Callback callback, int threadPriority, bool threaded,
                                                unsigned threadLimit, int idleMs, int selectTimeoutMs) {
    auto* session = new Kiv_Session;
    if (!session->Start(name, password, passwordRequired, callback, threadPriority, threaded, threadLimit, idleMs,
                        selectTimeoutMs)) {
        // A session that fails to start is deleted at once and never listed.
        delete session;
        return nullptr;
    }
    sessions_.push_back(session);
    return session;
}

bool Kiv_Network_Manager::DestroySession(Kiv_Session* session) {
    auto it = std::find(sessions_.begin(), sessions_.end(), session);
    if (!session || it == sessions_.end()) return false;
    // When Stop fails, the session stays listed and alive.
    if (!session->Stop()) return false;
    sessions_.erase(it);
    delete session;
    return true;
}

void Kiv_Network_Manager::DestroyAllSessions() {
    for (Kiv_Session* session : sessions_) {
        // Stop's result is ignored here: every session is deleted regardless.
        session->Stop();
        delete session;
    }
    sessions_.clear();
}

}  // namespace Network
