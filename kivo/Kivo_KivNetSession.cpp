// The multiplayer manager's session: initialising, hosting and joining,
// the per-frame update, discovery and the handlers of received messages.

#include "Core_Clock.h"
#include "Core_MemoryFile.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_Level.h"
#include "Kivo_NetMessage.h"
#include "Network_Session.h"
#include "Network_Settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kivo {

namespace {

// Runs one peer of a multiplayer session, host or client, chosen once in Initialize. The host
// starts listening and broadcasting announcements in HostSession. Each Update it then pings
// players, refreshes the announcement and drains events, and on each send pass it sends the level
// name and object states. A client collects announcements, joins through a blocking handshake in
// JoinSession, and each Update sends its input and drains events. Received events reach
// OnHostEvent or OnClientEvent, which hand data to HandleHostMessage or HandleClientMessage to
// check and act on. A shutdown requested while handlingEvents_ is set is carried out afterwards
// through destroyPending_.
double NowMs() { return Core::GetTimeHighResolution(); }

bool ReadI32(const unsigned char* data, std::uint32_t size, std::uint32_t offset, std::int32_t& out) {
    // size < 4 is tested first so that size - 4 cannot wrap. With size 8, offsets 0 to 4 are
    // readable and offset 5 is refused.
    if (!data || size < 4 || offset > size - 4) return false;
    std::memcpy(&out, data + offset, 4);
    return true;
}

// A zero-terminated text starting at `offset`, ending inside the payload and
// at most `maxBytes` long.
bool ReadText(const unsigned char* data, std::uint32_t size, std::uint32_t offset, std::uint32_t maxBytes,
              Core::String& out, std::uint32_t* end = nullptr) {
    if (!data || offset >= size) return false;
    // The zero must lie inside the payload, and the length leaves it out. Example: offset 8 with
    // bytes 'a', 'b', 0 gives length 2 and end 11, the first byte past the zero.
    const void* zero = std::memchr(data + offset, 0, size - offset);
    if (!zero) return false;
    const auto length = static_cast<std::uint32_t>(static_cast<const unsigned char*>(zero) - (data + offset));
    if (length > maxBytes) return false;
    out = Core::String(reinterpret_cast<const char*>(data + offset), length);
    if (end) *end = offset + length + 1;
    return true;
}

bool SameAddress(const Network::Kiv_Address& a, const Network::Kiv_Address& b) {
    // Matches both address and port, unlike the address-only comparison for announcements.
    return a.GetAddress() == b.GetAddress() && a.GetPort() == b.GetPort();
}

Level* CurrentLevel() {
    Game* game = Game::GetGame();
    return game ? game->GetCurrentLevel() : nullptr;
}

}  // namespace

// ---- initialising

bool KivNet::Initialize(bool host, EventCallback callback, const Core::String& name, const Core::String& password,
                        int drainBudgetMs, int idleWaitMs, int sendRate, int discoveryPort, int listenPort) {
    // Only one manager may be current, and no session may be left over.
    if (GetCurrent() || session_) return false;
    if (!OpenSide(callback)) return false;
    networkManager_.Initialize();  // false once started: nothing to do then
    // Only a host passes its password, and the protection flag given to the session is whether
    // that text is non-empty; a client's session also gets an empty name.
    const char* sessionPassword = host ? password.c_str() : "";
    session_ = networkManager_.CreateSession(host ? name.c_str() : "", sessionPassword, sessionPassword[0] != '\0',
                                             host ? &KivNet::OnHostEvent : &KivNet::OnClientEvent, 0, false, 0, 0, 1);
    // Undoes the partial setup: the session, the callback and the current-manager slot.
    const auto fail = [this] {
        DestroySession();
        callback_ = nullptr;
        LeaveCurrent();
        return false;
    };
    if (!session_) return fail();
    host_ = host;
    discoveryPort_ = discoveryPort;
    listenPort_ = listenPort;
    sessionName_ = host ? name : Core::String();
    // A client starts listening for announcements on discoveryPort_ at once, and if it cannot, the
    // whole setup is undone.
    if (!host && !session_->OpenDiscoveryListener(discoveryPort_)) return fail();
    drainBudgetMs_ = std::max(0, drainBudgetMs);
    idleWaitMs_ = std::max(0, idleWaitMs);
    // A new session starts with no players, groups or heard sessions of the
    // last one.
    hosting_ = false;
    connected_ = false;
    allPlayers_->Clear();
    // groups_ starts with allPlayers_ as its only entry.
    groups_.assign(1, allPlayers_);
    localPlayer_ = nullptr;
    discovered_.clear();
    failedJoins_.clear();
    pingTimes_.clear();
    // A rate of 0 or less becomes 1 send per second, while a rate of 20 gives sendInterval_ 0.05
    // seconds.
    sendRate_ = sendRate <= 0 ? 1 : sendRate;
    sendInterval_ = 1.0f / static_cast<float>(sendRate_);
    sendTimer_ = 0.0f;
    secondTimer_ = 0.0f;
    sendsThisSecond_ = 0;
    measuredRate_ = 1;
    return true;
}

