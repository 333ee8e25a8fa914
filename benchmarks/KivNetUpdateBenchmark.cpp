// The multiplayer manager's per-frame update on a hosting side: a real
// session on 127.0.0.1 with 4 remote players (plain datagram sockets that
// take what is sent and are emptied between batches) and 50 network
// objects. Each frame of 1/60 s pings every player, refreshes the
// announcement, drains the session's events (no idle wait) and sends one
// state datagram per object to every player. No Game.

#include "Core_SmartPointer.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Network_Settings.h"
#include "Network_SocketShim.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kPlayers = 4;
constexpr int kObjects = 50;

int BoundDatagramSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    const int size = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

int PortOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

void Empty(int fd) {
    unsigned char buffer[2048];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

void BM_HostUpdate(benchmark::State& state) {
    Network::Shim::SetLoopbackOnly(true);
    Network::Settings settings = Network::GetSettings();
    settings.bindAddress = settings.hostAddress = settings.broadcastDestination = "127.0.0.1";
    Network::SetSettings(settings);
    const int discovery = BoundDatagramSocket();
    Kivo::KivNet host;
    if (!host.Initialize(true, nullptr, "bench", "", 0, 0, 60, PortOf(discovery), 0) ||
        !host.HostSession("host", kPlayers + 1, 1, 0.25f)) {
        state.SkipWithError("no session");
        return;
    }
    std::vector<int> sinks;
    for (int i = 0; i < kPlayers; ++i) {
        sinks.push_back(BoundDatagramSocket());
        SmartPointer<Kivo::KivPlayer> player(
            ENGINE_NEW Kivo::KivPlayer("p", false, false, Network::Kiv_Address("127.0.0.1", PortOf(sinks.back()))));
        player->SetID(100 + i);
        host.AddPlayer(player.Get());
    }
    std::vector<SmartPointer<Kivo::GameObject>> objects;
    for (int i = 0; i < kObjects; ++i) {
        SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
        object->SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(1, i + 1)));
        object->SetPosition(static_cast<float>(i), 0.0f);
        host.AddRemoteNetObject(object.Get());
        objects.push_back(object);
    }
    int frames = 0;
    for (auto _ : state) {
        host.Update(1.0f / 60.0f);
        if (++frames % 16 == 0) {
            state.PauseTiming();
            for (int fd : sinks) Empty(fd);
            Empty(discovery);
            state.ResumeTiming();
        }
    }
    state.counters["datagrams/frame"] = kPlayers * (kObjects + 1);
    host.Shutdown();
    for (int fd : sinks) close(fd);
    close(discovery);
}
BENCHMARK(BM_HostUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
