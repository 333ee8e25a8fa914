/*
 * Tracks the process's current manager in a file-level pointer. OpenSide claims it only when it is
 * empty; LeaveCurrent, Shutdown and the destructor clear it only when this manager holds it.
 * OpenHostSide and OpenClientSide set the side's flags, the server address and the local player
 * without any session. Send and SendToPlayer check those flags, then pass each message to
 * Transmit. Transmit writes through the side's socket or, with no session, appends to the outbox
 * that TakeOutbox empties.
 */
#include "Kivo_KivNet.h"

#include "Kivo_GameObject.h"
#include "Kivo_NetMessage.h"
#include "Network_Session.h"

namespace Kivo {

namespace {

// This holds the single current manager, or null. Every IsCurrent check compares against it.
KivNet* g_current = nullptr;

}  // namespace

// All_Players is held both here and as the first entry of groups_.
KivNet::KivNet() : allPlayers_(KivGroup::MakeAllPlayers()) { groups_.push_back(allPlayers_); }

KivNet::~KivNet() {
    // Cleared first: the session's closing events find no current manager.
    if (g_current == this) g_current = nullptr;
    DestroySession();
    networkManager_.DestroyAllSessions();
}

KivNet* KivNet::GetCurrent() { return g_current; }

bool KivNet::OpenSide(EventCallback callback) {
    // This fails even when this manager is already the current one, and the callback is then left
    // unchanged.
    if (g_current) return false;
    g_current = this;
    callback_ = callback;
    return true;
}

void KivNet::LeaveCurrent() {
    if (g_current == this) g_current = nullptr;
}

bool KivNet::OpenHostSide(EventCallback callback, const Core::String& playerName,
                          const Network::Kiv_Address& address) {
    if (!OpenSide(callback)) return false;
    host_ = true;
    serverAddress_ = address;
    // No session announces a limit: the engine's own bound on peers.
    maxPlayers_ = 64;
    StartHosting(playerName);
    return true;
}

void KivNet::StartHosting(const Core::String& playerName) {
    // The event is raised before hosting_ is set, so the callback still sees the manager as not
    // hosting. The callback's answer is ignored.
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionStarted, serverAddress_));
    hosting_ = true;
    localPlayer_ = ENGINE_NEW KivPlayer(playerName, true, true, serverAddress_);
    localPlayer_->SetID(KivPlayer::NextPlayerId());
    // hosting_ is already true at this point, so AddPlayer takes its hosting path for the local
    // player.
    AddPlayer(localPlayer_.Get());
}

bool KivNet::OpenClientSide(EventCallback callback, const Core::String& playerName, std::int32_t playerId,
                            const Network::Kiv_Address& localAddress, const Network::Kiv_Address& server) {
    if (!OpenSide(callback)) return false;
    host_ = false;
    localPlayer_ = ENGINE_NEW KivPlayer(playerName, true, false, localAddress);
    localPlayer_->SetID(playerId);
    AddPlayer(localPlayer_.Get());
    connected_ = true;
    serverAddress_ = server;
    // serverAddress_ is assigned first, so the joined event carries the server's address.
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionJoined, serverAddress_));
    return true;
}

bool KivNet::Shutdown() {
    if (!IsCurrent()) return false;
    prototypes_.clear();
    netObjects_.clear();
    // Cleared before the session goes: its closing events (listener and
    // connection closed) belong to no session any more and change nothing.
    g_current = nullptr;
    // From inside the session's own event handling (a hook that shuts the
    // network down) the session goes once that handling has returned.
    if (handlingEvents_)
        destroyPending_ = true;
    else
        DestroySession();
    return true;
}

void KivNet::DestroySession() {
    // The pending flag is reset even when there is no session to destroy.
    destroyPending_ = false;
    if (!session_) return;
    networkManager_.DestroySession(session_);
    session_ = nullptr;
}

void KivNet::ResetRemoteKeyboards(float dt) {
    (void)dt;
    if (!IsCurrent()) return;
    for (const auto& player : allPlayers_->Players()) {
        // Only the host skips its own player. On a client, every member is reset, the local player
        // included.
        if (host_ && player == localPlayer_) continue;
        if (Input::Keyboard* keyboard = player->GetKeyboard()) keyboard->Reset();
    }
}

bool KivNet::IsNetworkGame() const {
    // A host counts as in a network game only while hosting, and a client only while connected.
    return IsCurrent() && localPlayer_ && (host_ ? hosting_ : connected_);
}

bool KivNet::IsServer() const { return host_; }

bool KivNet::HasActiveSide() const { return IsNetworkGame(); }

bool KivNet::StartDiscovery() {
    return IsCurrent() && session_ && !host_ && session_->OpenDiscoveryListener(discoveryPort_);
}

bool KivNet::Raise(NetMessage* message) {
    // Holding the message releases it when Raise returns, even when there is no callback; the
    // answer is then false.
    const Core::SmartPointer<NetMessage> held(message);
    return callback_ && callback_(message);
}

void KivNet::QueueSend(std::int32_t type, const void* data, std::uint32_t length, std::int32_t recipient,
                       bool reliable) {
    OutgoingMessage message;
    message.type = type;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data or a zero length leaves the payload empty.
    if (bytes && length) message.payload.assign(bytes, bytes + length);
    message.recipient = recipient;
    message.reliable = reliable;
    outbox_.push_back(std::move(message));
}

// One message to one player (host) or to the host (client): through the
// session when there is one, else into the outbox.
bool KivNet::Transmit(std::int32_t type, const void* data, std::uint32_t length, KivPlayer* player,
                      bool reliable) {
    if (!session_) {
        // The recipient is the player's id only on a host with a player; on a client, or with no
        // player, it is 0.
        QueueSend(type, data, length, host_ && player ? player->GetID() : 0, reliable);
        return true;
    }
    // Socket ids map as follows: host reliable 2 (listener), host unreliable 4 (datagrams); client
    // reliable 3 (connection), client unreliable 5 (datagrams).
    if (host_) return session_->Send(reliable ? 2 : 4, type, data, length, player->GetAddress());
    return session_->Send(reliable ? 3 : 5, type, data, length, serverAddress_);
}

bool KivNet::Send(std::int32_t type, const void* data, std::uint32_t length, KivGroup* group, bool reliable) {
    if (!IsCurrent()) return false;
    if (host_) {
        if (!hosting_) return false;
        bool sent = true;
        for (const auto& player : (group ? group : allPlayers_.Get())->Players())
            if (!player->IsLocal()) sent = Transmit(type, data, length, player.Get(), reliable) && sent;
        return sent;
    }
    if (!connected_) return false;
    // A client ignores the group, and its message goes to the host.
    return Transmit(type, data, length, nullptr, reliable);
}

bool KivNet::SendToPlayer(std::int32_t type, const void* data, std::uint32_t length, KivPlayer* player,
                          bool reliable) {
    if (!IsCurrent()) return false;
    if (host_) {
        if (!hosting_ || !player) return false;
        return Transmit(type, data, length, player, reliable);
    }
    if (!connected_) return false;
    return Transmit(type, data, length, nullptr, reliable);
}

std::vector<KivNet::OutgoingMessage> KivNet::TakeOutbox() {
    std::vector<OutgoingMessage> out;
    // Swapping hands over the collected messages and leaves the outbox empty for the next sends.
    out.swap(outbox_);
    return out;
}

}  // namespace Kivo
