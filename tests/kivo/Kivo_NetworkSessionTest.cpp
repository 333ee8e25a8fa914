// The multiplayer manager over real loopback sessions: a raw-socket fake
// peer stands for the other side (one manager per process), every address
// is 127.0.0.1 and every port the system's choice.

#include "Core_MemoryFile.h"
#include "KivoNetTestSupport.h"
#include "KivoSessionTestSupport.h"
#include "Kivo_KivNet.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetMessage.h"
#include "Network_Settings.h"
#include "Network_SocketShim.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using KivoNetTest::Bytes;
using Kivo::KivNet;
using namespace KivoSessionTest;

// Loopback everywhere and short waits, for the life of a test.
class SessionTest : public ::testing::Test {
protected:
    // The hook state is static and outlives a test, so every test starts with an empty record, no
    // shutdown trigger and a hook that accepts joins.
    void SetUp() override {
        ShutdownOn() = {nullptr, -1};
        Seen().clear();
        Answer() = true;
    }

    // One hook call as the callback saw it, including the thread it ran on, so tests can check
    // both the order and the thread of events.
    struct SeenEvent {
        std::int32_t kind;
        std::int32_t value;  // the join answer, the data value
        Core::String text;
        std::int32_t sender;  // -1 for none
        std::thread::id thread;
    };
    static std::vector<SeenEvent>& Seen() {
        static std::vector<SeenEvent> seen;
        return seen;
    }
    // A manager the callback shuts down on an event of that kind.
    static std::pair<KivNet*, std::int32_t>& ShutdownOn() {
        // The pair holds the manager to shut down and the message kind that triggers it; a null
        // manager turns the trigger off.
        static std::pair<KivNet*, std::int32_t> on{nullptr, -1};
        return on;
    }
    // What the callback answers to a join request.
    static bool& Answer() {
        static bool answer = true;
        return answer;
    }
    // Records every message. For a join answer with data, the first four bytes of that data
    // replace value. The sender is taken from the message's player, if there is one. The hook
    // answers Answer() only to join requests and true to everything else; it may shut a manager
    // down from inside its own event handling.
    static bool Callback(Kivo::NetMessage* message) {
        SeenEvent seen{message->GetKind(), 0, Core::String(), -1, std::this_thread::get_id()};
        if (auto* data = dynamic_cast<Kivo::NetDataMessage*>(message)) {
            seen.value = data->value;
            if (message->GetKind() == Kivo::NetMessage::kJoinAnswer && data->data)
                std::memcpy(&seen.value, data->data, 4);
            if (data->sender) seen.sender = data->sender->GetID();
        }
        if (auto* text = dynamic_cast<Kivo::NetTextMessage*>(message)) {
            seen.text = text->text;
            if (text->sender) seen.sender = text->sender->GetID();
        }
        Seen().push_back(seen);
        if (ShutdownOn().first && message->GetKind() == ShutdownOn().second) ShutdownOn().first->Shutdown();
        return message->GetKind() == Kivo::NetMessage::kJoinRequest ? Answer() : true;
    }
    // Counts the recorded hook calls of one kind, across everything seen since the last clear.
    static std::size_t Count(std::int32_t kind) {
        std::size_t n = 0;
        for (const auto& e : Seen()) n += e.kind == kind;
        return n;
    }

    // A host manager, hosting on a system-chosen port.
    static bool StartHost(KivNet& host, const char* password, std::int32_t maxPlayers, int discoveryPort) {
        // HostSession only runs if Initialize succeeded. The session name given to Initialize,
        // "Session", is what announcements carry, not the player name "host".
        return host.Initialize(true, &Callback, "Session", password, 5, 1, 60, discoveryPort, 0) &&
               host.HostSession("host", maxPlayers, 1, 0.25f);
    }
    LoopbackSettings loopback_;
};

