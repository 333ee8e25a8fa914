// A running Game online over loopback: the host sharing objects with a
// fake client, and a client following a fake host's level. Every network
// hook runs on the thread that runs the game's frame.

#include "KivoNetTestSupport.h"
#include "KivoSessionTestSupport.h"
#include "KivoTestSupport.h"

#include "Core_MemoryFile.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace KivoTest;
using namespace KivoSessionTest;
using Kivo::KivNet;

// The threads the network hooks ran on.
std::vector<std::thread::id>& HookThreads() {
    // A function-local static shared by every ThreadGame hook. The fixture constructor clears it,
    // so each test only sees the threads of its own hook calls.
    static std::vector<std::thread::id> threads;
    return threads;
}

// Each override records the calling thread and then forwards to TestGame. This keeps TestGame's
// log entries (such as "OnPlayerConnecting"), which the tests look for through TakeLog.
class ThreadGame : public TestGame {
public:
    using TestGame::TestGame;
    static void Note() { HookThreads().push_back(std::this_thread::get_id()); }
    bool OnPlayerConnecting(Kivo::KivPlayer* player) override {
        Note();
        return TestGame::OnPlayerConnecting(player);
    }
    void OnConnectionResult(std::int32_t result) override {
        Note();
        TestGame::OnConnectionResult(result);
    }
    void OnSessionJoined() override {
        Note();
        TestGame::OnSessionJoined();
    }
    void OnSessionStarted() override {
        Note();
        TestGame::OnSessionStarted();
    }
    void OnSessionLost() override {
        Note();
        TestGame::OnSessionLost();
    }
    void OnPlayerJoined(Kivo::KivPlayer* player) override {
        Note();
        TestGame::OnPlayerJoined(player);
    }
    void OnPlayerLeft(Kivo::KivPlayer* player) override {
        Note();
        TestGame::OnPlayerLeft(player);
    }
    void OnTextMessage(std::int32_t sender, const Core::String& text) override {
        Note();
        TestGame::OnTextMessage(sender, text);
    }
};

// Builds the expected payload of an object-created message by writing the entry into a fresh
// NetworkFile. The test can then compare the peer's frame byte for byte.
std::vector<unsigned char> Entry(Kivo::GameObject& object, std::int32_t layer) {
    Kivo::NetworkFile file;
    KivNet::WriteCreationEntry(file, object, layer);
    return file.GetBuffer().bytes;
}

bool Contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A game on its first level, its network ports free ones.
class NetworkSessionGameTest : public ::testing::Test {
protected:
    // One Update first puts the game on its first level. Only then are the ports set, with a free
    // UDP port from FreeUdpPort and 0 as the second value.
    NetworkSessionGameTest() {
        HookThreads().clear();
        game.Update();
        game.SetNetworkPorts(FreeUdpPort(), 0);
    }
    LoopbackSettings loopback;
    GameFolder folder;
    // Members are constructed in declaration order, so loopback, folder and factory exist before
    // the game that is built from factory, and are destroyed after it.
    SmartPointer<TestFactory> factory{ENGINE_NEW TestFactory()};
    ThreadGame game{factory};
};