bool KivNet::HostSession(const Core::String& playerName, std::int32_t maxPlayers, std::int32_t scope,
                         float interval) {
    // The interval must be a positive finite number of seconds; NaN fails the > test.
    if (!IsCurrent() || !session_ || !host_ || hosting_ || maxPlayers < 1 || !(interval > 0.0f) ||
        !std::isfinite(interval))
        return false;
    const Network::Kiv_Address listen(session_->GetLocalAddressText().c_str(), listenPort_);
    if (!session_->StartListening(listen, maxPlayers)) return false;
    maxPlayers_ = maxPlayers;
    Network::Kiv_Address server;
    // If the setup of socket 4 fails, listening stops again, so no half-started host remains.
    if (!session_->GetSocketAddress(2, server) ||
        !session_->CreateSocket(4, Network::kSocketUDP, server, Network::kFlagWatched, Network::kOptionNonBlocking)) {
        session_->StopListening(true);
        return false;
    }
    server.UpdateText();
    serverAddress_ = server;
    scope_ = scope;
    broadcastInterval_ = interval;
    const std::vector<unsigned char> record =
        BuildAnnouncement(serverAddress_, maxPlayers_, 1, session_->IsPasswordProtected(), sessionName_, networkId_);
    // Seconds become milliseconds, capped at one hour and never below 1: 0.25 gives 250, and
    // 0.0004 gives 1.
    const int intervalMs = std::max(1, static_cast<int>(std::min(interval, 3600.0f) * 1000.0f));
    if (!session_->StartBroadcast(discoveryPort_, scope_, intervalMs, kAnnouncement, record.data(),
                                  static_cast<std::uint32_t>(record.size()), 0)) {
        session_->CloseSocket(4, true);
        session_->StopListening(true);
        return false;
    }
    StartHosting(playerName);
    return true;
}

// ---- joining

void KivNet::DropLocalPlayer() {
    // Removes the local player from the list by its id, and does nothing when there is none.
    if (!localPlayer_) return;
    allPlayers_->RemovePlayer(localPlayer_->GetID());
    localPlayer_ = nullptr;
}

bool KivNet::JoinSession(const Core::String& playerName, const Network::Kiv_Address& host,
                         const Core::String& password) {
    if (!IsCurrent() || !session_ || host_ || connected_) return false;
    // Sockets 3 and 5 carry a client's link to its host, and closing both first removes any left
    // from an earlier attempt.
    const auto closeSockets = [this] {
        session_->CloseSocket(5, true);
        session_->CloseSocket(3, true);
    };
    // Tells listeners that the join got no answer, then yields false.
    const auto noAnswer = [this]() {
        std::int32_t answer = kJoinNoAnswer;
        Raise(ENGINE_NEW NetDataMessage(NetMessage::kJoinAnswer, 0, 4, &answer, nullptr));
        return false;
    };
    // The sockets of an earlier session go first.
    closeSockets();
    Network::Kiv_Address local;
    // Socket 3 is a TCP connection to the host, and socket 5 is a UDP socket bound to that
    // connection's local address.
    if (!session_->CreateSocket(3, Network::kSocketTCP, Network::Kiv_Address(), 0, 0) || !session_->Connect(3, host) ||
        !session_->GetSocketAddress(3, local) ||
        !session_->CreateSocket(5, Network::kSocketUDP, local, Network::kFlagWatched, Network::kOptionNonBlocking)) {
        closeSockets();
        return noAnswer();
    }
    local.UpdateText();
    serverAddress_ = host;
    // A player of an earlier attempt never stays behind.
    DropLocalPlayer();
    // The local player holds id 0 until the host assigns one, so any player already holding 0 is
    // removed first.
    allPlayers_->RemovePlayer(0);
    localPlayer_ = ENGINE_NEW KivPlayer(playerName, true, false, local);
    localPlayer_->SetID(0);
    AddPlayer(localPlayer_.Get());

    Core::MemoryFile request;
    // Request: terminated password, then the player record, in the order HandleJoinRequest reads
    // them.
    WriteTerminatedText(request, password);
    localPlayer_->WriteRecord(request);
    if (!session_->Send(3, kJoinRequest, request.GetData(), request.GetSize(), host)) {
        DropLocalPlayer();
        closeSockets();
        return noAnswer();
    }

    // The answer, against a deadline: a silent or closing host ends the wait.
    joinAnswered_ = false;
    joinAnswer_ = 0;
    // The receive timeout from the network settings bounds the wait. Messages go through
    // HandleClientMessage, where HandleJoinAnswer sets joinAnswered_.
    const double deadline = NowMs() + Network::GetSettings().receiveTimeoutMs;
    // handlingEvents_ marks the wait as event handling, so a shutdown asked for meanwhile is left
    // to the destroyPending_ check below.
    handlingEvents_ = true;
    while (!joinAnswered_ && NowMs() < deadline && IsCurrent()) {
        std::vector<Network::Kiv_Event> events;
        const bool got = session_->ReceiveMessages(3, events);
        for (Network::Kiv_Event& event : events)
            if (event.kind == Network::kEventData && IsCurrent())
                HandleClientMessage(event.messageType, event.payload, event.payloadLength, 3, host);
        Network::Kiv_Session::FreeMessages(events);
        // With no message, the wait ends early once the peer address is gone; otherwise it sleeps
        // a millisecond before polling again.
        if (!got && !joinAnswered_) {
            Network::Kiv_Address peer;
            if (!session_->GetPeerAddress(3, peer)) break;  // the connection is gone
            Core::SleepMilliseconds(1);
        }
    }
    handlingEvents_ = false;
    if (destroyPending_) {
        // A hook shut the network down while the answer was handled.
        DestroySession();
        DropLocalPlayer();
        return false;
    }
    // A refusal leaves connected_ false. Listeners already heard that answer, so only a missing
    // answer raises kJoinNoAnswer here.
    if (!connected_) {
        DropLocalPlayer();
        closeSockets();
        if (!joinAnswered_) return noAnswer();
        return false;
    }
    session_->SetSocketFlags(3, Network::kFlagWatched);
    serverAddress_ = host;
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionJoined, serverAddress_));
    return true;
}

