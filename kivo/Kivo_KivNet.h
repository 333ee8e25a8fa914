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
// Sessions: Initialize makes a network-engine session (host or client),
// HostSession starts listening and announcing, JoinSession runs the join
// handshake, Update drains the session's events on the calling (main)
// thread and makes the timed sends. Sockets: 0 the host's announcements,
// 1 the client's discovery listener, 2 the host's listener, 3 the client's
// connection, 4 the host's datagrams, 5 the client's datagrams.
//
// Peers are not trusted. The host knows a sender by the address its
// connection or datagram came from (each player's address is the one its
// connection was observed to have at join time), never by an id inside the
// payload; a client accepts datagrams only from the host's address and
// announcements only when their address is their source's. Every length,
// count and text from the wire is checked against its payload.
//
// OpenHostSide and OpenClientSide open a side without a session (the
// records tests use them): what would travel is then collected, one message
// per recipient, in the outbox.
//
// Scripts know the manager as "KivNet": its script functions act on the
// current manager, whichever manager was pushed, and answer false or nothing
// while there is none (a script's value outlives any manager safely).

#include "Core_Scriptable.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Kivo_KivBroadcast.h"
#include "Kivo_KivGroup.h"
#include "Kivo_KivPlayer.h"
#include "Network_Address.h"
#include "Network_Manager.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Kivo {

class GameObject;
class NetMessage;
class NetworkFile;

class KivNet final : public Core::Scriptable {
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

    // Join answers below zero.
    enum JoinAnswer : std::int32_t {
        kJoinFull = -1,
        kJoinWrongPassword = -2,
        kJoinDuplicateId = -3,
        kJoinRefused = -4,
        // The client's own: the host did not answer in time, closed, or could
        // not be reached.
        kJoinNoAnswer = -5,
    };
    // The fixed part of an announcement, before the two texts.
    static constexpr std::uint32_t kAnnouncementFixedBytes = 29;
    // Wrong passwords one IPv4 address may give before its join requests
    // are refused unchecked, and for how long after its last one.
    static constexpr int kMaxFailedJoins = 5;
    static constexpr double kFailedJoinLockMs = 30000.0;
    static constexpr std::size_t kMaxFailedJoinAddresses = 256;
    // Groups one client may have the host keep.
    static constexpr std::size_t kMaxGroupsPerPlayer = 64;
    // The longest password, text or level name taken from the wire.
    static constexpr std::uint32_t kMaxWireText = 4096;

    // Makes the group All_Players (id 1) as the first group.
    KivNet();
    KivNet(const KivNet&) = delete;
    KivNet& operator=(const KivNet&) = delete;
    // Stops being the current manager.
    ~KivNet();

    // The current manager, or null.
    static KivNet* GetCurrent();
    // With the metatable "KivNet" (see above).
    int PushToLua(lua_State* state) override;

    // ---- sessions

    // Makes this the current manager with a session: a client's (empty name
    // and password) opens its discovery listener on `discoveryPort`. False
    // when another manager (or this one) is current or the session or
    // listener cannot be made; nothing is left current then. A send rate of
    // 0 becomes 1. Players and groups of an earlier session are dropped.
    bool Initialize(bool host, EventCallback callback, const Core::String& name, const Core::String& password,
                    int drainBudgetMs, int idleWaitMs, int sendRate, int discoveryPort, int listenPort);
    // Host, initialised, not yet hosting: listens on the host address and the
    // listen port, opens the datagram socket on the same address, starts the
    // announcements (every `interval` seconds), raises event 0 and adds the
    // local player. Undoes what it made and answers false on any failure.
    bool HostSession(const Core::String& playerName, std::int32_t maxPlayers, std::int32_t scope, float interval);
    // Client, initialised, not connected: the join handshake. Waits for the
    // answer no longer than the receive timeout of the network settings.
    // True once joined (events 3 and 1); false otherwise, with event 3 and a
    // negative answer when the request went out, and no local player left.
    bool JoinSession(const Core::String& playerName, const Network::Kiv_Address& host,
                     const Core::String& password);
    Network::Kiv_Session* GetSession() const { return session_; }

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
    // emptied, the session is destroyed (once the events being handled are
    // done, when called from a hook) and the manager is no longer current.
    // Players, groups and flags stay as they are.
    bool Shutdown();
    // Every remote player's keyboard (on the host not its own player's) is
    // reset, so it holds only the keys of the states the next drain applies.
    void ResetRemoteKeyboards(float dt);
    // The frame's network work, on the calling (main) thread. The send timer
    // and the heard sessions' ages count dt. Host: pings to every remote
    // player, the announcement refreshed, the session's events drained
    // (within the drain budget, waiting up to the idle wait when none is
    // queued); then, once per send interval, the level name and every network
    // object's state to all. Client: once per send interval the keyboard
    // (when a key is down) and mouse states; then the drain. After a send
    // pass the timer keeps at most dt, so slow frames never build a backlog.
    void Update(float dt);
    bool IsNetworkGame() const;
    bool IsServer() const;
    bool IsHosting() const { return hosting_; }
    bool IsConnected() const { return connected_; }
    bool StartDiscovery();