// The prototype is registered under "Crate" before hosting so that AddNetworkGameObject("Crate")
// can build copies of it. TakeLog is drained first so that later log checks only see hook calls
// made once the session exists.
TEST_F(NetworkSessionGameTest, HostSharesObjectsWithAJoinedPeer) {
    Kivo::Layer* layer = game.GetCurrentLevel()->GetLayer(0u);
    KivNet* network = game.GetNetwork();
    SmartPointer<Kivo::GameObject> prototype(ENGINE_NEW Kivo::GameObject());
    prototype->SetName("crate");
    ASSERT_TRUE(network->AddBaseNetObject(prototype.Get(), "Crate"));
    TakeLog();
    ASSERT_TRUE(game.HostNetworkGame("Session", "host", "", 4));
    EXPECT_TRUE(game.IsNetworkGame());
    EXPECT_TRUE(game.IsNetworkServer());
    Kivo::GameObject* first = layer->AddNetworkGameObject("Crate");
    ASSERT_NE(first, nullptr);
    // ReadFrame and ReadDatagram call this while they wait, so the host's frame, and with it all
    // network handling, keeps running on the test thread.
    const auto pump = [&] { game.Update(); };

    Raw peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(network->GetServerAddress().GetPort()));
    // Bound to the same port number as the TCP peer's local end. The host addresses a player's
    // datagrams to the address of its connection, so this socket receives them.
    Raw peerUdp(SOCK_DGRAM, peer.Port());
    ASSERT_TRUE(peerUdp.Bound());
    ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest("", "peer")));
    const auto answer = peer.ReadFrame(pump);
    ASSERT_EQ(answer.first, KivNet::kJoinAnswer);
    // The first four bytes of the join answer are the id the host gave the peer; any positive
    // value counts as success here.
    const std::int32_t peerId = I32(answer.second);
    ASSERT_GT(peerId, 0);
    // Right after the answer, the host sends its own player as a player-joined frame, before
    // anything else.
    EXPECT_EQ(peer.ReadFrame(pump).first, KivNet::kPlayerJoined);  // the host
    EXPECT_TRUE(Contains(TakeLog(), "OnPlayerConnecting"));

    // A new object goes to the peer as message 7 with its creation entry.
    Kivo::GameObject* second = layer->AddNetworkGameObject("Crate");
    ASSERT_NE(second, nullptr);
    const auto created = peer.ReadFrame(pump);
    EXPECT_EQ(created.first, KivNet::kObjectCreated);
    EXPECT_EQ(created.second, Entry(*second, 0));
    // The full list on request.
    ASSERT_TRUE(peer.SendFrame(KivNet::kObjectListRequest, Bytes().I(peerId).bytes));
    const auto list = peer.ReadFrame(pump);
    EXPECT_EQ(list.first, KivNet::kObjectList);
    // The list starts with a count; 2 covers the crate made before the peer joined and the one
    // made after.
    EXPECT_EQ(I32(list.second), 2);

    // States and the level name arrive as datagrams on the peer's address.
    bool state = false, levelName = false;
    // At most 200 reads of up to 100 ms each. Datagrams of any other kind are skipped until both
    // kinds have been seen.
    for (int i = 0; i < 200 && !(state && levelName); ++i) {
        const auto datagram = peerUdp.ReadDatagram(pump, 100.0);
        if (datagram.first == KivNet::kObjectState) {
            state = true;
            EXPECT_EQ(I32(datagram.second), 2);
            // The state payload starts with the object count (2) and then the owner id of the
            // first object.
            EXPECT_EQ(I32(datagram.second, 4), first->GetNetObjectId()->GetOwnerId());
        }
        // The payload is read as a NUL-terminated string; "level0" is the name the game's first
        // level carries here.
        if (datagram.first == KivNet::kLevelName)
            levelName = std::string(reinterpret_cast<const char*>(datagram.second.data())) == "level0";
    }
    EXPECT_TRUE(state);
    EXPECT_TRUE(levelName);

    // The peer cannot destroy an object it does not own.
    ASSERT_TRUE(peer.SendFrame(KivNet::kObjectDestroyed,
                               Bytes().I(first->GetNetObjectId()->GetOwnerId())
                                   .I(first->GetNetObjectId()->GetObjectId())
                                   .bytes));
    // The text frame names sender 1, but the log must show peerId: the host takes the sender from
    // the connection, not from the payload.
    ASSERT_TRUE(peer.SendFrame(KivNet::kTextMessage, Bytes().I(1).I(1).T("hi").bytes));
    const double end = NowMs() + 3000.0;
    std::vector<std::string> log;
    // TakeLog drains the log, so entries from every frame are collected until the text hook shows
    // up or 3 s pass.
    while (!Contains(log, "OnTextMessage " + std::to_string(peerId) + " hi") && NowMs() < end) {
        pump();
        for (auto& entry : TakeLog()) log.push_back(entry);
    }
    EXPECT_TRUE(Contains(log, "OnTextMessage " + std::to_string(peerId) + " hi"));
    // The destroy request went ahead of the text on the same stream. Still having two objects and
    // a live first crate shows that the request was refused.
    EXPECT_EQ(network->GetNetObjects().size(), 2u);
    EXPECT_FALSE(first->HasEnded());

    // The peer leaves.
    peer.Close();
    const double leaveEnd = NowMs() + 3000.0;
    while (network->FindPlayer(peerId) && NowMs() < leaveEnd) pump();
    EXPECT_EQ(network->FindPlayer(peerId), nullptr);
    EXPECT_TRUE(Contains(TakeLog(), "OnPlayerLeft"));

    // Every hook call recorded here must have run on the test thread, because only game.Update on
    // this thread drove the network.
    ASSERT_GE(HookThreads().size(), 5u);
    for (const auto& id : HookThreads()) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(game.NetworkShutdown());
}

