/*
 * Keeps each group's player list sorted ascending by id, with no id twice. AddPlayer keeps that
 * order by refusing ids already present and inserting at the position found by binary search.
 * Lookups and removals are linear scans that act on the first match, and a removed player's smart
 * pointer is released with its list entry. Groups made by players take their ids from a file-level
 * counter.
 */
#include "Kivo_KivGroup.h"

#include <algorithm>

namespace Kivo {

namespace {

// Group ids made by players start above All_Players' id.
std::int32_t g_groupCounter = KivGroup::kAllPlayersId;

}  // namespace

// The counter is pre-incremented from kAllPlayersId (1), so the first group made this way gets 2
// and the next 3. It is shared by the whole process and never goes back down.
KivGroup::KivGroup(const Core::String& name, KivPlayer* owner) : name_(name), id_(++g_groupCounter), owner_(owner) {}

Core::SmartPointer<KivGroup> KivGroup::MakeAllPlayers() {
    // This goes through the private constructor, which sets id 1 directly, leaves the owner empty
    // and does not touch the counter.
    return Core::SmartPointer<KivGroup>(ENGINE_NEW KivGroup(kAllPlayersName, kAllPlayersId));
}

KivPlayer* KivGroup::FindPlayer(std::int32_t id) const {
    for (const auto& player : players_)
        if (player->GetID() == id) return player.Get();
    return nullptr;
}

KivPlayer* KivGroup::FindPlayerByName(const Core::String& name) const {
    for (const auto& player : players_)
        if (player->GetName() == name) return player.Get();
    return nullptr;
}

KivPlayer* KivGroup::FindPlayerByAddress(const Network::Kiv_Address& address) const {
    for (const auto& player : players_)
        if (player->GetAddress() == address) return player.Get();
    return nullptr;
}

bool KivGroup::AddPlayer(KivPlayer* player) {
    if (!player || FindPlayer(player->GetID())) return false;
    // Insertion goes after the last id not greater than the new one. With ids 2, 5 and 9, adding 7
    // lands before 9. The duplicate check above means no equal id is ever present here.
    const auto at = std::upper_bound(players_.begin(), players_.end(), player->GetID(),
                                     [](std::int32_t id, const auto& p) { return id < p->GetID(); });
    players_.insert(at, Core::SmartPointer<KivPlayer>(player));
    return true;
}

bool KivGroup::RemovePlayer(std::int32_t id) {
    // This is a linear search rather than a binary one, so it does not depend on the sort order.
    const auto it = std::find_if(players_.begin(), players_.end(), [id](const auto& p) { return p->GetID() == id; });
    if (it == players_.end()) return false;
    players_.erase(it);
    return true;
}

bool KivGroup::RemovePlayerByName(const Core::String& name) {
    const auto it =
        std::find_if(players_.begin(), players_.end(), [&name](const auto& p) { return p->GetName() == name; });
    if (it == players_.end()) return false;
    players_.erase(it);
    return true;
}

}  // namespace Kivo
