// Shared objects in a running Game: the host's network objects made from
// prototypes, and a client building, moving and removing its clones from the
// host's records (byte buffers, no sockets).

#include "KivoNetTestSupport.h"
#include "KivoTestSupport.h"

#include "Core_MemoryFile.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <gtest/gtest.h>

namespace {

using namespace KivoTest;
using KivoNetTest::Bytes;

const Network::Kiv_Address kHostAddress("127.0.0.1", 5000);
const Network::Kiv_Address kClientAddress("127.0.0.1", 6000);

// Makes a plain, unregistered object with a name and position; the prototypes and host objects
// below start from it.
SmartPointer<Kivo::GameObject> Object(const char* name, float x, float y) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetName(name);
    object->SetPosition(x, y);
    return object;
}

// Returns the bytes WriteCreationEntry produces for `object` in layer index `layer`. The tests
// compare sent payloads against it and splice received records from it, and it is laid out as a
// layer int, a length-prefixed name and then the rest of the entry.
std::vector<unsigned char> Entry(Kivo::GameObject& object, std::int32_t layer) {
    Kivo::NetworkFile file;
    Kivo::KivNet::WriteCreationEntry(file, object, layer);
    return file.GetBuffer().bytes;
}

TEST(NetworkGameTest, HostMakesNetworkObjectsFromPrototypes) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    Kivo::Layer* layer = game.GetCurrentLevel()->GetLayer(0u);
    Kivo::KivNet* network = game.GetNetwork();
    SmartPointer<Kivo::GameObject> prototype = Object("crate", 3.0f, 4.0f);
    ASSERT_TRUE(network->AddBaseNetObject(prototype.Get(), "Crate"));

    // Outside a network game there is nothing to share.
    EXPECT_EQ(layer->AddNetworkGameObject("Crate"), nullptr);
    // Passing true asks for a network object, and that is refused here just as the by-name call
    // above is.
    EXPECT_FALSE(layer->AddGameObject(Object("x", 0, 0).Get(), true));

    TakeLog();
    ASSERT_TRUE(network->OpenHostSide(&Kivo::Game::DispatchNetworkEvent, "host", kHostAddress));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"OnSessionStarted", "OnPlayerJoined"}));
    // The host's own player reads the game's own keyboard and mouse.
    Kivo::KivPlayer* local = network->GetLocalPlayer();
    EXPECT_EQ(local->GetKeyboard(), game.GetKeyboard().Get());
    EXPECT_EQ(local->GetMouse(), game.GetMouse().Get());
    // An id one past the host's own, so it cannot clash with the local player.
    SmartPointer<Kivo::KivPlayer> remote(ENGINE_NEW Kivo::KivPlayer(local->GetID() + 1));
    ASSERT_TRUE(network->AddPlayer(remote.Get()));
    network->TakeOutbox();

    // An unregistered prototype name makes nothing.
    EXPECT_EQ(layer->AddNetworkGameObject("Ghost"), nullptr);
    Kivo::GameObject* made = layer->AddNetworkGameObject("Crate", remote.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, prototype.Get());
    EXPECT_EQ(made->GetNetworkTemplateName(), "Crate");
    EXPECT_EQ(made->GetLayer(), layer);
    EXPECT_EQ(made->GetPositionX(), 3.0f);
    ASSERT_TRUE(made->IsNetworkObject());
    EXPECT_EQ(made->GetNetObjectId()->GetOwnerId(), remote->GetID());
    EXPECT_TRUE(made->GetNetObjectId()->IsIssuedHere());
    ASSERT_EQ(network->GetNetObjects().size(), 1u);
    EXPECT_EQ(network->GetNetObjects()[0].Get(), made);
    EXPECT_FALSE(prototype->IsNetworkObject());
    const auto sent = network->TakeOutbox();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Kivo::KivNet::kObjectCreated);
    EXPECT_EQ(sent[0].recipient, remote->GetID());
    // The creation goes only to the remote player, and its payload is the made object's own entry
    // for layer index 0.
    EXPECT_EQ(sent[0].payload, Entry(*made, 0));
    EXPECT_TRUE(network->Shutdown());
}

// A client prototype whose script is `script` (loaded from a save record).
SmartPointer<Kivo::GameObject> ScriptedPrototype(const char* script) {
    Kivo::GameObject plain;
    Core::MemoryFile save;
    plain.Save(save);
    Bytes record;
    record.Raw(save.GetData(), save.GetSize() - 7).B(1).S(script).B(0).B(1);
    SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
    Core::MemoryFile in(record.bytes);
    prototype->Load(in);
    return prototype;
}

