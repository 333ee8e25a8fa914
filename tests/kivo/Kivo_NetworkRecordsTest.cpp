// Players, groups, the network file and the manager's player and object
// lists, on byte buffers and without a Game.

#include "KivoNetTestSupport.h"

#include "Core_MemoryFile.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivComponentManager.h"
#include "Kivo_KivGroup.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Core::SmartPointer;
using namespace KivoNetTest;

// A heap player with the given id and name, for adding to groups and managers.
SmartPointer<Kivo::KivPlayer> Player(std::int32_t id, const char* name = "p") {
    SmartPointer<Kivo::KivPlayer> player(ENGINE_NEW Kivo::KivPlayer(id));
    player->SetName(name);
    return player;
}

// Member ids in the group's own order, which the checks below expect to be ascending.
std::vector<std::int32_t> Ids(const Kivo::KivGroup& group) {
    std::vector<std::int32_t> ids;
    for (const auto& player : group.Players()) ids.push_back(player->GetID());
    return ids;
}

// A new manager starts with exactly one group, All_Players, with id 1 and no owner.
TEST(KivGroupTest, SortedByIdNoDuplicatesAndAllPlayersIsOne) {
    Kivo::KivNet manager;
    Kivo::KivGroup* all = manager.GetAllPlayers();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetID(), 1);
    EXPECT_EQ(all->GetName(), "All_Players");
    EXPECT_EQ(all->GetOwner(), nullptr);
    ASSERT_EQ(manager.GetGroups().size(), 1u);
    EXPECT_EQ(manager.GetGroups()[0].Get(), all);

    // A group a player makes never takes id 1, which names All_Players in
    // the protocol.
    SmartPointer<Kivo::KivGroup> group(ENGINE_NEW Kivo::KivGroup("team", nullptr));
    EXPECT_GT(group->GetID(), 1);
    // Added as 3, 1, 2, yet kept in ascending id order.
    for (std::int32_t id : {3, 1, 2}) EXPECT_TRUE(group->AddPlayer(Player(id, ("p" + std::to_string(id)).c_str()).Get()));
    EXPECT_EQ(Ids(*group), (std::vector<std::int32_t>{1, 2, 3}));
    auto second = Player(2, "other");
    EXPECT_FALSE(group->AddPlayer(second.Get()));
    EXPECT_FALSE(group->AddPlayer(nullptr));
    EXPECT_EQ(group->FindPlayer(2)->GetName(), "p2");
    EXPECT_EQ(group->GetSize(), 3u);
    EXPECT_TRUE(group->RemovePlayerByName("p1"));
    // Id 1 was just removed by name, so removing it by id finds nothing.
    EXPECT_FALSE(group->RemovePlayer(1));
    EXPECT_EQ(Ids(*group), (std::vector<std::int32_t>{2, 3}));
}

TEST(KivPlayerTest, RecordGoldenBytesRoundTripAndRefusals) {
    // The read copy below comes back as host but not local.
    Kivo::KivPlayer player("Ann", true, true, Network::Kiv_Address("192.168.1.20", 4000));
    player.SetID(7);
    Core::MemoryFile out;
    player.WriteRecord(out);
    Bytes expected;
    expected.I(7).B(1).H(2).B(0x0F).B(0xA0).B(192).B(168).B(1).B(20);
    for (int i = 0; i < 8; ++i) expected.B(0);
    expected.T("Ann");
    ASSERT_EQ(out.GetBuffer().bytes, expected.bytes);
    // The three-letter name adds four bytes, so T writes the name with a terminator.
    EXPECT_EQ(out.GetSize(), Kivo::KivPlayer::kRecordFixedBytes + 4);

    Kivo::KivPlayer read;
    Core::MemoryFile in(out.GetBuffer().bytes);
    ASSERT_TRUE(read.ReadRecord(in));
    EXPECT_EQ(read.GetID(), 7);
    EXPECT_TRUE(read.IsHost());
    EXPECT_FALSE(read.IsLocal());
    EXPECT_EQ(read.GetName(), "Ann");
    EXPECT_EQ(read.GetAddress(), player.GetAddress());
    EXPECT_EQ(read.GetAddress().GetText(), "192.168.1.20");

    // Every cut record, a name without its terminator, a family other than
    // IPv4 and an overlong name fail and change nothing.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> bad;
    // Every proper prefix of the good record, from zero bytes up to one byte short.
    for (std::size_t cut = 0; cut < expected.bytes.size(); ++cut)
        bad.push_back({"cut " + std::to_string(cut),
                       std::vector<unsigned char>(expected.bytes.begin(), expected.bytes.begin() + cut)});
    Bytes wrongFamily = expected;
    // Byte 5 is the first byte after the 4-byte id and the 1-byte flag, the start of the H(2)
    // field this case treats as the family.
    wrongFamily.bytes[5] = 23;
    bad.push_back({"family", wrongFamily.bytes});
    Bytes longName;
    // The valid fixed part followed by a 300-character name.
    longName.Raw(expected.bytes.data(), Kivo::KivPlayer::kRecordFixedBytes).T(std::string(300, 'x').c_str());
    bad.push_back({"long name", longName.bytes});
    for (const auto& [label, bytes] : bad) {
        // Preset id 5 and name "kept" show that a failed read leaves the player unchanged.
        Kivo::KivPlayer target(5);
        target.SetName("kept");
        Core::MemoryFile badIn(bytes);
        EXPECT_FALSE(target.ReadRecord(badIn)) << label;
        EXPECT_TRUE(badIn.HasFailed()) << label;
        EXPECT_EQ(target.GetID(), 5) << label;
        EXPECT_EQ(target.GetName(), "kept") << label;
    }
}

