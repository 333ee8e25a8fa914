// The session protocol's handlers, fed what a LAN peer may send. Input:
//   byte 0: bit 0 the side (0 host, 1 client), bits 1-2 where it came from
//           (host: 0 the joined player's connection, 1 its datagram address,
//           2 a connection from an unknown address, 3 a datagram from the
//           player's machine on another port; client: 0 the host's connection, 1 the host's
//           datagram address, 2 a datagram from elsewhere, 3 the discovery
//           listener);
//   byte 1: the message type (modulo 19);
//   the rest: the payload.
// Both sides are opened without a session (what they send collects in the
// outbox), hold the prototype "Crate" and a network object of each player.
// No Game: level names and placements find no level.
//
// The seeds are written from the framework's own message builders through
// this harness:
//   KIVO_PROTOCOL_WRITE_SEEDS=<source>/fuzz/corpus/kivo_protocol fuzz/fuzz_kivo_protocol
// (in the build folder) writes them and exits.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzSupport.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

const Network::Kiv_Address kHost("127.0.0.1", 5000);
const Network::Kiv_Address kPeer("127.0.0.1", 6000);
const Network::Kiv_Address kPeerOtherPort("127.0.0.1", 6001);
const Network::Kiv_Address kStranger("127.0.0.2", 7000);

SmartPointer<Kivo::GameObject> Object(const char* name) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetName(name);
    return object;
}

struct Side {
    Kivo::KivNet network;
    SmartPointer<Kivo::GameObject> prototype = Object("crate");
    SmartPointer<Kivo::GameObject> objects[2] = {Object("a"), Object("b")};
    SmartPointer<Kivo::KivPlayer> peer;

    explicit Side(bool host) {
        network.AddBaseNetObject(prototype.Get(), "Crate");
        const bool open = host ? network.OpenHostSide(nullptr, "host", kHost)
                               : network.OpenClientSide(nullptr, "client", 2, kPeer, kHost);
        if (!open) std::abort();
        if (host) {
            peer = ENGINE_NEW Kivo::KivPlayer("peer", false, false, kPeer);
            peer->SetID(network.GetLocalPlayer()->GetID() + 1);
            network.AddPlayer(peer.Get());
        } else {
            network.GetLocalPlayer()->SetSynced(true);
        }
        for (std::int32_t i = 0; i < 2; ++i) {
            objects[i]->SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(i + 1, 1)));
            objects[i]->SetNetworkTemplateName("Crate");
            network.AddRemoteNetObject(objects[i].Get());
        }
    }
    ~Side() { network.Shutdown(); }
};

std::vector<std::uint8_t> Seed(std::uint8_t route, std::int32_t type, const std::vector<unsigned char>& payload) {
    std::vector<std::uint8_t> seed(2 + payload.size());
    seed[0] = route;
    seed[1] = static_cast<std::uint8_t>(type);
    std::copy(payload.begin(), payload.end(), seed.begin() + 2);
    return seed;
}