void KivNet::HandleJoinAnswer(const unsigned char* data, std::uint32_t size) {
    std::int32_t answer = 0;
    // Ignored once connected or when there is no local player, so only the first answer of an
    // attempt counts.
    if (connected_ || !localPlayer_ || !ReadI32(data, size, 0, answer)) return;
    joinAnswered_ = true;
    joinAnswer_ = answer;
    Raise(ENGINE_NEW NetDataMessage(NetMessage::kJoinAnswer, 0, 4, &answer, nullptr));
    // An answer of 0 or less is a refusal, and a positive answer becomes the player's new id.
    if (answer <= 0 || !localPlayer_) return;
    connected_ = true;
    // A client that has joined stops listening for announcements.
    if (session_) session_->CloseDiscoveryListener(false);
    // The local player takes its id and its place in the sorted list.
    const Core::SmartPointer<KivPlayer> local = localPlayer_;
    allPlayers_->RemovePlayer(local->GetID());
    local->SetID(answer);
    allPlayers_->AddPlayer(local.Get());
}

// ---- discovery

std::vector<unsigned char> KivNet::BuildAnnouncement(const Network::Kiv_Address& address, std::int32_t maxPlayers,
                                                     std::int32_t players, bool passwordRequired,
                                                     const Core::String& name, const Core::String& networkId) {
    Core::MemoryFile file;
    // Layout: a 16-byte sockaddr_in, maxPlayers at 16, players at 20, the password byte at 24 and
    // nameBytes at 25, then the name and the network id, each zero-terminated. ParseAnnouncement
    // reads at these offsets.
    sockaddr_in raw = address.GetSocketAddress();
    raw.sin_family = AF_INET;
    std::memset(raw.sin_zero, 0, sizeof(raw.sin_zero));
    file.Write(&raw, sizeof(raw));
    // nameBytes counts the terminating zero, so a 4-character name gives 5.
    const auto nameBytes = static_cast<std::int32_t>(std::strlen(name.c_str())) + 1;
    file << maxPlayers << players << static_cast<std::uint8_t>(passwordRequired ? 1 : 0) << nameBytes;
    WriteTerminatedText(file, name);
    WriteTerminatedText(file, networkId);
    return file.GetBuffer().bytes;
}

