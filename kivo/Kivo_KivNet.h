#pragma once
// Kivo::KivNet: the game's multiplayer manager. One manager at a time is the
// process's current one; while there is none (a game that never went
// online) every operation does nothing or answers false, and the game's
// frame calls it all the same.
//
// It keeps the session's players (the group All_Players, the local one
// included, sorted by id) and further groups, the objects shared through the
// session (network objects: on the host those it shares, on a client the
// clones it made) and the prototypes registered by name that clients clone
// them from. Shared objects go host to clients only, as records built in
// Kivo::NetworkFile:
//   creation entry (messages 7 and 13): i32 layer index in the level, the
//     prototype name (string), the object's network creation record;
//     message 13 is an i32 count and that many entries;
//   state entry (message 9): i32 number of network objects the host holds,
//     i32 owner, i32 object id, the object's sync record;
//   destruction (message 8): i32 owner, i32 object id.
// Every received record is read whole and checked before anything is
// applied: a record that overruns its payload, a negative or oversized
// length or count, drops the message with nothing changed. A list stops at
// the first entry whose prototype is not registered here (its record cannot
// be stepped over); the entries before it are kept.
//
// This build has no session layer: a side is opened by OpenHostSide or
// OpenClientSide (the work hosting or a successful join ends with), and
// what a session would transmit is collected, one message per recipient, in
// the outbox.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Kivo_KivBroadcast.h"
#include "Kivo_KivGroup.h"
#include "Kivo_KivPlayer.h"
#include "Network_Address.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class GameObject;
class NetMessage;
class NetworkFile;

class KivNet {
public:
    // The message types of the session protocol.
    enum MessageType : std::int32_t {
        kAnnouncement = 0,
        kJoinRequest = 1,
        kJoinAnswer = 2,
        kPlayerJoined = 3,
        kPlayerLeft = 4,
        kGroupCreated = 5,
        kGroupDestroyed = 6,
        kObjectCreated = 7,
        kObjectDestroyed = 8,
        kObjectState = 9,
        kTextMessage = 10,
        kDataMessage = 11,
        kLevelName = 12,
        kObjectList = 13,
        kKeyboardState = 14,
        kMouseState = 15,
        kObjectListRequest = 16,
        kPing = 17,
        kPingAnswer = 18,
    };

    // The game's event dispatcher; its answer matters only for join requests.
    using EventCallback = bool (*)(NetMessage*);

    // One message as a session would send it. `recipient` is the player id
    // the host sends to; a client's messages go to the host (recipient 0).
    struct OutgoingMessage {
        std::int32_t type = 0;
        std::vector<unsigned char> payload;
        std::int32_t recipient = 0;
        bool reliable = true;
    };

    // One creation entry read from a message: the clone made from the
    // prototype the entry names, loaded from its record, and the layer index.
    struct CreationEntry {
        std::int32_t layerIndex = 0;
        Core::SmartPointer<GameObject> object;
    };

    // Smallest creation entry: the layer index and the name's length.
    static constexpr std::uint32_t kMinCreationEntryBytes = 8;

    // Makes the group All_Players (id 1) as the first group.
    KivNet();
    KivNet(const KivNet&) = delete;
    KivNet& operator=(const KivNet&) = delete;
    // Stops being the current manager.
    ~KivNet();

    // The current manager, or null.
    static KivNet* GetCurrent();

    // ---- sides

    // This manager becomes the current one hosting a session whose listener
    // has `address`: event 0 is raised, and the local player (name, local,
    // host, the address, the next player id) is added. False when another
    // manager is current, or this one is already.
    bool OpenHostSide(EventCallback callback, const Core::String& playerName, const Network::Kiv_Address& address);
    // This manager becomes the current one as a client connected to `server`
    // with the id the host gave its player (made local, not host, at
    // `localAddress`, and added). False as above.
    bool OpenClientSide(EventCallback callback, const Core::String& playerName, std::int32_t playerId,
                        const Network::Kiv_Address& localAddress, const Network::Kiv_Address& server);

