// The multiplayer manager's players and groups.

#include "Core_MemoryFile.h"
#include "Kivo_KivNet.h"
#include "Kivo_NetMessage.h"

#include <algorithm>

namespace Kivo {

namespace {

// Adds and removes players, hands player lists to newcomers, and creates and destroys groups.
// PlayerRecord turns a player into the bytes that kPlayerJoined and kPlayerLeft carry. On the
// host, AddPlayer and RemovePlayer send that record to every non-local member, and SendPlayerList
// sends every member's record to one player. Removing the local player, or the host player while
// connected or hosting, ends the session. The host stores groups directly, while a client sends
// its group to the host and keeps it only when the send succeeds.
std::vector<unsigned char> PlayerRecord(const KivPlayer& player) {
    Core::MemoryFile file;
    player.WriteRecord(file);
    return file.GetBuffer().bytes;
}

}  // namespace

bool KivNet::AddPlayer(KivPlayer* player) {
    // A player whose id is already listed is refused.
    if (!IsCurrent() || !player || allPlayers_->FindPlayer(player->GetID())) return false;
    const Core::SmartPointer<KivPlayer> held(player);
    if (hosting_) {
        player->CreateRemoteInput();
        // The record goes out before the player is listed, so the new player is not sent its own
        // record here.
        const std::vector<unsigned char> record = PlayerRecord(*player);
        for (const auto& member : allPlayers_->Players())
            if (!member->IsLocal())
                SendToPlayer(kPlayerJoined, record.data(), static_cast<std::uint32_t>(record.size()), member.Get(),
                             true);
    }
    allPlayers_->AddPlayer(player);
    Raise(ENGINE_NEW NetPlayerMessage(NetMessage::kPlayerJoined, player));
    return true;
}

void KivNet::EndSession() {
    Raise(ENGINE_NEW NetSessionMessage(NetMessage::kSessionLost, serverAddress_));
    allPlayers_->Clear();
    localPlayer_ = nullptr;
}

bool KivNet::RemovePlayer(KivPlayer* player) {
    if (!IsCurrent() || !player) return false;
    const Core::SmartPointer<KivPlayer> held(player);
    // Listeners hear of the leave before the player is taken off the list, and held keeps the
    // player alive through both steps.
    Raise(ENGINE_NEW NetPlayerMessage(NetMessage::kPlayerLeft, player));
    const bool removed = allPlayers_->RemovePlayer(player->GetID());
    // Only the players still listed hear of the leave, since the removed player is no longer among
    // them.
    if (hosting_) {
        const std::vector<unsigned char> record = PlayerRecord(*player);
        for (const auto& member : allPlayers_->Players())
            if (!member->IsLocal())
                SendToPlayer(kPlayerLeft, record.data(), static_cast<std::uint32_t>(record.size()), member.Get(),
                             true);
    }
    const bool local = localPlayer_ && player->GetID() == localPlayer_->GetID();
    // A client that loses its own player or the host stops being connected, and a host that
    // removes the host player stops hosting. Both cases end with EndSession, which clears every
    // player.
    if ((local || player->IsHost()) && connected_) {
        connected_ = false;
        EndSession();
    } else if (player->IsHost() && hosting_) {
        hosting_ = false;
        EndSession();
    }
    return removed;
}

KivPlayer* KivNet::FindPlayer(std::int32_t id) const { return allPlayers_->FindPlayer(id); }

KivPlayer* KivNet::FindPlayerByName(const Core::String& name) const { return allPlayers_->FindPlayerByName(name); }

bool KivNet::SendPlayerList(KivPlayer* player) {
    if (!IsCurrent() || !hosting_ || !player) return false;
    bool sent = true;
    for (const auto& member : allPlayers_->Players()) {
        const std::vector<unsigned char> record = PlayerRecord(*member);
        // Sending carries on after a failure, and the result is true only if every member's record
        // was sent.
        sent = SendToPlayer(kPlayerJoined, record.data(), static_cast<std::uint32_t>(record.size()), player, true) &&
               sent;
    }
    return sent;
}

KivGroup* KivNet::FindGroup(std::int32_t id, KivPlayer* player) const {
    // A group with no owner matches any player; an owned group matches only the given player, or
    // the local player when none is given.
    KivPlayer* owner = player ? player : localPlayer_.Get();
    for (const auto& group : groups_)
        if (group->GetID() == id && (!group->GetOwner() || group->GetOwner() == owner)) return group.Get();
    return nullptr;
}

KivGroup* KivNet::FindGroupByName(const Core::String& name, KivPlayer* player) const {
    KivPlayer* owner = player ? player : localPlayer_.Get();
    for (const auto& group : groups_)
        if (group->GetName() == name && (!group->GetOwner() || group->GetOwner() == owner)) return group.Get();
    return nullptr;
}

bool KivNet::CreateGroup(KivGroup* group) {
    if (!IsCurrent() || !localPlayer_ || !group) return false;
    // A group kept already (All_Players among them) is not kept twice.
    if (std::find(groups_.begin(), groups_.end(), group) != groups_.end()) return false;
    const Core::SmartPointer<KivGroup> held(group);
    // On the host the group is only stored, and only while hosting.
    if (host_) {
        if (!hosting_) return false;
        groups_.emplace_back(group);
        return true;
    }
    if (!connected_) return false;
    group->SetOwner(localPlayer_.Get());
    // An empty group is refused, after its owner has already been set.
    if (group->GetSize() == 0) return false;
    Core::MemoryFile file;
    // Record: owner id, group id, terminated name, then one id per member; the host reads member
    // ids until the payload ends.
    file << localPlayer_->GetID() << group->GetID();
    WriteTerminatedText(file, group->GetName());
    for (const auto& member : group->Players()) file << member->GetID();
    // True is returned once the record has been tried; groups_ gains the group only when Send
    // succeeds.
    if (Send(kGroupCreated, file.GetData(), file.GetSize(), nullptr, true)) groups_.emplace_back(group);
    return true;
}

bool KivNet::DestroyGroup(KivGroup* group) {
    // allPlayers_ is never destroyed.
    if (!IsCurrent() || !localPlayer_ || !group || group == allPlayers_) return false;
    const auto erase = [this, group] {
        groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
    };
    if (host_) {
        if (!hosting_) return false;
        erase();
        return true;
    }
    if (!connected_) return false;
    Core::MemoryFile file;
    file << localPlayer_->GetID() << group->GetID();
    if (Send(kGroupDestroyed, file.GetData(), file.GetSize(), nullptr, true)) erase();
    return true;
}

}  // namespace Kivo