// While the host is the current manager, a second Initialize fails. After Shutdown there is no
// current manager. A client whose discovery port is already bound then fails and leaves no session
// behind.
TEST_F(SessionTest, OneCurrentManagerAndAClientNeedsItsDiscoveryPort) {
    KivNet host;
    ASSERT_TRUE(StartHost(host, "", 4, FreeUdpPort()));
    KivNet other;
    EXPECT_FALSE(other.Initialize(false, &Callback, "", "", 5, 1, 60, FreeUdpPort(), 0));
    EXPECT_EQ(KivNet::GetCurrent(), &host);
    EXPECT_TRUE(host.Shutdown());
    EXPECT_EQ(KivNet::GetCurrent(), nullptr);

    Raw taken(SOCK_DGRAM);
    KivNet client;
    EXPECT_FALSE(client.Initialize(false, &Callback, "", "", 5, 1, 60, taken.Port(), 0));
    EXPECT_EQ(KivNet::GetCurrent(), nullptr);
    EXPECT_EQ(client.GetSession(), nullptr);
    // The failure left nothing behind: the next try works.
    EXPECT_TRUE(client.Initialize(false, &Callback, "", "", 5, 1, 60, FreeUdpPort(), 0));
    EXPECT_TRUE(client.Shutdown());
}

// A fake client joins the real host: the answers as a table.
TEST_F(SessionTest, JoinAnswers) {
    struct Row {
        const char* what;
        std::int32_t maxPlayers;
        const char* password;
        bool hookAnswer;
        // When set, a squatter player is added with id NextPlayerId() + 1 before the peer joins.
        bool takeNextId;  // a player already holds the id the joiner would get
        std::int32_t expected;
    };
    // Only the refused row reaches the hook: in the other three rows the join request hook count
    // stays 0. So fullness, password and id checks all run before the hook. Fullness is checked
    // before the password, since the full row also sends a wrong one.
    const Row rows[] = {
        {"full, even with a wrong password", 1, "wrong", true, false, KivNet::kJoinFull},
        {"wrong password", 4, "wrong", true, false, KivNet::kJoinWrongPassword},
        {"identifier present", 4, "secret", true, true, KivNet::kJoinDuplicateId},
        {"refused by the hook", 4, "secret", false, false, KivNet::kJoinRefused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Seen().clear();
        KivNet host;
        ASSERT_TRUE(StartHost(host, "secret", row.maxPlayers, FreeUdpPort()));
        Answer() = row.hookAnswer;
        if (row.takeNextId) {
            const std::int32_t next = Kivo::KivPlayer::NextPlayerId() + 1;
            Kivo::KivPlayer* squatter = ENGINE_NEW Kivo::KivPlayer("squatter", false, false,
                                                                   Network::Kiv_Address("127.0.0.1", 9));
            squatter->SetID(next);
            ASSERT_TRUE(host.AddPlayer(squatter));
        }
        const std::size_t before = host.GetAllPlayers()->GetSize();
        Raw peer(SOCK_STREAM);
        ASSERT_TRUE(peer.Connect(host.GetServerAddress().GetPort()));
        ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest(row.password, "joiner")));
        const auto answer = peer.ReadFrame([&] { host.Update(0.016f); });
        EXPECT_EQ(answer.first, KivNet::kJoinAnswer);
        EXPECT_EQ(I32(answer.second), row.expected);
        // No refusal adds a player, whatever the reason.
        EXPECT_EQ(host.GetAllPlayers()->GetSize(), before);
        EXPECT_EQ(Count(Kivo::NetMessage::kJoinRequest), row.hookAnswer ? 0u : 1u);
        host.Shutdown();
    }
}

// Wrong passwords from one address: after the limit even the right one is
// refused unchecked.
TEST_F(SessionTest, WrongPasswordsAreLimitedPerAddress) {
    KivNet host;
    ASSERT_TRUE(StartHost(host, "secret", 4, FreeUdpPort()));
    Raw peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(host.GetServerAddress().GetPort()));
    const auto pump = [&] { host.Update(0.016f); };
    // kMaxFailedJoins wrong guesses from one connection are each answered "wrong password". The
    // next attempt, with the right password, gets the same answer, and only the host's own player
    // remains.
    for (int attempt = 0; attempt < KivNet::kMaxFailedJoins; ++attempt) {
        ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest("guess", "joiner")));
        EXPECT_EQ(I32(peer.ReadFrame(pump).second), KivNet::kJoinWrongPassword);
    }
    ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest("secret", "joiner")));
    EXPECT_EQ(I32(peer.ReadFrame(pump).second), KivNet::kJoinWrongPassword);
    EXPECT_EQ(host.GetAllPlayers()->GetSize(), 1u);
    host.Shutdown();
}