    // False when this is not the current manager; else both object lists are
    // emptied and the manager is no longer current. Players, groups and flags
    // stay as they are.
    bool Shutdown();
    // The remote players' keyboards and the session's events and sends.
    void ResetRemoteKeyboards(float dt);
    void Update(float dt);
    bool IsNetworkGame() const;
    bool IsServer() const;
    bool IsHosting() const { return hosting_; }
    bool IsConnected() const { return connected_; }
    bool StartDiscovery();

    // The sessions heard so far, in the order heard.
    const std::vector<KivBroadcast>& GetDiscoveredSessions() const { return discovered_; }
    // The identifier the game keeps sessions by; kept across shut-downs.
    void SetNetworkId(const Core::String& id) { networkId_ = id; }
    const Core::String& GetNetworkId() const { return networkId_; }

    // ---- sends

    // Host, while hosting: one message to every non-local player of the
    // group (All_Players for none); client, while connected: one to the host.
    // False otherwise.
    bool Send(std::int32_t type, const void* data, std::uint32_t length, KivGroup* group, bool reliable);
    bool SendToPlayer(std::int32_t type, const void* data, std::uint32_t length, KivPlayer* player, bool reliable);
    // The messages sent so far (the outbox empties).
    std::vector<OutgoingMessage> TakeOutbox();

    // ---- players and groups

    // False without an open side or for a player whose id All_Players holds.
    // While hosting the player gets a remote keyboard and mouse and its record
    // goes as message 3 to every non-local member of All_Players (before it
    // joins them). Then it joins All_Players and event 4 is raised.
    bool AddPlayer(KivPlayer* player);
    // Event 5 with `player`; All_Players drops the member with its id; while
    // hosting its record goes as message 4 to the remaining non-local members.
    // Removing the local player of a connected client, or the host's player,
    // ends the session: event 8, All_Players emptied, local player released.
    bool RemovePlayer(KivPlayer* player);
    KivPlayer* FindPlayer(std::int32_t id) const;
    KivPlayer* FindPlayerByName(const Core::String& name) const;
    // While hosting: one message 3 per member of All_Players to `player`.
    bool SendPlayerList(KivPlayer* player);
    KivGroup* GetAllPlayers() const { return allPlayers_.Get(); }
    const std::vector<Core::SmartPointer<KivGroup>>& GetGroups() const { return groups_; }
    KivPlayer* GetLocalPlayer() const { return localPlayer_.Get(); }
    const Network::Kiv_Address& GetServerAddress() const { return serverAddress_; }
    // The first group with that id (name) whose owner is none or `player`
    // (the local player for none).
    KivGroup* FindGroup(std::int32_t id, KivPlayer* player = nullptr) const;
    KivGroup* FindGroupByName(const Core::String& name, KivPlayer* player = nullptr) const;
    // Host: kept. Client: owned by the local player, sent as message 5 and
    // kept; a group without players is neither sent nor kept.
    bool CreateGroup(KivGroup* group);
    // Host: dropped. Client: message 6, then dropped.
    bool DestroyGroup(KivGroup* group);

    // ---- prototypes

    // False for none or a name already registered; else the object takes the
    // name as its prototype name and is kept. Needs no session.
    bool AddBaseNetObject(GameObject* object, const Core::String& name);
    GameObject* FindPrototype(const Core::String& name) const;
    const std::vector<Core::SmartPointer<GameObject>>& GetPrototypes() const { return prototypes_; }
    void ClearNamedObjects();

    // ---- network objects