// A client game follows the level a fake host names, and asks for the new
// level's objects once it is built.
TEST_F(NetworkSessionGameTest, ClientFollowsTheHostsLevel) {
    // Starts the network with the id "cogs" before joining, and checks that GetNetworkId returns
    // it.
    ASSERT_TRUE(game.NetworkStart("cogs"));
    EXPECT_EQ(game.GetNetwork()->GetNetworkId(), Core::String("cogs"));

    Raw listener(SOCK_STREAM);
    ASSERT_EQ(listener.Listen(), 0);
    const int hostPort = listener.Port();
    // The fake host's UDP socket uses the listener's port number, so its datagrams come from the
    // address the client joined.
    Raw hostUdp(SOCK_DGRAM, hostPort);
    ASSERT_TRUE(hostUdp.Bound());
    std::atomic<int> accepted{-1};
    // JoinNetworkGame runs on the test thread, so the fake host answers from here. It accepts,
    // reads the join request, replies with id 5 and publishes the socket; if any step fails,
    // accepted stays -1.
    std::thread answer([&] {
        if (!listener.Readable(3000)) return;
        const int fd = accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        if (Network::Shim::WaitReadable(fd, 3000) <= 0) return;
        unsigned char request[512];
        (void)recv(fd, request, sizeof request, 0);
        const auto frame = Raw::Frame(KivNet::kJoinAnswer, Bytes().I(5).bytes);
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        accepted = fd;
    });
    Kivo::KivBroadcast session;
    session.address = Network::Kiv_Address("127.0.0.1", hostPort);
    ASSERT_TRUE(game.JoinNetworkGame("me", session, ""));
    answer.join();
    // Adopt hands the accepted descriptor to a Raw so it can be read from and closed like the
    // other sockets.
    Raw connection(Raw::Adopt{}, accepted.load());
    EXPECT_TRUE(game.IsNetworkGame());
    EXPECT_FALSE(game.IsNetworkServer());
    EXPECT_TRUE(Contains(TakeLog(), "OnSessionJoined"));

    // The client's UDP port is the port of its local player's address, which is where the fake
    // host sends datagrams.
    const int clientPort = game.GetNetwork()->GetLocalPlayer()->GetAddress().GetPort();
    ASSERT_TRUE(hostUdp.SendDatagram(KivNet::kLevelName, Bytes().T("level2").bytes, clientPort));
    const double end = NowMs() + 3000.0;
    while (game.GetCurrentLevelIndex() != 2 && NowMs() < end) game.Update();
    EXPECT_EQ(game.GetCurrentLevelIndex(), 2u);
    // Once level 2 is built, the client asks for its objects over the stream, naming itself by the
    // id 5 from the join answer.
    const auto request = connection.ReadFrame([&] { game.Update(); });
    EXPECT_EQ(request.first, KivNet::kObjectListRequest);
    EXPECT_EQ(I32(request.second), 5);

    // The host goes away: the session is lost and discovery reopens.
    connection.Close();
    const double lostEnd = NowMs() + 3000.0;
    while (game.IsNetworkGame() && NowMs() < lostEnd) game.Update();
    EXPECT_FALSE(game.IsNetworkGame());
    EXPECT_TRUE(Contains(TakeLog(), "OnSessionLost"));
    for (const auto& id : HookThreads()) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(game.NetworkShutdown());
}

}  // namespace