TEST(NetworkFileTest, StringLayoutAndHostileLengths) {
    Kivo::NetworkFile out;
    // An empty string is written as a zero length with no text bytes, as the expected I(0) shows.
    Kivo::WriteStringToFile(out, "door");
    Kivo::WriteStringToFile(out, "");
    out << std::int32_t{99};
    Bytes expected;
    expected.S("door").I(0).I(99);
    ASSERT_EQ(out.GetBuffer().bytes, expected.bytes);

    Kivo::NetworkFile in(out.GetBuffer().bytes);
    Core::String first, second = "kept";
    std::int32_t sentinel = 0;
    EXPECT_TRUE(Kivo::ReadStringFromFile(in, first));
    EXPECT_TRUE(Kivo::ReadStringFromFile(in, second));
    in >> sentinel;
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(first, "door");
    EXPECT_EQ(second, "kept");  // a length of 0 leaves the target alone
    EXPECT_EQ(sentinel, 99);

    struct Row {
        const char* label;
        Bytes bytes;
        bool ok;
        const char* text;
    };
    // In the first row the length covers four bytes, but the text stops at the zero. H(3) gives
    // only two bytes where a four-byte length is needed.
    const Row rows[] = {
        {"embedded zero ends the text", Bytes().I(4).Raw("ab\0c", 4), true, "ab"},
        {"length past the end", Bytes().I(5).Raw("abcd", 4), false, "kept"},
        {"negative length", Bytes().I(-1).Raw("abcd", 4), false, "kept"},
        {"most negative length", Bytes().I(INT32_MIN).Raw("abcd", 4), false, "kept"},
        {"length cut short", Bytes().H(3), false, "kept"},
    };
    for (const Row& row : rows) {
        Kivo::NetworkFile file(row.bytes.bytes);
        Core::String text = "kept";
        EXPECT_EQ(Kivo::ReadStringFromFile(file, text), row.ok) << row.label;
        // Every refusal also marks the file failed, and every success leaves it clear.
        EXPECT_EQ(file.HasFailed(), !row.ok) << row.label;
        EXPECT_EQ(text, row.text) << row.label;
    }
}

TEST(NetworkIdentityTest, NetworkClassesHaveNoClassRecord) {
    Kivo::GameObject object;
    // A fresh component manager starts with no components.
    const SmartPointer<Kivo::KivComponentManager> components = object.CreateComponentManager();
    ASSERT_TRUE(components);
    EXPECT_EQ(components->GetSize(), 0u);
    const SmartPointer<Core::Object> objects[] = {
        ENGINE_NEW Kivo::KivPlayer(), ENGINE_NEW Kivo::KivGroup("g", nullptr), ENGINE_NEW Kivo::NetObjectID(1, 1),
        components.Get()};
    // Each of these instances reports the generic class name "Object".
    for (const auto& o : objects) EXPECT_STREQ(o->GetClassName(), "Object");
}