bool KivNet::ParseAnnouncement(const void* data, std::uint32_t size, KivBroadcast& out) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < kAnnouncementFixedBytes) return false;
    sockaddr_in raw{};
    std::memcpy(&raw, bytes, sizeof(raw));
    std::int32_t maxPlayers = 0, players = 0, nameBytes = 0;
    ReadI32(bytes, size, 16, maxPlayers);
    ReadI32(bytes, size, 20, players);
    ReadI32(bytes, size, 25, nameBytes);
    // The password byte must be 0 or 1, and the declared name length must fit in the payload and
    // end on a zero byte.
    if (raw.sin_family != AF_INET || bytes[24] > 1 || nameBytes < 1 ||
        static_cast<std::uint32_t>(nameBytes) > size - kAnnouncementFixedBytes ||
        bytes[kAnnouncementFixedBytes + nameBytes - 1] != 0)
        return false;
    KivBroadcast record;
    std::uint32_t end = 0;
    // The host name is searched only within its declared length; the network id follows it and
    // must end inside the payload.
    if (!ReadText(bytes, kAnnouncementFixedBytes + static_cast<std::uint32_t>(nameBytes), kAnnouncementFixedBytes,
                  kMaxWireText, record.hostName) ||
        !ReadText(bytes, size, kAnnouncementFixedBytes + static_cast<std::uint32_t>(nameBytes), kMaxWireText,
                  record.networkId, &end))
        return false;
    std::memset(raw.sin_zero, 0, sizeof(raw.sin_zero));
    record.address = Network::Kiv_Address(raw);
    record.address.UpdateText();
    record.maxPlayers = maxPlayers;
    record.players = players;
    record.passwordRequired = bytes[24] != 0;
    out = record;
    return true;
}

void KivNet::UpdateSession(const KivBroadcast& record) {
    // Sessions are told apart by address and port, and a new announcement replaces the stored
    // record whole.
    for (KivBroadcast& stored : discovered_)
        if (SameAddress(stored.address, record.address)) {
            stored = record;
            return;
        }
    discovered_.push_back(record);
}

void KivNet::AgeSessions(float dt) {
    // Negative, NaN or infinite steps are ignored. Records whose age reaches broadcastTimeout_
    // without being replaced are dropped.
    if (!(dt >= 0.0f) || !std::isfinite(dt)) return;
    for (KivBroadcast& stored : discovered_) stored.age += dt;
    discovered_.erase(std::remove_if(discovered_.begin(), discovered_.end(),
                                     [this](const KivBroadcast& s) { return s.age >= broadcastTimeout_; }),
                      discovered_.end());
}

void KivNet::RefreshBroadcast() {
    // Rebuilt every frame so that the announced player count follows allPlayers_.
    if (!hosting_ || !session_->IsBroadcasting()) return;
    const std::vector<unsigned char> record =
        BuildAnnouncement(serverAddress_, maxPlayers_, static_cast<std::int32_t>(allPlayers_->GetSize()),
                          session_->IsPasswordProtected(), sessionName_, networkId_);
    session_->UpdateBroadcast(record.data(), static_cast<std::uint32_t>(record.size()));
}

// ---- the frame

void KivNet::CountSendPass(float dt) {
    // sendsThisSecond_ feeds measuredRate_ in Update, and sendTimer_ keeps the remainder. Example
    // with interval 0.05 and a 0.07 frame: a timer of 0.12 drops to 0.07 and is kept, while a
    // timer of 0.5 drops to 0.45 and is clamped to 0.07.
    ++sendsThisSecond_;
    ++sendPasses_;
    sendTimer_ -= sendInterval_;
    // Slow frames never build a backlog of passes to catch up on.
    if (sendTimer_ > dt) sendTimer_ = dt;
}

void KivNet::SendPing() {
    // The table is cleared on every call and filled only while hosting; ping answers are matched
    // against it by player id.
    pingTimes_.clear();
    if (!localPlayer_ || !hosting_) return;
    const std::int32_t id = localPlayer_->GetID();
    for (const auto& player : allPlayers_->Players()) {
        if (player->IsLocal()) continue;
        SendToPlayer(kPing, &id, sizeof(id), player.Get(), false);
        pingTimes_.emplace_back(player->GetID(), NowMs());
    }
}

void KivNet::SendInput() {
    Game* game = Game::GetGame();
    if (!game || !localPlayer_ || !connected_) return;
    const std::int32_t id = localPlayer_->GetID();
    // Payload: the local player's 4-byte id, then the device state. Empty states are not sent.
    const auto sendState = [this, id](std::int32_t type, const void* state, std::uint32_t size) {
        if (!state || size == 0) return;
        std::vector<unsigned char> payload(4 + size);
        std::memcpy(payload.data(), &id, 4);
        std::memcpy(payload.data() + 4, state, size);
        Send(type, payload.data(), static_cast<std::uint32_t>(payload.size()), nullptr, false);
    };
    // Keyboard state goes out only while some key is down, while mouse state goes out on every
    // pass.
    if (Input::Keyboard* keyboard = game->GetKeyboard().Get(); keyboard && keyboard->AnyKey()) {
        const void* state = nullptr;
        std::uint32_t size = 0;
        keyboard->GetNetworkState(state, size);
        sendState(kKeyboardState, state, size);
    }
    if (Input::Mouse* mouse = game->GetMouse().Get()) {
        const void* state = nullptr;
        std::uint32_t size = 0;
        mouse->GetNetworkState(state, size);
        sendState(kMouseState, state, size);
    }
}

