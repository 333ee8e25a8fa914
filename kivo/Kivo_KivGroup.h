#pragma once
// Kivo::KivGroup: a named set of session players, kept sorted by player id
// (ascending) with no id twice. Every manager holds the group "All_Players"
// (id 1, no owner) with every player of the session; groups that players
// make take their ids from a process-wide counter that starts above 1, so a
// recipient id of 1 always means All_Players. Not created by class name;
// known to scripts as "KivGroup".

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Kivo_KivPlayer.h"
#include "Network_Address.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class KivGroup : public Core::Object {
public:
    using PlayerList = std::vector<Core::SmartPointer<KivPlayer>>;

    static constexpr std::int32_t kAllPlayersId = 1;
    static constexpr const char* kAllPlayersName = "All_Players";

    // The next group id; holds the owner (none allowed).
    KivGroup(const Core::String& name, KivPlayer* owner);
    // The group All_Players: id 1, no owner.
    static Core::SmartPointer<KivGroup> MakeAllPlayers();

    // With the metatable "KivGroup".
    int PushToLua(lua_State* state) override;

    const Core::String& GetName() const { return name_; }
    std::int32_t GetID() const { return id_; }
    // A received group-created message carries the id its maker gave it.
    void SetID(std::int32_t id) { id_ = id; }
    KivPlayer* GetOwner() const { return owner_.Get(); }
    void SetOwner(KivPlayer* player) { owner_ = player; }

    // The players in id order (the list itself, and a copy of it).
    const PlayerList& Players() const { return players_; }
    PlayerList GetPlayers() const { return players_; }
    std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(players_.size()); }

    KivPlayer* FindPlayer(std::int32_t id) const;
    KivPlayer* FindPlayerByName(const Core::String& name) const;
    // Equal port and IPv4 address.
    KivPlayer* FindPlayerByAddress(const Network::Kiv_Address& address) const;
    bool ContainsPlayer(const KivPlayer* player) const { return player && FindPlayer(player->GetID()); }

    // False for none or when a player with the same id is present; else the
    // player takes its place by id.
    bool AddPlayer(KivPlayer* player);
    // The first match leaves the list and is released; false when none.
    bool RemovePlayer(std::int32_t id);
    bool RemovePlayerByName(const Core::String& name);
    void Clear() { players_.clear(); }

private:
    KivGroup(const Core::String& name, std::int32_t id) : name_(name), id_(id) {}

    Core::String name_;
    std::int32_t id_ = 0;
    Core::SmartPointer<KivPlayer> owner_;
    PlayerList players_;
};

}  // namespace Kivo
