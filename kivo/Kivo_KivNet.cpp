#include "Kivo_KivNet.h"

#include "Kivo_GameObject.h"
#include "Kivo_NetMessage.h"

namespace Kivo {

namespace {

KivNet* g_current = nullptr;

}  // namespace

KivNet::KivNet() : allPlayers_(KivGroup::MakeAllPlayers()) { groups_.push_back(allPlayers_); }

KivNet::~KivNet() {
    if (g_current == this) g_current = nullptr;
}

KivNet* KivNet::GetCurrent() { return g_current; }

bool KivNet::OpenSide(EventCallback callback) {
    if (g_current) return false;
    g_current = this;
    callback_ = callback;
    return true;
}

bool KivNet::OpenHostSide(EventCallback callback, const Core::String& playerName,
                          const Network::Kiv_Address& address) {
    if (!OpenSide(callback)) return false;
    host_ = true;
    serverAddress_ = address;
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionStarted, serverAddress_));
    hosting_ = true;
    localPlayer_ = ENGINE_NEW KivPlayer(playerName, true, true, serverAddress_);
    localPlayer_->SetID(KivPlayer::NextPlayerId());
    AddPlayer(localPlayer_.Get());
    return true;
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
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionJoined, serverAddress_));
    return true;
}

bool KivNet::Shutdown() {
    if (!IsCurrent()) return false;
    prototypes_.clear();
    netObjects_.clear();
    g_current = nullptr;
    return true;
}

void KivNet::ResetRemoteKeyboards(float dt) {
    (void)dt;
    if (!IsCurrent()) return;
    for (const auto& player : allPlayers_->Players()) {
        if (host_ && player == localPlayer_) continue;
        if (Input::Keyboard* keyboard = player->GetKeyboard()) keyboard->Reset();
    }
}

// The session's events and timed sends come with the session layer.
void KivNet::Update(float dt) { (void)dt; }

bool KivNet::IsNetworkGame() const {
    return IsCurrent() && localPlayer_ && (host_ ? hosting_ : connected_);
}

bool KivNet::IsServer() const { return host_; }

bool KivNet::HasActiveSide() const { return IsNetworkGame(); }

bool KivNet::StartDiscovery() { return false; }

bool KivNet::Raise(NetMessage* message) {
    const Core::SmartPointer<NetMessage> held(message);
    return callback_ && callback_(message);
}

void KivNet::QueueSend(std::int32_t type, const void* data, std::uint32_t length, std::int32_t recipient,
                       bool reliable) {
    OutgoingMessage message;
    message.type = type;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes && length) message.payload.assign(bytes, bytes + length);
    message.recipient = recipient;
    message.reliable = reliable;
    outbox_.push_back(std::move(message));
}

bool KivNet::Send(std::int32_t type, const void* data, std::uint32_t length, KivGroup* group, bool reliable) {
    if (!IsCurrent()) return false;
    if (host_) {
        if (!hosting_) return false;
        for (const auto& player : (group ? group : allPlayers_.Get())->Players())
            if (!player->IsLocal()) QueueSend(type, data, length, player->GetID(), reliable);
        return true;
    }
    if (!connected_) return false;
    QueueSend(type, data, length, 0, reliable);
    return true;
}

bool KivNet::SendToPlayer(std::int32_t type, const void* data, std::uint32_t length, KivPlayer* player,
                          bool reliable) {
    if (!IsCurrent()) return false;
    if (host_) {
        if (!hosting_ || !player) return false;
        QueueSend(type, data, length, player->GetID(), reliable);
        return true;
    }
    if (!connected_) return false;
    QueueSend(type, data, length, 0, reliable);
    return true;
}

std::vector<KivNet::OutgoingMessage> KivNet::TakeOutbox() {
    std::vector<OutgoingMessage> out;
    out.swap(outbox_);
    return out;
}

}  // namespace Kivo