void KivNet::DrainSession() {
    if (!session_) return;
    handlingEvents_ = true;
    // A destroy requested while events are handled runs only after the drain.
    session_->DrainEvents(drainBudgetMs_, idleWaitMs_, nullptr, nullptr);
    handlingEvents_ = false;
    if (destroyPending_) DestroySession();
}

void KivNet::Update(float dt) {
    // Negative, NaN or infinite steps skip the whole frame.
    if (!IsCurrent() || !std::isfinite(dt) || dt < 0.0f) return;
    sendTimer_ += dt;
    secondTimer_ += dt;
    AgeSessions(dt);
    if (host_) {
        SendPing();
        RefreshBroadcast();
        DrainSession();
        // IsCurrent is checked again because draining may have shut the manager down.
        if (IsCurrent() && sendTimer_ >= sendInterval_) {
            CountSendPass(dt);
            if (Level* level = CurrentLevel(); level && hosting_) {
                Core::MemoryFile name;
                WriteTerminatedText(name, level->GetName());
                Send(kLevelName, name.GetData(), name.GetSize(), nullptr, false);
            }
            // On each send pass the host sends the level name first, then one state record per
            // object.
            SendObjectStates();
        }
    } else {
        // A client sends its input before draining, whereas the host sends after.
        if (sendTimer_ >= sendInterval_) {
            CountSendPass(dt);
            SendInput();
        }
        DrainSession();
    }
    if (secondTimer_ >= 1.0f) {
        // measuredRate_ is the number of send passes in the last second, never below 1, and the
        // second timer keeps at most one frame of remainder.
        measuredRate_ = sendsThisSecond_ > 0 ? sendsThisSecond_ : 1;
        sendsThisSecond_ = 0;
        secondTimer_ -= 1.0f;
        if (secondTimer_ > dt) secondTimer_ = dt;
    }
}

// ---- texts

bool KivNet::SendText(bool reliable, const Core::String& text, std::int32_t recipient, KivGroup* group,
                      KivPlayer* player, bool echo) {
    if (!IsCurrent() || !localPlayer_) return false;
    Core::MemoryFile file;
    // Record: sender id, recipient, then terminated text. The host reads the recipient as a group
    // id when relaying.
    file << localPlayer_->GetID() << recipient;
    WriteTerminatedText(file, text);
    // A given player takes precedence over a group.
    const bool sent = player ? SendToPlayer(kTextMessage, file.GetData(), file.GetSize(), player, reliable)
                             : Send(kTextMessage, file.GetData(), file.GetSize(), group, reliable);
    if (sent && echo && callback_) Raise(ENGINE_NEW NetTextMessage(text, localPlayer_.Get()));
    return sent;
}

bool KivNet::SendTextMessage(bool reliable, const Core::String& text, bool echo) {
    return SendText(reliable, text, 1, nullptr, nullptr, echo);
}

bool KivNet::SendTextMessageToGroup(bool reliable, const Core::String& text, KivGroup* group, bool echo) {
    return group && SendText(reliable, text, group->GetID(), group, nullptr, echo);
}

bool KivNet::SendTextMessageToPlayer(bool reliable, const Core::String& text, KivPlayer* player, bool echo) {
    return player && SendText(reliable, text, player->GetID(), nullptr, player, echo);
}

bool KivNet::RequestObjectList() {
    if (!IsCurrent() || host_ || !connected_ || !localPlayer_) return false;
    const std::int32_t id = localPlayer_->GetID();
    return Send(kObjectListRequest, &id, sizeof(id), nullptr, true);
}

// Compares address and port with every listed player, and the first match wins.
KivPlayer* KivNet::FindPlayerByAddress(const Network::Kiv_Address& address) const {
    for (const auto& player : allPlayers_->Players())
        if (SameAddress(player->GetAddress(), address)) return player.Get();
    return nullptr;
}

// ---- the host's side