TEST(NetworkIdentityTest, CountersStartAtOne) {
    // The object and player counters are separate and each starts at 1.
    EXPECT_EQ(Kivo::NetObjectID::NextObjectId(), 1);
    EXPECT_EQ(Kivo::NetObjectID::NextObjectId(), 2);
    EXPECT_EQ(Kivo::KivPlayer::NextPlayerId(), 1);
    Kivo::KivNet host;
    ASSERT_TRUE(host.OpenHostSide(nullptr, "host", Network::Kiv_Address("127.0.0.1", 5000)));
    // The host's own player takes the next player id, 2, after NextPlayerId returned 1.
    EXPECT_EQ(host.GetLocalPlayer()->GetID(), 2);
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    // With no owner given, the object is owned by the local player (2), and its object id 3
    // follows the two already taken.
    ASSERT_TRUE(host.AddNetObject(object.Get(), 0, nullptr));
    const auto& id = object->GetNetObjectId();
    EXPECT_EQ(id->GetObjectId(), 3);
    EXPECT_EQ(id->GetOwnerId(), 2);
    EXPECT_TRUE(id->IsIssuedHere());
    // A second manager cannot become current beside the first.
    Kivo::KivNet other;
    // Opening fails while `host` is current, and the current manager is unchanged.
    EXPECT_FALSE(other.OpenHostSide(nullptr, "x", Network::Kiv_Address()));
    EXPECT_EQ(Kivo::KivNet::GetCurrent(), &host);
    // Shutdown drops the network objects and clears the current manager.
    EXPECT_TRUE(host.Shutdown());
    EXPECT_TRUE(host.GetNetObjects().empty());
    EXPECT_EQ(Kivo::KivNet::GetCurrent(), nullptr);
}

TEST(KivNetPlayersTest, HostAddsAnnouncesAndEndsWhenItsPlayerLeaves) {
    Events().clear();
    Kivo::KivNet host;
    ASSERT_TRUE(host.OpenHostSide(&RecordEvent, "host", Network::Kiv_Address("127.0.0.1", 5000)));
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{Kivo::NetMessage::kSessionStarted, Kivo::NetMessage::kPlayerJoined}));
    Kivo::KivPlayer* local = host.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->IsHost());
    EXPECT_TRUE(host.IsNetworkGame());
    EXPECT_TRUE(host.TakeOutbox().empty());  // nobody to tell

    auto second = Player(20, "b");
    auto third = Player(10, "c");
    ASSERT_TRUE(host.AddPlayer(second.Get()));
    // Added as 20 then 10.
    ASSERT_TRUE(host.AddPlayer(third.Get()));
    EXPECT_NE(second->GetKeyboard(), nullptr);
    EXPECT_NE(second->GetMouse(), nullptr);
    // A duplicate id is refused; FindPlayer still returns the first player with id 20.
    EXPECT_FALSE(host.AddPlayer(Player(20, "again").Get()));
    EXPECT_EQ(host.FindPlayer(20), second.Get());
    EXPECT_EQ(Ids(*host.GetAllPlayers()), (std::vector<std::int32_t>{local->GetID(), 10, 20}));
    // The second player's record went to the remote player before it; the
    // third's to the second only.
    const auto added = host.TakeOutbox();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].type, Kivo::KivNet::kPlayerJoined);
    EXPECT_EQ(added[0].recipient, 20);
    Core::MemoryFile record;
    third->WriteRecord(record);
    // The one message carries the record of player 10 exactly as WriteRecord writes it.
    EXPECT_EQ(added[0].payload, record.GetBuffer().bytes);

    // The player list for a new player: every member in id order.
    ASSERT_TRUE(host.SendPlayerList(third.Get()));
    const auto list = host.TakeOutbox();
    ASSERT_EQ(list.size(), 3u);
    for (const auto& message : list) EXPECT_EQ(message.recipient, 10);

    Events().clear();
    ASSERT_TRUE(host.RemovePlayer(third.Get()));
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{Kivo::NetMessage::kPlayerLeft}));
    // One kPlayerLeft goes out, to player 20, the only remote player left.
    EXPECT_EQ(Types(host.TakeOutbox()), (std::vector<std::int32_t>{Kivo::KivNet::kPlayerLeft}));

    Events().clear();
    // Removing the host's own player ends the session, empties All_Players and clears the local
    // player.
    ASSERT_TRUE(host.RemovePlayer(local));
    EXPECT_EQ(Events(), (std::vector<std::int32_t>{Kivo::NetMessage::kPlayerLeft, Kivo::NetMessage::kSessionLost}));
    EXPECT_FALSE(host.IsHosting());
    EXPECT_FALSE(host.IsNetworkGame());
    EXPECT_EQ(host.GetLocalPlayer(), nullptr);
    EXPECT_EQ(host.GetAllPlayers()->GetSize(), 0u);
    host.Shutdown();
}