std::vector<unsigned char> Bytes(const Core::MemoryFile& file) { return file.GetBuffer().bytes; }

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    Kivo::KivPlayer player("Ann", false, false, kPeer);
    Core::MemoryFile join;
    Kivo::WriteTerminatedText(join, "secret");
    player.WriteRecord(join);
    seeds.push_back({"host_join.bin", Seed(4, Kivo::KivNet::kJoinRequest, Bytes(join))});
    Core::MemoryFile group;
    group << std::int32_t{2} << std::int32_t{9};
    Kivo::WriteTerminatedText(group, "team");
    group << std::int32_t{1} << std::int32_t{2};
    seeds.push_back({"host_group.bin", Seed(0, Kivo::KivNet::kGroupCreated, Bytes(group))});
    Core::MemoryFile text;
    text << std::int32_t{2} << std::int32_t{1};
    Kivo::WriteTerminatedText(text, "hello");
    seeds.push_back({"host_text.bin", Seed(0, Kivo::KivNet::kTextMessage, Bytes(text))});
    seeds.push_back({"client_text.bin", Seed(1, Kivo::KivNet::kTextMessage, Bytes(text))});
    Core::MemoryFile data;
    data << std::int32_t{2} << std::int32_t{1} << std::int32_t{7} << std::int32_t{3};
    data.Write("abc", 3);
    seeds.push_back({"host_data.bin", Seed(0, Kivo::KivNet::kDataMessage, Bytes(data))});
    Core::MemoryFile destroyed;
    Kivo::KivNet::WriteDestruction(destroyed, 2, 1);
    seeds.push_back({"host_destroyed.bin", Seed(0, Kivo::KivNet::kObjectDestroyed, Bytes(destroyed))});
    std::vector<unsigned char> keys(4 + 12, 0);
    keys[0] = 2;
    keys[4] = 1;
    keys[4 + 8] = 'A';
    seeds.push_back({"host_keys.bin", Seed(2, Kivo::KivNet::kKeyboardState, keys)});
    Core::MemoryFile ping;
    ping << std::int32_t{1};
    seeds.push_back({"client_ping.bin", Seed(3, Kivo::KivNet::kPing, Bytes(ping))});
    Core::MemoryFile answer;
    answer << std::int32_t{3};
    seeds.push_back({"client_answer.bin", Seed(1, Kivo::KivNet::kJoinAnswer, Bytes(answer))});
    Core::MemoryFile joined;
    Kivo::KivPlayer other("Bob", false, false, kStranger);
    other.SetID(4);
    other.WriteRecord(joined);
    seeds.push_back({"client_joined.bin", Seed(1, Kivo::KivNet::kPlayerJoined, Bytes(joined))});
    Side client(false);
    Kivo::NetworkFile list;
    list << std::int32_t{1};
    Kivo::KivNet::WriteCreationEntry(list, *client.objects[0], 0);
    seeds.push_back({"client_list.bin", Seed(1, Kivo::KivNet::kObjectList, list.GetBuffer().bytes)});
    Kivo::NetworkFile state;
    Kivo::KivNet::WriteStateEntry(state, *client.objects[1], 2);
    seeds.push_back({"client_state.bin", Seed(3, Kivo::KivNet::kObjectState, state.GetBuffer().bytes)});
    const auto announcement = Kivo::KivNet::BuildAnnouncement(kStranger, 8, 2, true, "Session", "game");
    seeds.push_back({"client_announcement.bin", Seed(7, Kivo::KivNet::kAnnouncement, announcement)});
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_PROTOCOL_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1u << 16) return 0;
    const bool host = (data[0] & 1) == 0;
    const int route = (data[0] >> 1) & 3;
    const std::int32_t type = data[1] % 19;
    const unsigned char* payload = size > 2 ? data + 2 : nullptr;
    const auto length = static_cast<std::uint32_t>(size - 2);
    Side side(host);
    if (host) {
        static const int socket[4] = {2, 4, 2, 4};
        static const Network::Kiv_Address from[4] = {kPeer, kPeer, kStranger, kPeerOtherPort};
        side.network.HandleHostMessage(type, payload, length, socket[route], from[route]);
        // Nothing from anyone but the player itself may touch another's objects.
        if (route >= 2 && side.network.GetNetObjects().size() != 2) std::abort();
    } else {
        static const int socket[4] = {3, 5, 5, 1};
        static const Network::Kiv_Address from[4] = {kHost, kHost, kStranger, kStranger};
        side.network.HandleClientMessage(type, payload, length, socket[route], from[route]);
        if (route == 2 && (side.network.GetNetObjects().size() != 2 || !side.network.TakeOutbox().empty()))
            std::abort();
    }
    for (const auto& object : side.network.GetNetObjects()) {
        Kivo::NetworkFile out;
        object->NetworkSave(out);
        object->NetworkSyncSend(out);
    }
    side.network.TakeOutbox();
    return 0;
}