bool KivNet::OnHostEvent(Network::Kiv_Event* event) {
    KivNet* net = GetCurrent();
    // The engine frees a data event's block after the call whatever the answer.
    if (!net || !event || !net->host_) return true;
    switch (event->kind) {
    case Network::kEventData:
        net->HandleHostMessage(event->messageType, event->payload, event->payloadLength, event->socketId,
                               event->address);
        break;
    case Network::kEventPeerClosed:
        // When a peer on socket 2 closes, the remote player at that address is removed.
        if (event->socketId == 2)
            if (KivPlayer* player = net->FindPlayerByAddress(event->address); player && !player->IsLocal())
                net->RemovePlayer(player);
        break;
    case Network::kEventClosed:
        // When the host's own socket 2 closes, the local player is removed.
        if (event->socketId == 2 && net->hosting_ && net->localPlayer_) net->RemovePlayer(net->localPlayer_.Get());
        break;
    default:
        break;
    }
    return true;
}

void KivNet::AnswerJoin(const Network::Kiv_Address& to, std::int32_t answer) {
    if (session_) session_->Send(2, kJoinAnswer, &answer, sizeof(answer), to);
}

void KivNet::HandleJoinRequest(const unsigned char* data, std::uint32_t size, const Network::Kiv_Address& from) {
    Core::String password;
    std::uint32_t end = 0;
    // Request: terminated password, then a player record; if either fails to read, the request is
    // dropped unanswered.
    if (!ReadText(data, size, 0, kMaxWireText, password, &end)) return;
    Core::MemoryFile file(data + end, size - end);
    KivPlayer record;
    if (!record.ReadRecord(file)) return;

    // A full session is answered kJoinFull before the password is looked at.
    if (allPlayers_->GetSize() >= static_cast<std::size_t>(maxPlayers_)) return AnswerJoin(from, kJoinFull);
    if (session_ && session_->IsPasswordProtected()) {
        const double now = NowMs();
        // Forgotten once their lock has passed, so the table stays small.
        if (failedJoins_.size() >= kMaxFailedJoinAddresses)
            std::erase_if(failedJoins_, [now](const auto& e) { return now - e.second.second >= kFailedJoinLockMs; });
        // Per address, first counts wrong passwords and second holds the time of the last failure
        // or locked-out try.
        auto& failures = failedJoins_[from.GetAddress()];
        // After kMaxFailedJoins failures the address is refused without a check, and each try
        // during the lock restarts it, so the lock ends only after kFailedJoinLockMs without
        // tries.
        if (failures.first >= kMaxFailedJoins && now - failures.second < kFailedJoinLockMs) {
            failures.second = now;
            return AnswerJoin(from, kJoinWrongPassword);
        }
        if (!session_->CheckPassword(password.c_str())) {
            // A failure after an expired lock starts the count again at 1.
            failures.first = failures.first >= kMaxFailedJoins ? 1 : failures.first + 1;
            failures.second = now;
            return AnswerJoin(from, kJoinWrongPassword);
        }
    }
    // The player is known by the connection's observed address, never as
    // a host, whatever the record says.
    Network::Kiv_Address address = from;
    address.UpdateText();
    const Core::SmartPointer<KivPlayer> player(ENGINE_NEW KivPlayer(record.GetName(), false, false, address));
    // A fresh id from NextPlayerId; if that id is already listed, the answer is kJoinDuplicateId.
    player->SetID(KivPlayer::NextPlayerId());
    if (allPlayers_->FindPlayer(player->GetID())) return AnswerJoin(from, kJoinDuplicateId);
    // Listeners can refuse the join by answering false to kJoinRequest.
    if (!Raise(ENGINE_NEW NetPlayerMessage(NetMessage::kJoinRequest, player.Get())))
        return AnswerJoin(from, kJoinRefused);
    // Order: the answer, then every listed player's record to the newcomer, then AddPlayer, which
    // tells the others. The newcomer is not yet listed during either send, so it never receives
    // its own record.
    failedJoins_.erase(from.GetAddress());
    AnswerJoin(from, player->GetID());
    SendPlayerList(player.Get());
    AddPlayer(player.Get());
}

bool KivNet::RelayToGroup(std::int32_t type, const unsigned char* data, std::uint32_t size, KivPlayer* sender,
                          std::int32_t groupId, bool* hostInGroup) {
    // The group is looked up as the sender sees it: shared, or owned by the sender.
    KivGroup* group = FindGroup(groupId, sender);
    if (!group) return false;
    // Relayed with the sender the host knows, not the one the payload names.
    std::vector<unsigned char> relayed(data, data + size);
    const std::int32_t id = sender->GetID();
    std::memcpy(relayed.data(), &id, 4);
    // Every remote member except the sender gets the copy, and hostInGroup tells the caller
    // whether the host should show it too.
    for (const auto& member : group->Players())
        if (!member->IsLocal() && member != sender)
            SendToPlayer(type, relayed.data(), static_cast<std::uint32_t>(relayed.size()), member.Get(), true);
    *hostInGroup = localPlayer_ && group->ContainsPlayer(localPlayer_.Get());
    return true;
}