// A hook that shuts the network down while the session's events are being
// handled: the session goes once the handling is over.
TEST_F(SessionTest, HookMayShutTheNetworkDown) {
    KivNet host;
    ASSERT_TRUE(StartHost(host, "", 4, FreeUdpPort()));
    // The callback shuts the host down from inside the player-left event that Update raises when
    // the peer closes.
    ShutdownOn() = {&host, Kivo::NetMessage::kPlayerLeft};
    Raw peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(host.GetServerAddress().GetPort()));
    ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest("", "joiner")));
    ASSERT_EQ(peer.ReadFrame([&] { host.Update(0.016f); }).first, KivNet::kJoinAnswer);
    peer.Close();
    const double end = NowMs() + 3000.0;
    while (KivNet::GetCurrent() && NowMs() < end) host.Update(0.016f);
    EXPECT_EQ(KivNet::GetCurrent(), nullptr);
    EXPECT_EQ(host.GetSession(), nullptr);
    // An Update after the shutdown must not fail, and the trigger is cleared before restarting so
    // it cannot stop the new session.
    host.Update(0.016f);
    ShutdownOn() = {nullptr, -1};
    // The manager can start again.
    EXPECT_TRUE(StartHost(host, "", 4, FreeUdpPort()));
    EXPECT_EQ(host.GetAllPlayers()->GetSize(), 1u);
    host.Shutdown();
}