TEST(KivNetPlayersTest, ClientGroupsNeedPlayersAndGoToTheHost) {
    Kivo::KivNet client;
    ASSERT_TRUE(client.OpenClientSide(nullptr, "c", 4, Network::Kiv_Address("127.0.0.1", 6000),
                                      Network::Kiv_Address("127.0.0.1", 5000)));
    EXPECT_EQ(client.GetLocalPlayer()->GetKeyboard(), nullptr);  // a client's own player has no keyboard object
    SmartPointer<Kivo::KivGroup> empty(ENGINE_NEW Kivo::KivGroup("none", nullptr));
    // A group with no players is refused.
    EXPECT_FALSE(client.CreateGroup(empty.Get()));
    SmartPointer<Kivo::KivGroup> team(ENGINE_NEW Kivo::KivGroup("team", nullptr));
    team->AddPlayer(Player(9).Get());
    team->AddPlayer(client.GetLocalPlayer());
    ASSERT_TRUE(client.CreateGroup(team.Get()));
    // Creating the group makes the client's own player its owner.
    EXPECT_EQ(team->GetOwner(), client.GetLocalPlayer());
    EXPECT_EQ(client.FindGroup(team->GetID()), team.Get());
    EXPECT_EQ(client.FindGroupByName("team"), team.Get());
    // Qualified by a fresh player with id 9, the same group id finds nothing.
    EXPECT_EQ(client.FindGroup(team->GetID(), Player(9).Get()), nullptr);
    auto sent = client.TakeOutbox();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Kivo::KivNet::kGroupCreated);
    // Only one message, to the host; its payload ends with the two member ids in ascending order,
    // 4 then 9.
    EXPECT_EQ(sent[0].payload, Bytes().I(4).I(team->GetID()).T("team").I(4).I(9).bytes);
    // All_Players cannot be destroyed.
    EXPECT_FALSE(client.DestroyGroup(client.GetAllPlayers()));
    ASSERT_TRUE(client.DestroyGroup(team.Get()));
    EXPECT_EQ(client.FindGroup(team->GetID()), nullptr);
    client.Shutdown();
}

// A host with three players (its own first) and, in one layer, network
// objects owned by the first, the second, the second and the third.
struct HostWithObjects {
    Kivo::KivNet host;
    SmartPointer<Kivo::Layer> layer{ENGINE_NEW Kivo::Layer()};
    std::vector<SmartPointer<Kivo::KivPlayer>> players;
    std::vector<SmartPointer<Kivo::GameObject>> objects;

    // Player ids are the local id plus 1 and plus 2. Objects o1 to o4 go to players 0, 1, 1 and 2.
    // AddGameObject with true registers each through the open host.
    HostWithObjects() {
        host.OpenHostSide(nullptr, "host", Network::Kiv_Address("127.0.0.1", 5000));
        players.push_back(host.GetLocalPlayer());
        for (std::int32_t step : {1, 2}) {
            players.push_back(Player(host.GetLocalPlayer()->GetID() + step));
            host.AddPlayer(players.back().Get());
        }
        for (std::size_t owner : {0u, 1u, 1u, 2u}) {
            objects.emplace_back(ENGINE_NEW Kivo::GameObject());
            objects.back()->SetName(("o" + std::to_string(objects.size())).c_str());
            layer->AddGameObject(objects.back().Get(), true, players[owner].Get());
        }
        // Drops the join and creation messages so each test sees only its own.
        host.TakeOutbox();
    }
    ~HostWithObjects() { host.Shutdown(); }
    std::int32_t IdOf(std::size_t i) const { return objects[i]->GetNetObjectId()->GetObjectId(); }
};