TEST(NetworkGameTest, ClientBuildsMovesAndRemovesItsClonesFromRecords) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    Kivo::Level* level = game.GetCurrentLevel();
    // A second layer so entries naming layer index 1 have somewhere to go.
    level->AddLayer(SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer(1.0f)));
    ASSERT_EQ(level->GetLayersCount(), 2u);

    // The host's side: three objects of two prototypes in two layers.
    std::vector<unsigned char> list, crateEntry, ghostList, ballState, crateDestroyed;
    std::int32_t ballOwner = 0, ballId = 0;
    {
        Kivo::KivNet host;
        SmartPointer<Kivo::GameObject> crate = Object("crate", 0, 0), ball = Object("ball", 0, 0);
        host.AddBaseNetObject(crate.Get(), "Crate");
        host.AddBaseNetObject(ball.Get(), "Ball");
        ASSERT_TRUE(host.OpenHostSide(nullptr, "host", kHostAddress));
        SmartPointer<Kivo::KivPlayer> remote(ENGINE_NEW Kivo::KivPlayer(99));
        host.AddPlayer(remote.Get());
        Kivo::GameObject* a = level->GetLayer(0u)->AddNetworkGameObject("Crate");
        Kivo::GameObject* b = level->GetLayer(1u)->AddNetworkGameObject("Ball");
        Kivo::GameObject* c = level->GetLayer(1u)->AddNetworkGameObject("Crate");
        ASSERT_TRUE(a && b && c);
        a->SetName("A");
        b->SetName("B");
        c->SetName("C");
        a->SetPosition(1, 1);
        b->SetPosition(2, 2);
        c->SetPosition(3, 3);
        host.TakeOutbox();
        host.SendAllObjects(remote.Get());
        // The full list sent to the remote player holds A, B and C in registration order.
        list = host.TakeOutbox().at(0).payload;
        crateEntry = Entry(*a, 0);
        Bytes ghost;
        // The spliced list claims three entries, and its first is A's entry unchanged.
        ghost.I(3).Raw(crateEntry.data(), crateEntry.size());
        // Skips A's first 13 bytes (4 for the layer, 4 for the name length, 5 for "Crate"). It
        // prefixes layer 1 and the unknown name "Ghost", so the second entry names a prototype the
        // client lacks.
        ghost.I(1).S("Ghost").Raw(crateEntry.data() + 8 + 5, crateEntry.size() - 13);
        const auto cEntry = Entry(*c, 1);
        ghost.Raw(cEntry.data(), cEntry.size());
        ghostList = ghost.bytes;
        b->SetPosition(50, 60);
        host.SendObjectStates();
        const auto states = host.TakeOutbox();
        ASSERT_EQ(states.size(), 3u);
        // One state message per object in registration order; index 1 is B, moved to (50, 60) just
        // before.
        ballState = states[1].payload;
        ballOwner = b->GetNetObjectId()->GetOwnerId();
        ballId = b->GetNetObjectId()->GetObjectId();
        ASSERT_TRUE(host.RemoveNetObject(a));
        crateDestroyed = host.TakeOutbox().at(0).payload;
        // The host's objects leave the game before the client's side opens.
        host.ClearNetObjects();
        host.Shutdown();
        game.Update();
    }

    struct Row {
        const char* label;
        std::vector<unsigned char> payload;
        std::vector<std::pair<std::string, std::uint32_t>> made;  // name, layer
        bool synced;
    };
    // Drops the last two bytes, so the list ends inside its final entry. The rows show that such a
    // list makes no clone at all and leaves the client unsynced.
    std::vector<unsigned char> cut(list.begin(), list.end() - 2);
    const Row rows[] = {
        {"three known prototypes", list, {{"A", 0}, {"B", 1}, {"C", 1}}, true},
        {"unknown prototype in the middle", ghostList, {{"A", 0}}, true},
        {"cut list", cut, {}, false},
    };
    for (const Row& row : rows) {
        Kivo::KivNet client;
        SmartPointer<Kivo::GameObject> crate = Object("crate", 0, 0), ball = Object("ball", 0, 0);
        client.AddBaseNetObject(crate.Get(), "Crate");
        client.AddBaseNetObject(ball.Get(), "Ball");
        ASSERT_TRUE(client.OpenClientSide(nullptr, "c", 99, kClientAddress, kHostAddress));
        // Before the first full list, single creations are ignored.
        EXPECT_FALSE(client.ReceiveObjectCreated(crateEntry.data(), static_cast<std::uint32_t>(crateEntry.size())));
        EXPECT_EQ(client.ReceiveObjectList(row.payload.data(), static_cast<std::uint32_t>(row.payload.size())),
                  row.synced)
            << row.label;
        EXPECT_EQ(client.GetLocalPlayer()->IsSynced(), row.synced) << row.label;
        const auto& objects = client.GetNetObjects();
        ASSERT_EQ(objects.size(), row.made.size()) << row.label;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]->GetName().ToStdString(), row.made[i].first) << row.label;
            EXPECT_EQ(objects[i]->GetLayer(), level->GetLayer(row.made[i].second)) << row.label;
            EXPECT_TRUE(objects[i]->IsNetworkObject()) << row.label;
            EXPECT_FALSE(objects[i]->GetNetObjectId()->IsIssuedHere()) << row.label;
        }
        if (objects.size() == 3) {
            // Lets the new clones settle into their layers before states arrive.
            game.Update();
            // A state entry moves the matching object's target only.
            ASSERT_TRUE(client.ReceiveObjectState(ballState.data(), static_cast<std::uint32_t>(ballState.size())));
            Kivo::GameObject* target = client.FindNetObject(ballOwner, ballId);
            ASSERT_EQ(target, objects[1].Get());
            EXPECT_EQ(target->GetNetworkTargetPosition().x, 50.0f);
            EXPECT_EQ(target->GetNetworkTargetPosition().y, 60.0f);
            // The other clones' targets still hold the positions from their creation entries, 1
            // and 3.
            EXPECT_EQ(objects[0]->GetNetworkTargetPosition().x, 1.0f);
            EXPECT_EQ(objects[2]->GetNetworkTargetPosition().x, 3.0f);
            // A cut state entry changes nothing.
            EXPECT_FALSE(client.ReceiveObjectState(ballState.data(), static_cast<std::uint32_t>(ballState.size() - 1)));

            // A destruction removes the matching object.
            const SmartPointer<Kivo::GameObject> first = objects[0];
            // Eight bytes of the destruction payload are enough to find and remove A.
            ASSERT_TRUE(client.ReceiveObjectDestroyed(crateDestroyed.data(), 8u));
            EXPECT_EQ(client.GetNetObjects().size(), 2u);
            // The removal takes effect on this update: the held reference shows A destroyed only
            // afterwards.
            game.Update();
            EXPECT_TRUE(first->IsDestroyed());
            EXPECT_EQ(level->GetLayer(1u)->FindByName("B")->size(), 1u);
        }
        client.ClearNetObjects();
        client.Shutdown();
        game.Update();
    }

    // A creation record naming a script other than its prototype's leaves
    // the clone unscripted; the prototype's own name is kept.
    Kivo::KivNet client;
    SmartPointer<Kivo::GameObject> door = ScriptedPrototype("Door.lua");
    ASSERT_TRUE(door->IsScripted());
    client.AddBaseNetObject(door.Get(), "Door");
    ASSERT_TRUE(client.OpenClientSide(nullptr, "c", 99, kClientAddress, kHostAddress));
    // Marks the player synced directly, so single creations are accepted without a full list
    // first.
    client.GetLocalPlayer()->SetSynced(true);
    Kivo::GameObject plain;
    plain.SetNetworkTemplateName("Door");
    std::int32_t objectId = 500;
    const auto entryFor = [&](const char* script, std::int32_t layer) {
        // Each entry gets owner 1 and the current `objectId`, so every bump of `objectId` gives a
        // fresh identity.
        plain.SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(1, objectId)));
        const std::vector<unsigned char> bytes = Entry(plain, layer);
        Bytes entry;
        entry.Raw(bytes.data(), bytes.size() - 7).B(1).S(script).B(0).B(1);
        return entry;
    };
    // Both passes make a clone from the same "Door" prototype; only the second record names a
    // script other than the prototype's.
    for (const char* script : {"Door.lua", "../../Evil.lua"}) {
        ++objectId;
        const Bytes entry = entryFor(script, 0);
        ASSERT_TRUE(client.ReceiveObjectCreated(entry.bytes.data(), entry.Size())) << script;
        Kivo::GameObject* clone = client.GetNetObjects().back().Get();
        EXPECT_EQ(clone->IsScripted(), std::string(script) == "Door.lua") << script;
        EXPECT_EQ(clone->GetScriptName(), "Door.lua") << script;
        // The same identity again, or a layer the level does not have, is
        // dropped.
        EXPECT_FALSE(client.ReceiveObjectCreated(entry.bytes.data(), entry.Size())) << script;
        // A fresh identity, so the entry below fails only because of its layer index 7 in a
        // two-layer level.
        ++objectId;
        const Bytes nowhere = entryFor(script, 7);
        EXPECT_FALSE(client.ReceiveObjectCreated(nowhere.bytes.data(), nowhere.Size())) << script;
    }
    // One clone per pass; the repeated and misplaced entries added nothing.
    EXPECT_EQ(client.GetNetObjects().size(), 2u);
    client.ClearNetObjects();
    client.Shutdown();
}

}  // namespace