// A successful join: the answer, then the player list, then later joiners;
// then what the joined peer sends is checked against its connection.
TEST_F(SessionTest, JoinedPeerIsKnownByItsConnection) {
    KivNet host;
    ASSERT_TRUE(StartHost(host, "secret", 4, FreeUdpPort()));
    const int hostPort = host.GetServerAddress().GetPort();
    const std::int32_t hostId = host.GetLocalPlayer()->GetID();
    const auto pump = [&] { host.Update(0.016f); };

    Raw peer(SOCK_STREAM);
    ASSERT_TRUE(peer.Connect(hostPort));
    // The record claims the host flag and another address: both are ignored.
    const Kivo::KivPlayer claimed("first", false, true, Network::Kiv_Address("127.0.0.9", 9));
    ASSERT_TRUE(peer.SendFrame(KivNet::kJoinRequest, JoinRequest("secret", claimed)));
    const auto answer = peer.ReadFrame(pump);
    ASSERT_EQ(answer.first, KivNet::kJoinAnswer);
    const std::int32_t firstId = I32(answer.second);
    EXPECT_GT(firstId, hostId);
    // After the answer comes the list of players already present, here only the host, one
    // player-joined frame each.
    const auto list = peer.ReadFrame(pump);
    EXPECT_EQ(list.first, KivNet::kPlayerJoined);
    EXPECT_EQ(I32(list.second), hostId);
    Kivo::KivPlayer* first = host.FindPlayer(firstId);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsHost());
    EXPECT_EQ(first->GetAddress().GetAddress(), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(first->GetAddress().GetPort(), peer.Port());
    EXPECT_EQ(Count(Kivo::NetMessage::kPlayerJoined), 2u);

    // A second joiner: the first hears of it as a later message 3.
    Raw second(SOCK_STREAM);
    ASSERT_TRUE(second.Connect(hostPort));
    ASSERT_TRUE(second.SendFrame(KivNet::kJoinRequest, JoinRequest("secret", "second")));
    EXPECT_EQ(second.ReadFrame(pump).first, KivNet::kJoinAnswer);
    const auto later = peer.ReadFrame(pump);
    EXPECT_EQ(later.first, KivNet::kPlayerJoined);
    // Ids are handed out in sequence, so the second joiner gets firstId + 1, and the first peer
    // learns of it by a later player-joined frame.
    EXPECT_EQ(I32(later.second), firstId + 1);
    // Player list order: by id.
    std::vector<std::int32_t> ids;
    for (const auto& p : host.GetAllPlayers()->Players()) ids.push_back(p->GetID());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{hostId, firstId, firstId + 1}));

    // Malformed payloads are dropped; the connection stays and a good text
    // still arrives, with the sender the host knows (not the one it names).
    Seen().clear();
    // Each malformed frame is dropped without closing the stream: a short data message, a 3-byte
    // keyboard state, a text whose bytes lack a terminator (Raw writes no terminator, unlike T)
    // and a group frame of the same kind. No data hook fires.
    ASSERT_TRUE(peer.SendFrame(KivNet::kDataMessage, Bytes().I(firstId).I(1).I(7).I(100).I(0).bytes));
    ASSERT_TRUE(peer.SendFrame(KivNet::kKeyboardState, {1, 2, 3}));
    ASSERT_TRUE(peer.SendFrame(KivNet::kTextMessage, Bytes().I(firstId).I(1).Raw("abc", 3).bytes));
    ASSERT_TRUE(peer.SendFrame(KivNet::kGroupCreated, Bytes().I(firstId).I(9).Raw("g", 1).bytes));
    // The text names hostId as its sender, yet the hook and the relay both report firstId, the
    // player bound to this connection.
    ASSERT_TRUE(peer.SendFrame(KivNet::kTextMessage, Bytes().I(hostId).I(1).T("hello").bytes));
    const double end = NowMs() + 3000.0;
    while (Count(Kivo::NetMessage::kTextMessage) == 0 && NowMs() < end) pump();
    ASSERT_EQ(Count(Kivo::NetMessage::kTextMessage), 1u);
    EXPECT_EQ(Count(Kivo::NetMessage::kDataMessage), 0u);
    EXPECT_EQ(Seen().back().text, Core::String("hello"));
    EXPECT_EQ(Seen().back().sender, firstId);
    EXPECT_EQ(Seen().back().thread, std::this_thread::get_id());
    EXPECT_EQ(host.GetGroups().size(), 1u);
    // The second joiner got the text relayed, with the real sender id
    // (after its player list: the host and the first joiner).
    EXPECT_EQ(I32(second.ReadFrame(pump).second), hostId);
    EXPECT_EQ(I32(second.ReadFrame(pump).second), firstId);
    const auto relayed = second.ReadFrame(pump);
    EXPECT_EQ(relayed.first, KivNet::kTextMessage);
    EXPECT_EQ(I32(relayed.second), firstId);

    // Datagrams: keyboard state from the player's own address is applied,
    // from another port of the same machine it is not.
    std::vector<unsigned char> key(12, 0);
    key[0] = 1;
    key[3] = 1;
    key[8] = 'A';
    Bytes state;
    state.I(firstId).Raw(key.data(), key.size());
    Raw foreign(SOCK_DGRAM);
    ASSERT_TRUE(foreign.SendDatagram(KivNet::kKeyboardState, state.bytes, hostPort));
    // ResetRemoteKeyboards runs before each pump, so AnyKey reflects only what that frame applied.
    // Over 20 frames, a datagram from a port other than the player's must never be applied.
    for (int i = 0; i < 20; ++i) {
        host.ResetRemoteKeyboards(0.016f);
        pump();
        EXPECT_FALSE(first->GetKeyboard()->AnyKey());
    }
    // Bound to the peer's TCP port number, which matches the player's recorded address. The state
    // is resent every 20 frames in case a datagram is lost.
    Raw own(SOCK_DGRAM, peer.Port());
    ASSERT_TRUE(own.Bound());
    bool applied = false;
    for (int i = 0; i < 200 && !applied; ++i) {
        if (i % 20 == 0) own.SendDatagram(KivNet::kKeyboardState, state.bytes, hostPort);
        host.ResetRemoteKeyboards(0.016f);
        pump();
        applied = first->GetKeyboard()->AnyKey();
    }
    EXPECT_TRUE(applied);
    // The host pings the player at that address.
    EXPECT_EQ(own.ReadDatagram(pump).first, KivNet::kPing);

    // The peer leaves: the host removes its player.
    peer.Close();
    const double leaveEnd = NowMs() + 3000.0;
    while (host.FindPlayer(firstId) && NowMs() < leaveEnd) pump();
    EXPECT_EQ(host.FindPlayer(firstId), nullptr);
    // Only the host and the second joiner remain.
    EXPECT_EQ(host.GetAllPlayers()->GetSize(), 2u);
    host.Shutdown();
}