TEST(KivNetObjectsTest, FindNetObjectOverARegisteredSet) {
    HostWithObjects h;
    ASSERT_EQ(h.host.GetNetObjects().size(), 4u);
    // The destroyed object is no longer found, though it was registered (row "ended").
    h.objects[2]->Destroy();
    struct Row {
        std::int32_t owner;
        std::int32_t objectId;
        Kivo::GameObject* expected;
    };
    const std::int32_t p1 = h.players[0]->GetID(), p2 = h.players[1]->GetID(), p3 = h.players[2]->GetID();
    const Row rows[] = {
        {p1, h.IdOf(0), h.objects[0].Get()}, {p2, h.IdOf(1), h.objects[1].Get()},
        {p3, h.IdOf(3), h.objects[3].Get()}, {p2, h.IdOf(0), nullptr},  // right id, wrong owner
        {p2, h.IdOf(2), nullptr},                                       // ended
        {p1, 0, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(h.host.FindNetObject(row.owner, row.objectId), row.expected) << row.owner << " " << row.objectId;

    // Registering again, or outside a layer's call, answers false and sends
    // nothing.
    EXPECT_FALSE(h.host.AddNetObject(h.objects[0].Get(), 0, nullptr));
    EXPECT_TRUE(h.host.TakeOutbox().empty());
    SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
    EXPECT_TRUE(h.host.AddBaseNetObject(prototype.Get(), "Crate"));
    SmartPointer<Kivo::GameObject> twin(ENGINE_NEW Kivo::GameObject());
    EXPECT_FALSE(h.host.AddBaseNetObject(twin.Get(), "Crate"));
    EXPECT_EQ(h.host.FindPrototype("Crate"), prototype.Get());
    EXPECT_EQ(prototype->GetNetworkTemplateName(), "Crate");
    // Clearing the named objects removes the prototypes.
    h.host.ClearNamedObjects();
    EXPECT_EQ(h.host.FindPrototype("Crate"), nullptr);
}

TEST(KivNetObjectsTest, RemoveNetObjectsControlledByAndClearNetObjects) {
    struct Row {
        std::size_t player;
        std::vector<std::size_t> left;  // objects still registered
        std::size_t destructions;       // messages 8 (to two remote players each)
    };
    // Player 0 owns one object and player 2 owns one: 1 × 2 = 2 messages each. Player 1 owns two:
    // 2 × 2 = 4.
    const Row rows[] = {{0, {1, 2, 3}, 2}, {1, {0, 3}, 4}, {2, {0, 1, 2}, 2}};
    for (const Row& row : rows) {
        HostWithObjects h;
        h.host.RemoveNetObjectsControlledBy(h.players[row.player].Get());
        std::vector<Kivo::GameObject*> left;
        for (const auto& object : h.host.GetNetObjects()) left.push_back(object.Get());
        std::vector<Kivo::GameObject*> expected;
        for (std::size_t i : row.left) expected.push_back(h.objects[i].Get());
        EXPECT_EQ(left, expected) << row.player;
        const auto sent = h.host.TakeOutbox();
        EXPECT_EQ(sent.size(), row.destructions) << row.player;
        for (const auto& message : sent) EXPECT_EQ(message.type, Kivo::KivNet::kObjectDestroyed);
        for (std::size_t i = 0; i < h.objects.size(); ++i) {
            const bool kept = std::find(row.left.begin(), row.left.end(), i) != row.left.end();
            // Removed objects also leave the layer, and kept ones stay.
            EXPECT_EQ(h.layer->FindByName(h.objects[i]->GetName()) != nullptr, kept) << row.player << " " << i;
        }
    }

    HostWithObjects h;
    // Clearing sends no destruction messages, yet every object still leaves the layer.
    h.host.ClearNetObjects();
    EXPECT_TRUE(h.host.GetNetObjects().empty());
    EXPECT_TRUE(h.host.TakeOutbox().empty());
    for (const auto& object : h.objects) EXPECT_EQ(h.layer->FindByName(object->GetName()), nullptr);
}

TEST(KivNetObjectsTest, HostileObjectListsFailWhole) {
    Kivo::KivNet manager;
    SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
    ASSERT_TRUE(manager.AddBaseNetObject(prototype.Get(), "Crate"));
    Kivo::NetworkFile entry;
    Kivo::KivNet::WriteCreationEntry(entry, *prototype, 0);
    const std::vector<unsigned char>& one = entry.GetBuffer().bytes;

    struct Row {
        const char* label;
        Bytes bytes;
        bool ok;
        std::size_t entries;
    };
    // A failed list leaves no entries, even when earlier entries were whole. An unknown prototype
    // ends the read as a success with the entries before it.
    const Row rows[] = {
        {"two entries", Bytes().I(2).Raw(one.data(), one.size()).Raw(one.data(), one.size()), true, 2},
        {"count larger than the bytes allow", Bytes().I(1000000).Raw(one.data(), one.size()), false, 0},
        {"negative count", Bytes().I(-1).Raw(one.data(), one.size()), false, 0},
        {"second entry cut", Bytes().I(2).Raw(one.data(), one.size()).Raw(one.data(), one.size() - 3), false, 0},
        {"name length past the end", Bytes().I(1).I(0).I(500).Raw("Crate", 5), false, 0},
        {"negative name length", Bytes().I(1).I(0).I(-5).Raw(one.data(), one.size()), false, 0},
        {"unknown prototype stops", Bytes().I(3).Raw(one.data(), one.size()).I(0).S("Ghost").Raw(one.data(), one.size()),
         true, 1},
        {"empty", Bytes(), false, 0},
    };
    for (const Row& row : rows) {
        std::vector<Kivo::KivNet::CreationEntry> entries;
        EXPECT_EQ(manager.ReadObjectList(row.bytes.bytes.data(), row.bytes.Size(), entries), row.ok) << row.label;
        EXPECT_EQ(entries.size(), row.entries) << row.label;
    }
}

TEST(KivNetObjectsTest, NetworkFileObjectReferencesResolveThroughPrototypes) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetName("thing");
    Kivo::NetworkFile out;
    out.WriteNetworkObject(object.Get());
    out.WriteNetworkObject(nullptr);

    // Without a prototype of the class nothing is made.
    Kivo::NetworkFile none(out.GetBuffer().bytes);
    // With no manager and no prototype, the read fails.
    EXPECT_EQ(none.ReadObject(), nullptr);
    EXPECT_TRUE(none.HasFailed());

    Kivo::KivNet manager;
    SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
    ASSERT_TRUE(manager.AddBaseNetObject(prototype.Get(), "Plain"));
    // Opens the client side so this manager is the one ReadObject resolves through.
    ASSERT_TRUE(manager.OpenClientSide(nullptr, "c", 5, Network::Kiv_Address(), Network::Kiv_Address()));
    Kivo::NetworkFile in(out.GetBuffer().bytes);
    SmartPointer<Core::Object> read(in.ReadObject());
    ASSERT_TRUE(read);
    // A new object is made rather than the prototype being returned, and it carries the written
    // name.
    EXPECT_NE(read.Get(), prototype.Get());
    EXPECT_EQ(static_cast<Kivo::GameObject*>(read.Get())->GetName(), "thing");
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_FALSE(in.HasFailed());

    // Other classes (registered or not), a bad present byte and a cut record
    // are refused.
    const Bytes rows[] = {Bytes().B(1).S("Kivo::Camera"), Bytes().B(1).S("Core::Object"), Bytes().B(2),
                          Bytes().Raw(out.GetData(), out.GetSize() - 6)};
    for (const Bytes& row : rows) {
        Kivo::NetworkFile bad(row.bytes);
        EXPECT_EQ(bad.ReadObject(), nullptr);
        EXPECT_TRUE(bad.HasFailed());
    }
    manager.Shutdown();
}


// A host without network objects still answers a client's request with a
// list (of none), so the client is synced and takes the objects made later.
TEST(KivNetObjectsTest, AnEmptyListStillSyncsTheClient) {
    std::vector<unsigned char> list;
    {
        Kivo::KivNet host;
        ASSERT_TRUE(host.OpenHostSide(nullptr, "host", Network::Kiv_Address("127.0.0.1", 5000)));
        SmartPointer<Kivo::KivPlayer> remote(ENGINE_NEW Kivo::KivPlayer(99));
        host.AddPlayer(remote.Get());
        host.TakeOutbox();
        EXPECT_TRUE(host.SendAllObjects(remote.Get()));
        const auto sent = host.TakeOutbox();
        ASSERT_EQ(sent.size(), 1u);
        list = sent[0].payload;
        // A list of no objects is just its four-byte count of zero.
        EXPECT_EQ(list, (std::vector<unsigned char>{0, 0, 0, 0}));
        host.Shutdown();
    }
    Kivo::KivNet client;
    ASSERT_TRUE(client.OpenClientSide(nullptr, "c", 4, Network::Kiv_Address("127.0.0.1", 6000),
                                      Network::Kiv_Address("127.0.0.1", 5000)));
    // Not synced until a list arrives.
    EXPECT_FALSE(client.GetLocalPlayer()->IsSynced());
    EXPECT_TRUE(client.ReceiveObjectList(list.data(), static_cast<std::uint32_t>(list.size())));
    EXPECT_TRUE(client.GetLocalPlayer()->IsSynced());
    client.Shutdown();
}

}  // namespace