void KivNet::RaiseData(const unsigned char* data, std::uint32_t size, KivPlayer* sender) {
    std::int32_t value = 0, length = 0;
    // Data layout: value at 8, length at 12, payload from 16.
    ReadI32(data, size, 8, value);
    ReadI32(data, size, 12, length);
    Raise(ENGINE_NEW NetDataMessage(NetMessage::kDataMessage, value, length, length ? data + 16 : nullptr, sender));
}

bool KivNet::HandleHostMessage(std::int32_t type, const unsigned char* data, std::uint32_t size,
                               std::int32_t socketId, const Network::Kiv_Address& from) {
    // Only a host that is hosting handles messages, only from sockets 2 and 4, and a non-empty
    // payload needs data.
    if (!IsCurrent() || !host_ || !hosting_ || (socketId != 2 && socketId != 4) || (size && !data)) return false;
    KivPlayer* sender = FindPlayerByAddress(from);
    if (type == kJoinRequest) {
        // A join request must come over socket 2 from an address that is not yet a player.
        if (socketId != 2 || sender) return false;
        HandleJoinRequest(data, size, from);
        return true;
    }
    // Everything else comes from a player, on its connection or from its
    // recorded address.
    if (!sender || sender->IsLocal()) return false;
    const Core::SmartPointer<KivPlayer> held(sender);
    std::int32_t first = 0, second = 0;
    switch (type) {
    case kGroupCreated: {
        Core::String name;
        std::uint32_t end = 0;
        // Record: group id at 4, name from 8, then 4-byte member ids to the end. Trailing bytes
        // that do not make whole ids cause the record to be refused.
        if (!ReadI32(data, size, 4, second) || !ReadText(data, size, 8, kMaxWireText, name, &end) ||
            (size - end) % 4 != 0)
            return false;
        std::size_t owned = 0;
        for (const auto& kept : groups_) owned += kept->GetOwner() == sender;
        // Each player owns at most kMaxGroupsPerPlayer groups.
        if (owned >= kMaxGroupsPerPlayer) return false;
        const Core::SmartPointer<KivGroup> group(ENGINE_NEW KivGroup(name, sender));
        group->SetID(second);
        for (std::uint32_t at = end; at < size; at += 4) {
            ReadI32(data, size, at, first);
            // Ids that match no listed player are skipped.
            if (KivPlayer* member = FindPlayer(first)) group->AddPlayer(member);
        }
        return CreateGroup(group.Get());
    }
    case kGroupDestroyed: {
        if (!ReadI32(data, size, 4, second)) return false;
        KivGroup* group = FindGroup(second, sender);
        // Only the group's owner may destroy it.
        return group && group->GetOwner() == sender && DestroyGroup(group);
    }
    case kObjectDestroyed:
        // Only the objects the sender owns.
        if (!ReadI32(data, size, 0, first) || first != sender->GetID()) return false;
        return ReceiveObjectDestroyed(data, size);
    case kTextMessage: {
        Core::String text;
        bool hostInGroup = false;
        if (!ReadI32(data, size, 4, second) || !ReadText(data, size, 8, kMaxWireText, text) ||
            !RelayToGroup(type, data, size, sender, second, &hostInGroup))
            return false;
        if (hostInGroup) Raise(ENGINE_NEW NetTextMessage(text, sender));
        return true;
    }
    case kDataMessage: {
        std::int32_t length = 0;
        bool hostInGroup = false;
        // Only 16 + length bytes are relayed, so bytes past the declared payload are dropped: size
        // 30 with length 10 relays 26.
        if (!ReadI32(data, size, 4, second) || !ReadI32(data, size, 12, length) || length < 0 ||
            static_cast<std::uint32_t>(length) > size - 16 ||
            !RelayToGroup(type, data, 16 + static_cast<std::uint32_t>(length), sender, second, &hostInGroup))
            return false;
        if (hostInGroup) RaiseData(data, size, sender);
        return true;
    }
    case kKeyboardState:
    case kMouseState: {
        // The first 4 bytes hold an id, and the rest is the device state.
        if (size < 4) return false;
        if (type == kKeyboardState) {
            if (Input::Keyboard* keyboard = sender->GetKeyboard()) keyboard->SetNetworkState(data + 4, size - 4);
        } else if (Input::Mouse* mouse = sender->GetMouse()) {
            mouse->SetNetworkState(data + 4, size - 4);
        }
        return true;
    }
    case kObjectListRequest:
        return SendAllObjects(sender);
    case kPingAnswer: {
        double sentAt = -1.0;
        // The sender's last entry gives the send time; with no entry, the ping is set to 0.
        for (const auto& [id, time] : pingTimes_)
            if (id == sender->GetID()) sentAt = time;
        sender->SetPingTime(sentAt < 0.0 ? 0.0 : NowMs() - sentAt);
        return true;
    }
    default:
        return false;
    }
}