// The client's handshake against a fake host, and the host's datagrams
// counted only from the host's address.
TEST_F(SessionTest, ClientJoinsAFakeHost) {
    Raw listener(SOCK_STREAM);
    ASSERT_EQ(listener.Listen(), 0);
    const int hostPort = listener.Port();
    Raw hostUdp(SOCK_DGRAM, hostPort);
    ASSERT_TRUE(hostUdp.Bound());

    std::thread fake([&] {
        if (!listener.Readable(3000)) return;
        const int fd = accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        unsigned char buffer[1024];
        std::size_t have = 0;
        // Reads until the 8-byte header is in and then until the total length held at offset 4 is
        // reached. The short-circuit keeps that length from being read before 8 bytes are present.
        while (have < 8 || have < static_cast<std::size_t>(I32(std::vector<unsigned char>(buffer, buffer + 8), 4))) {
            if (Network::Shim::WaitReadable(fd, 3000) <= 0) break;
            const ssize_t got = recv(fd, buffer + have, sizeof buffer - have, 0);
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        Kivo::KivPlayer hostPlayer("fake host", false, true, Network::Kiv_Address("127.0.0.1", hostPort));
        hostPlayer.SetID(1);
        Core::MemoryFile record;
        hostPlayer.WriteRecord(record);
        // The join answer (id 7) and the host's player record go out in a single send, so the
        // client must split two frames from one read.
        auto frames = Raw::Frame(KivNet::kJoinAnswer, Bytes().I(7).bytes);
        const auto list = Raw::Frame(KivNet::kPlayerJoined, record.GetBuffer().bytes);
        frames.insert(frames.end(), list.begin(), list.end());
        send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
        // The connection stays open for 1.5 s so the handshake and ping checks can finish; closing
        // it afterwards is what ends the session.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        close(fd);
    });

    KivNet client;
    ASSERT_TRUE(client.Initialize(false, &Callback, "", "", 5, 1, 60, FreeUdpPort(), 0));
    const bool joined = client.JoinSession("me", Network::Kiv_Address("127.0.0.1", hostPort), "pw");
    EXPECT_TRUE(joined);
    EXPECT_TRUE(client.IsConnected());
    ASSERT_NE(client.GetLocalPlayer(), nullptr);
    EXPECT_EQ(client.GetLocalPlayer()->GetID(), 7);
    std::vector<std::int32_t> ids;
    for (const auto& p : client.GetAllPlayers()->Players()) ids.push_back(p->GetID());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 7}));
    const std::vector<std::int32_t> kinds = [] {
        std::vector<std::int32_t> k;
        for (const auto& e : Seen()) k.push_back(e.kind);
        return k;
    }();
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{4, 3, 4, 1}));

    // A ping from a foreign port goes unanswered; one from the host's is.
    const int clientPort = client.GetLocalPlayer()->GetAddress().GetPort();
    Raw foreign(SOCK_DGRAM);
    ASSERT_TRUE(foreign.SendDatagram(KivNet::kPing, Bytes().I(1).bytes, clientPort));
    // A kind of -1 means no datagram came back within 300 ms: a ping from a port that is not the
    // host's gets no answer.
    EXPECT_EQ(foreign.ReadDatagram([&] { client.Update(0.016f); }, 300.0).first, -1);
    ASSERT_TRUE(hostUdp.SendDatagram(KivNet::kPing, Bytes().I(1).bytes, clientPort));
    std::pair<std::int32_t, std::vector<unsigned char>> got;
    // The client keeps sending its own mouse and keyboard state to the host, so those are skipped
    // until the ping answer, which carries the client's id 7.
    do {
        got = hostUdp.ReadDatagram([&] { client.Update(0.016f); });
    } while (got.first == KivNet::kMouseState || got.first == KivNet::kKeyboardState);
    EXPECT_EQ(got.first, KivNet::kPingAnswer);
    EXPECT_EQ(I32(got.second), 7);

    // The host closes: the session ends.
    fake.join();
    const double end = NowMs() + 3000.0;
    while (client.IsConnected() && NowMs() < end) client.Update(0.016f);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(Count(Kivo::NetMessage::kSessionLost), 1u);
    client.Shutdown();
}