    // The sessions heard so far, in the order heard.
    const std::vector<KivBroadcast>& GetDiscoveredSessions() const { return discovered_; }
    // A record with the address (port and IPv4) of a stored one replaces it;
    // any other is appended.
    void UpdateSession(const KivBroadcast& record);
    // Every stored session ages by dt; those that reach the time-out go.
    void AgeSessions(float dt);
    float GetBroadcastTimeOut() const { return broadcastTimeout_; }
    // Send passes made so far, and the time since the last one.
    std::uint64_t GetSendPasses() const { return sendPasses_; }
    float GetSendTimer() const { return sendTimer_; }
    std::int32_t GetMeasuredSendRate() const { return measuredRate_; }

    // The announcement record and its reader. The reader fails when the
    // payload is shorter than the fixed part, a text does not end inside it,
    // or the address is not IPv4.
    static std::vector<unsigned char> BuildAnnouncement(const Network::Kiv_Address& address,
                                                        std::int32_t maxPlayers, std::int32_t players,
                                                        bool passwordRequired, const Core::String& name,
                                                        const Core::String& networkId);
    static bool ParseAnnouncement(const void* data, std::uint32_t size, KivBroadcast& out);

    // The session callbacks (main thread, inside Update's drain).
    static bool OnHostEvent(Network::Kiv_Event* event);
    static bool OnClientEvent(Network::Kiv_Event* event);
    // One received message on one side, from the socket and address the
    // engine reported. Each answers whether it acted on it.
    bool HandleHostMessage(std::int32_t type, const unsigned char* data, std::uint32_t size, std::int32_t socketId,
                           const Network::Kiv_Address& from);
    bool HandleClientMessage(std::int32_t type, const unsigned char* data, std::uint32_t size,
                             std::int32_t socketId, const Network::Kiv_Address& from);

    // ---- texts and requests

    // Text to everybody (recipient 1), to a group or to one player; with
    // echo, event 6 follows a successful send with the local player as sender.
    bool SendTextMessage(bool reliable, const Core::String& text, bool echo);
    bool SendTextMessageToGroup(bool reliable, const Core::String& text, KivGroup* group, bool echo);
    bool SendTextMessageToPlayer(bool reliable, const Core::String& text, KivPlayer* player, bool echo);
    // Client, connected: asks the host for every network object (message 16).
    bool RequestObjectList();
    // The player whose recorded address equals `address` (port and IPv4).
    KivPlayer* FindPlayerByAddress(const Network::Kiv_Address& address) const;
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
    // kept; a group without players is neither sent nor kept. False for a
    // group kept already.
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
    void LeaveCurrent();
    // Event 0, hosting, and the local player (host) added.
    void StartHosting(const Core::String& playerName);
    // Hands a new event to the callback and releases it; the callback's answer.
    bool Raise(NetMessage* message);
    void EndSession();
    void QueueSend(std::int32_t type, const void* data, std::uint32_t length, std::int32_t recipient, bool reliable);
    bool InsertCreated(CreationEntry& entry);
    bool Transmit(std::int32_t type, const void* data, std::uint32_t length, KivPlayer* player, bool reliable);
    bool SendText(bool reliable, const Core::String& text, std::int32_t recipient, KivGroup* group,
                  KivPlayer* player, bool echo);
    void HandleJoinRequest(const unsigned char* data, std::uint32_t size, const Network::Kiv_Address& from);
    void AnswerJoin(const Network::Kiv_Address& to, std::int32_t answer);
    void HandleJoinAnswer(const unsigned char* data, std::uint32_t size);
    bool RelayToGroup(std::int32_t type, const unsigned char* data, std::uint32_t size, KivPlayer* sender,
                      std::int32_t groupId, bool* hostInGroup);
    void RaiseData(const unsigned char* data, std::uint32_t size, KivPlayer* sender);
    void DropLocalPlayer();
    void CountSendPass(float dt);
    void SendPing();
    void RefreshBroadcast();
    void SendInput();
    void DrainSession();
    void DestroySession();

    Network::Kiv_Network_Manager networkManager_;
    Network::Kiv_Session* session_ = nullptr;
    double drainBudgetMs_ = 5.0;
    double idleWaitMs_ = 3.0;
    int discoveryPort_ = 0;
    int listenPort_ = 0;
    std::int32_t scope_ = 1;
    float broadcastInterval_ = 0.25f;
    std::int32_t maxPlayers_ = 0;
    Core::String sessionName_;
    std::int32_t sendRate_ = 1;
    std::int32_t measuredRate_ = 1;
    std::int32_t sendsThisSecond_ = 0;
    float sendInterval_ = 1.0f;
    float sendTimer_ = 0.0f;
    float secondTimer_ = 0.0f;
    std::uint64_t sendPasses_ = 0;
    float broadcastTimeout_ = 0.5f;
    std::vector<std::pair<std::int32_t, double>> pingTimes_;
    // Wrong passwords per IPv4 address: count and time of the last.
    std::map<std::uint32_t, std::pair<int, double>> failedJoins_;
    // The join in progress: the answer, once one arrived.
    bool joinAnswered_ = false;
    // Events are being handled (a drain, the join's wait); a Shutdown then
    // leaves the session's destruction until they are done.
    bool handlingEvents_ = false;
    bool destroyPending_ = false;
    std::int32_t joinAnswer_ = 0;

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