// ---- the client's side

bool KivNet::OnClientEvent(Network::Kiv_Event* event) {
    KivNet* net = GetCurrent();
    if (!net || !event || net->host_) return true;
    switch (event->kind) {
    case Network::kEventData:
        net->HandleClientMessage(event->messageType, event->payload, event->payloadLength, event->socketId,
                                 event->address);
        break;
    case Network::kEventClosed:
    case Network::kEventPeerClosed:
        if (event->socketId == 3 && net->connected_ && net->localPlayer_) net->RemovePlayer(net->localPlayer_.Get());
        break;
    default:
        break;
    }
    return true;
}

bool KivNet::HandleClientMessage(std::int32_t type, const unsigned char* data, std::uint32_t size,
                                 std::int32_t socketId, const Network::Kiv_Address& from) {
    if (!IsCurrent() || host_ || (size && !data)) return false;
    // Socket 1 carries only announcements, and they count only before joining.
    if (socketId == 1) {
        KivBroadcast record;
        // The announced address must be the one it came from.
        if (type != kAnnouncement || connected_ || !ParseAnnouncement(data, size, record) ||
            record.address.GetAddress() != from.GetAddress())
            return false;
        UpdateSession(record);
        return true;
    }
    // Datagrams count only from the host's address.
    if (socketId == 5 ? !SameAddress(from, serverAddress_) : socketId != 3) return false;
    if (type == kJoinAnswer) {
        // A join answer counts only over socket 3.
        if (socketId != 3) return false;
        HandleJoinAnswer(data, size);
        return true;
    }
    if (!localPlayer_) return false;
    switch (type) {
    case kPlayerJoined:
    case kPlayerLeft: {
        if (socketId != 3) return false;
        Core::MemoryFile file(data, size);
        const Core::SmartPointer<KivPlayer> player(ENGINE_NEW KivPlayer());
        if (!player->ReadRecord(file)) return false;
        // RemovePlayer goes by the record's id and host flag, so a leave can end the session.
        if (type == kPlayerLeft) return RemovePlayer(player.Get());
        // The client's own record and ids of 0 or less are ignored.
        if (player->GetID() == localPlayer_->GetID() || player->GetID() <= 0) return false;
        if (player->IsHost()) {
            Network::Kiv_Address peer;
            // A host record takes the peer address of socket 3 in place of the address it carried.
            if (session_ && session_->GetPeerAddress(3, peer)) player->SetAddress(peer);
        }
        return AddPlayer(player.Get());
    }
    case kObjectCreated:
        return socketId == 3 && ReceiveObjectCreated(data, size);
    case kObjectDestroyed:
        return socketId == 3 && ReceiveObjectDestroyed(data, size);
    case kObjectState:
        // Object states may arrive over socket 3 or socket 5.
        return ReceiveObjectState(data, size);
    case kObjectList:
        return socketId == 3 && ReceiveObjectList(data, size);
    case kTextMessage: {
        std::int32_t senderId = 0;
        Core::String text;
        // The text starts at 8, past the sender id and the recipient.
        if (!ReadI32(data, size, 0, senderId) || !ReadText(data, size, 8, kMaxWireText, text)) return false;
        KivPlayer* sender = FindPlayer(senderId);
        if (!sender || sender->IsLocal()) return false;
        Raise(ENGINE_NEW NetTextMessage(text, sender));
        return true;
    }
    case kDataMessage: {
        std::int32_t senderId = 0, length = 0;
        if (!ReadI32(data, size, 0, senderId) || !ReadI32(data, size, 12, length) || length < 0 ||
            static_cast<std::uint32_t>(length) > size - 16)
            return false;
        KivPlayer* sender = FindPlayer(senderId);
        if (!sender || sender->IsLocal()) return false;
        RaiseData(data, size, sender);
        return true;
    }
    case kLevelName: {
        Core::String name;
        if (!ReadText(data, size, 0, kMaxWireText, name)) return false;
        Game* game = Game::GetGame();
        Level* level = game ? game->GetCurrentLevel() : nullptr;
        // Nothing happens when the current level already has that name.
        if (!game || (level && level->GetName() == name)) return false;
        game->GoToLevel(name);
        return true;
    }
    case kPing: {
        if (!connected_) return false;
        const std::int32_t id = localPlayer_->GetID();
        // The answer is unreliable and carries the client's id.
        return Send(kPingAnswer, &id, sizeof(id), nullptr, false);
    }
    default:
        return false;
    }
}

}  // namespace Kivo