// A host that accepts and never answers: the join gives up within the
// shortened deadline, answers false and leaves no player.
TEST_F(SessionTest, JoinTimesOutAgainstASilentHost) {
    // The receive timeout is cut to 300 ms so that a silent host makes the join fail well inside
    // the 3 s bound checked below.
    Network::Settings settings = Network::GetSettings();
    settings.receiveTimeoutMs = 300;
    Network::SetSettings(settings);
    Raw silent(SOCK_STREAM);
    ASSERT_EQ(silent.Listen(), 0);
    KivNet client;
    ASSERT_TRUE(client.Initialize(false, &Callback, "", "", 5, 1, 60, FreeUdpPort(), 0));
    // Two attempts in a row show a failed join leaves no player or list behind. Each attempt
    // reports kJoinNoAnswer through a join-answer hook.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const double start = NowMs();
        EXPECT_FALSE(client.JoinSession("me", Network::Kiv_Address("127.0.0.1", silent.Port()), ""));
        EXPECT_LT(NowMs() - start, 3000.0);
        EXPECT_EQ(client.GetLocalPlayer(), nullptr);
        EXPECT_EQ(client.GetAllPlayers()->GetSize(), 0u);
        ASSERT_FALSE(Seen().empty());
        EXPECT_EQ(Seen().back().kind, Kivo::NetMessage::kJoinAnswer);
        EXPECT_EQ(Seen().back().value, KivNet::kJoinNoAnswer);
    }
    // Nobody listening at all: the same.
    const int closedPort = FreeUdpPort();
    EXPECT_FALSE(client.JoinSession("me", Network::Kiv_Address("127.0.0.1", closedPort), ""));
    EXPECT_EQ(client.GetAllPlayers()->GetSize(), 0u);
    client.Shutdown();
}