    // Host only, with a local player while hosting, for an object not yet
    // registered: a new identity (owner: the player's id, the local player's
    // for none; the next object id; issued here), message 7 with its creation
    // entry to every remote player, and the object joins the list.
    bool AddNetObject(GameObject* object, std::int32_t layerIndex, KivPlayer* owner);
    // With a local player and an open side: the object joins the list.
    bool AddRemoteNetObject(GameObject* object);
    // With a local player, an open side and an object with an identity:
    // message 8 to all; the host then forgets the object (true), a client
    // keeps it (false).
    bool RemoveNetObject(GameObject* object);
    // With a local player and an open side: the object leaves the list.
    bool ForgetNetObject(GameObject* object);
    // Every network object leaves its layer directly; the list empties.
    void ClearNetObjects();
    // Every network object owned by the player is removed through its
    // layer's removal of network objects.
    void RemoveNetObjectsControlledBy(KivPlayer* player);
    // The first network object, not yet ended, with that identity.
    GameObject* FindNetObject(std::int32_t owner, std::int32_t objectId) const;
    const std::vector<Core::SmartPointer<GameObject>>& GetNetObjects() const { return netObjects_; }
    // Host: message 13 with every network object to the player; nothing
    // without a player or network objects.
    bool SendAllObjects(KivPlayer* player);
    // Host: one message 9 per network object to all, unreliably.
    void SendObjectStates();

    // ---- records

    static void WriteCreationEntry(NetworkFile& file, GameObject& object, std::int32_t layerIndex);
    static void WriteStateEntry(NetworkFile& file, GameObject& object, std::int32_t objectCount);
    static void WriteDestruction(Core::File& file, std::int32_t owner, std::int32_t objectId);
    // Reads one creation entry. False with the file intact when it names no
    // registered prototype (nothing after it is read); false with the file
    // failed when the entry is malformed.
    bool ReadCreationEntry(NetworkFile& file, CreationEntry& entry) const;
    // A message 13 payload: the entries up to the first unknown prototype.
    // False (entries empty) when the payload is malformed.
    bool ReadObjectList(const void* data, std::uint32_t size, std::vector<CreationEntry>& entries) const;

    // Received messages (a client's, and the host's for message 8). Each
    // answers whether it applied anything.
    // 7: after the first full list, the clone joins the layer with the
    // entry's index in the current level and the network objects. Dropped
    // when the index names no layer, or the record carries no identity or
    // one a network object already has.
    bool ReceiveObjectCreated(const void* data, std::uint32_t size);
    // 13: the network-object list empties, every entry read is inserted as
    // for message 7 and the local player is synced.
    bool ReceiveObjectList(const void* data, std::uint32_t size);
    // 9: after the first full list, the matching object reads its sync record.
    bool ReceiveObjectState(const void* data, std::uint32_t size);
    // 8: the matching object leaves its layer and the list; the host relays
    // the message to every remote player.
    bool ReceiveObjectDestroyed(const void* data, std::uint32_t size);

private:
    bool IsCurrent() const { return GetCurrent() == this; }
    // A local player on a current manager that hosts or is connected.
    bool HasActiveSide() const;
    bool OpenSide(EventCallback callback);
    // Hands a new event to the callback and releases it; the callback's answer.
    bool Raise(NetMessage* message);
    void EndSession();
    void QueueSend(std::int32_t type, const void* data, std::uint32_t length, std::int32_t recipient, bool reliable);
    bool InsertCreated(CreationEntry& entry);

    std::vector<KivBroadcast> discovered_;
    Core::String networkId_;
    EventCallback callback_ = nullptr;
    bool host_ = false;
    bool hosting_ = false;
    bool connected_ = false;
    Core::SmartPointer<KivGroup> allPlayers_;
    std::vector<Core::SmartPointer<KivGroup>> groups_;
    Core::SmartPointer<KivPlayer> localPlayer_;
    Network::Kiv_Address serverAddress_;
    std::vector<Core::SmartPointer<GameObject>> netObjects_;
    std::vector<Core::SmartPointer<GameObject>> prototypes_;
    std::vector<OutgoingMessage> outbox_;
};

}  // namespace Kivo
