// Records of shared objects and players, as a LAN peer sends them. The first
// input byte chooses the reader, the rest is the payload:
//   0 a player record (read, written again, read back equal),
//   1 record strings until the payload ends or fails,
//   2 a full object list (message 13) against the prototypes "Crate" and
//     "Ball", every clone read used (its records written again),
//   3 one creation entry (message 7),
//   4 a state entry (message 9) against two registered network objects on a
//     client that has its first list,
//   5 a destruction (message 8) against the same objects,
//   6 an object reference (resolved through the prototypes).
// No Game: clones are read and checked but not placed in a level.
//
// The seeds are written by the framework's own record builders through this
// harness:
//   KIVO_NETWORK_WRITE_SEEDS=<source>/fuzz/corpus/kivo_network fuzz/fuzz_kivo_network
// (in the build folder) writes them and exits.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzSupport.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr std::uint8_t kReaders = 7;

SmartPointer<Kivo::GameObject> Object(const char* name, float x, float y) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetName(name);
    object->SetPosition(x, y);
    return object;
}

// A client with its first list: the prototypes "Crate" and "Ball", and two
// network objects (owner 1, ids 1 and 2).
struct Client {
    Kivo::KivNet network;
    SmartPointer<Kivo::GameObject> prototypes[2] = {Object("crate", 1, 2), Object("ball", -3, 4)};
    SmartPointer<Kivo::GameObject> objects[2] = {Object("a", 5, 6), Object("b", 7, 8)};

    Client() {
        network.AddBaseNetObject(prototypes[0].Get(), "Crate");
        network.AddBaseNetObject(prototypes[1].Get(), "Ball");
        if (!network.OpenClientSide(nullptr, "fuzz", 2, Network::Kiv_Address("127.0.0.1", 6000),
                                    Network::Kiv_Address("127.0.0.1", 5000)))
            std::abort();
        network.GetLocalPlayer()->SetSynced(true);
        for (std::int32_t i = 0; i < 2; ++i) {
            objects[i]->SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(1, i + 1)));
            objects[i]->SetNetworkTemplateName(i == 0 ? "Crate" : "Ball");
            network.AddRemoteNetObject(objects[i].Get());
        }
    }
    ~Client() { network.Shutdown(); }
};

void UseObject(Kivo::GameObject& object) {
    Kivo::NetworkFile out;
    object.NetworkSave(out);
    object.NetworkSyncSend(out);
    object.ApproachNetworkTarget();
}

std::vector<std::uint8_t> Record(std::uint8_t selector, const Core::MemoryFile& file) {
    return FuzzSupport::SelectorRecord(selector, file.GetData(), file.GetSize());
}

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    Kivo::KivPlayer player("Ann", false, true, Network::Kiv_Address("192.168.1.20", 4000));
    player.SetID(3);
    Core::MemoryFile playerRecord;
    player.WriteRecord(playerRecord);
    seeds.push_back({"player.bin", Record(0, playerRecord)});

    Kivo::NetworkFile strings;
    Kivo::WriteStringToFile(strings, "Crate");
    Kivo::WriteStringToFile(strings, "");
    Kivo::WriteStringToFile(strings, "Ball");
    seeds.push_back({"strings.bin", Record(1, strings)});

    Client client;
    Kivo::NetworkFile list;
    list << std::int32_t{2};
    Kivo::KivNet::WriteCreationEntry(list, *client.objects[0], 0);
    Kivo::KivNet::WriteCreationEntry(list, *client.objects[1], 1);
    seeds.push_back({"list.bin", Record(2, list)});
    Kivo::NetworkFile entry;
    Kivo::KivNet::WriteCreationEntry(entry, *client.objects[1], 0);
    seeds.push_back({"created.bin", Record(3, entry)});
    Kivo::NetworkFile state;
    client.objects[1]->SetPosition(40, 50);
    Kivo::KivNet::WriteStateEntry(state, *client.objects[1], 2);
    seeds.push_back({"state.bin", Record(4, state)});
    Core::MemoryFile destroyed;
    Kivo::KivNet::WriteDestruction(destroyed, 1, 2);
    seeds.push_back({"destroyed.bin", Record(5, destroyed)});
    Kivo::NetworkFile reference;
    reference.WriteNetworkObject(client.objects[0].Get());
    seeds.push_back({"reference.bin", Record(6, reference)});
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_NETWORK_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1u << 16) return 0;
    const std::uint8_t selector = data[0] % kReaders;
    const std::uint8_t* payload = data + 1;
    const auto length = static_cast<std::uint32_t>(size - 1);
    switch (selector) {
    case 0: {
        Kivo::KivPlayer player;
        Core::MemoryFile in(payload, length);
        if (!player.ReadRecord(in)) break;
        Core::MemoryFile out;
        player.WriteRecord(out);
        Kivo::KivPlayer again;
        Core::MemoryFile back(out.GetBuffer().bytes);
        if (!again.ReadRecord(back) || again.GetID() != player.GetID() || again.GetName() != player.GetName() ||
            again.GetAddress() != player.GetAddress())
            std::abort();
        break;
    }
    case 1: {
        Kivo::NetworkFile in(payload, length);
        Core::String text;
        while (in.GetRemaining() > 0 && Kivo::ReadStringFromFile(in, text)) {
        }
        break;
    }
    case 2: {
        Client client;
        std::vector<Kivo::KivNet::CreationEntry> entries;
        if (client.network.ReadObjectList(payload, length, entries))
            for (auto& entry : entries) UseObject(*entry.object);
        else if (!entries.empty())
            std::abort();
        // Without a level nothing is placed, and the list stays consistent.
        client.network.ReceiveObjectList(payload, length);
        break;
    }
    case 3: {
        Client client;
        Kivo::NetworkFile in(payload, length);
        Kivo::KivNet::CreationEntry entry;
        if (client.network.ReadCreationEntry(in, entry)) UseObject(*entry.object);
        client.network.ReceiveObjectCreated(payload, length);
        break;
    }
    case 4: {
        Client client;
        client.network.ReceiveObjectState(payload, length);
        for (auto& object : client.objects) UseObject(*object);
        break;
    }
    case 5: {
        Client client;
        client.network.ReceiveObjectDestroyed(payload, length);
        for (const auto& object : client.network.GetNetObjects()) UseObject(*object);
        break;
    }
    default: {
        Client client;
        Kivo::NetworkFile in(payload, length);
        SmartPointer<Core::Object> object(in.ReadObject());
        if (object && in.HasFailed()) std::abort();
        if (object) UseObject(*static_cast<Kivo::GameObject*>(object.Get()));
        break;
    }
    }
    return 0;
}