TEST_F(SessionTest, AnnouncementsAreParsedWithinTheirBounds) {
    const Network::Kiv_Address address("127.0.0.1", 4567);
    const auto good = KivNet::BuildAnnouncement(address, 8, 3, true, "Name", "game-id");
    Kivo::KivBroadcast parsed;
    ASSERT_TRUE(KivNet::ParseAnnouncement(good.data(), static_cast<std::uint32_t>(good.size()), parsed));
    EXPECT_EQ(parsed.hostName, Core::String("Name"));
    EXPECT_EQ(parsed.networkId, Core::String("game-id"));
    EXPECT_EQ(parsed.address, address);
    EXPECT_EQ(parsed.maxPlayers, 8);
    EXPECT_EQ(parsed.players, 3);
    EXPECT_TRUE(parsed.passwordRequired);

    struct Row {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    auto withLength = [&](std::int32_t n) {
        auto b = good;
        // Overwrites the 4-byte name length held at offset 25 of the good announcement. The good
        // one carries "Name", so lengths of 1000, -3, 0 and 3 each break a different bound check.
        std::memcpy(b.data() + 25, &n, 4);
        return b;
    };
    // Replacing the last byte removes the terminator the identifier must end with.
    auto noIdTerminator = good;
    noIdTerminator.back() = 'x';
    auto badFamily = good;
    badFamily[0] = 10;
    const Row rows[] = {
        {"shorter than the fixed part", std::vector<unsigned char>(good.begin(), good.begin() + 28)},
        {"name length past the end", withLength(1000)},
        {"negative name length", withLength(-3)},
        {"name length 0", withLength(0)},
        {"name not ending where its length says", withLength(3)},
        {"identifier without terminator", noIdTerminator},
        {"not IPv4", badFamily},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(KivNet::ParseAnnouncement(row.bytes.data(), static_cast<std::uint32_t>(row.bytes.size()), parsed));
    }

    // A client takes an announcement only from the address it names.
    KivNet client;
    ASSERT_TRUE(client.Initialize(false, &Callback, "", "", 5, 1, 60, FreeUdpPort(), 0));
    const Network::Kiv_Address other("127.0.0.2", 999);
    EXPECT_FALSE(client.HandleClientMessage(KivNet::kAnnouncement, good.data(),
                                            static_cast<std::uint32_t>(good.size()), 1, other));
    EXPECT_TRUE(client.HandleClientMessage(KivNet::kAnnouncement, good.data(),
                                           static_cast<std::uint32_t>(good.size()), 1, address));
    for (const Row& row : rows)
        EXPECT_FALSE(client.HandleClientMessage(KivNet::kAnnouncement, row.bytes.data(),
                                                static_cast<std::uint32_t>(row.bytes.size()), 1, address));
    EXPECT_EQ(client.GetDiscoveredSessions().size(), 1u);
    client.Shutdown();
}

// Initialize is given 0, 0 here in place of the 5, 1 the other tests use.
TEST_F(SessionTest, SessionsAgeWithDt) {
    KivNet client;
    ASSERT_TRUE(client.Initialize(false, &Callback, "", "", 0, 0, 60, FreeUdpPort(), 0));
    Kivo::KivBroadcast heard;
    heard.address = Network::Kiv_Address("127.0.0.1", 4000);
    heard.hostName = "kept";
    Kivo::KivBroadcast silent = heard;
    silent.address.SetPort(4001);
    silent.hostName = "dropped";
    client.UpdateSession(heard);
    client.UpdateSession(silent);
    // Heard again: replaced, not added.
    client.UpdateSession(heard);
    ASSERT_EQ(client.GetDiscoveredSessions().size(), 2u);
    // Frames of 0.05 s with "kept" heard every 5 frames (0.25 s). "dropped" is never heard again:
    // it is still listed at 0.45 s and gone by 2.0 s, so a session expires somewhere between those
    // two ages.
    for (int frame = 1; frame <= 40; ++frame) {
        client.Update(0.05f);
        if (frame % 5 == 0) client.UpdateSession(heard);  // every 0.25 s
        if (frame == 9) {
            EXPECT_EQ(client.GetDiscoveredSessions().size(), 2u);  // 0.45 s without
        }
    }
    ASSERT_EQ(client.GetDiscoveredSessions().size(), 1u);
    EXPECT_EQ(client.GetDiscoveredSessions()[0].hostName, Core::String("kept"));
    client.Shutdown();
}

// With 50 ms frames and 60 sends a second, one pass per frame and no debt.
TEST_F(SessionTest, SlowFramesBuildNoSendBacklog) {
    KivNet host;
    ASSERT_TRUE(StartHost(host, "", 4, FreeUdpPort()));
    // Each 0.05 s frame yields exactly one send pass, and the timer never holds more than one
    // frame's time. If debt built up, 0.05 s at 60 a second would owe 3 passes per frame.
    for (int frame = 1; frame <= 20; ++frame) {
        host.Update(0.05f);
        EXPECT_EQ(host.GetSendPasses(), static_cast<std::uint64_t>(frame));
        EXPECT_LE(host.GetSendTimer(), 0.05f + 1e-6f);
    }
    host.Update(0.001f);
    EXPECT_EQ(host.GetSendPasses(), 21u);  // 0.05 left + 0.001 >= 1/60
    // The 21st pass used up the stored time, so one more 0.001 s is far below 1/60 s and sends
    // nothing.
    host.Update(0.001f);
    EXPECT_EQ(host.GetSendPasses(), 21u);
    host.Shutdown();
}

// A hosting manager's announcements reach the discovery port.
TEST_F(SessionTest, HostAnnouncesItsSession) {
    // A UDP socket on a system port, handed to the host as its discovery port.
    Raw discovery(SOCK_DGRAM);
    KivNet host;
    host.SetNetworkId("cogs");
    ASSERT_TRUE(StartHost(host, "pw", 6, discovery.Port()));
    // The pump does nothing, so the announcement has to arrive without any Update call after
    // HostSession.
    const auto heard = discovery.ReadDatagram([] {}, 3000.0);
    ASSERT_EQ(heard.first, KivNet::kAnnouncement);
    Kivo::KivBroadcast record;
    ASSERT_TRUE(KivNet::ParseAnnouncement(heard.second.data(), static_cast<std::uint32_t>(heard.second.size()), record));
    EXPECT_EQ(record.address, host.GetServerAddress());
    EXPECT_EQ(record.hostName, Core::String("Session"));
    EXPECT_EQ(record.networkId, Core::String("cogs"));
    EXPECT_EQ(record.maxPlayers, 6);
    // One player is counted: the host's own, since nobody has joined.
    EXPECT_EQ(record.players, 1);
    EXPECT_TRUE(record.passwordRequired);
    host.Shutdown();
}

}  // namespace
