// Sessions over loopback: socket table, connections, framed sends and reads,
// and what hostile peers can and cannot do.

#include "NetworkTestSupport.h"

#include "Network_Manager.h"

#include <fcntl.h>

namespace {

using namespace NetTest;
using Network::Kiv_Address;
using Network::Kiv_Session;


// Each test gets its own fixture. Members are built in the order written and torn down in reverse.
// So the settings point at loopback before any session in the test body starts, and they are put
// back only after the recorder and watchdog are gone.
class NetworkSession : public ::testing::Test {
protected:
    LoopbackSettings settings_;
    // The constructor makes this the recorder that Recorder::Callback writes to. Every session of
    // the test shares it, so checks use Of() to filter the events by session pointer.
    Recorder recorder_;
    // If a test hangs past 60 s, the process exits with code 3 instead of stalling the whole run.
    Watchdog watchdog_{"a network session test", 60};
};

TEST_F(NetworkSession, StartStopAndSocketIds) {
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    EXPECT_EQ(session.GetLocalAddressText(), std::string("127.0.0.1"));
    // Starting a session that is already running is refused.
    EXPECT_FALSE(StartSession(session));

    // Id 3 is now taken, so the next create under the same id returns null, even with another
    // socket type.
    ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0), nullptr);
    EXPECT_EQ(session.CreateSocket(3, Network::kSocketUDP, Loopback(0), 0, 0), nullptr);
    // Id 9 was never created, so there is nothing to close.
    EXPECT_FALSE(session.CloseSocket(9, false));
    EXPECT_TRUE(session.CloseSocket(3, true));
    // The session runs in mode 0, so the close is only reported once the caller drains events.
    ASSERT_TRUE(DrainUntil(session, [&] { return Of(recorder_, session, Network::kEventClosed).size() == 1; }));
    EXPECT_EQ(Of(recorder_, session, Network::kEventClosed)[0].id, 3);
    // The id is free again once its close has been reported.
    EXPECT_NE(session.CreateSocket(3, Network::kSocketUDP, Loopback(0), 0, 0), nullptr);

    // Taken port: the bind fails, null, and the id stays free.
    Kiv_Address taken;
    // The bound port of socket 3 is read back so the next create can clash with it on purpose.
    ASSERT_TRUE(session.GetSocketAddress(3, taken));
    EXPECT_GE(taken.GetPort(), 1);
    EXPECT_EQ(session.CreateSocket(7, Network::kSocketUDP, Loopback(taken.GetPort()), 0, 0), nullptr);
    // The same id 7 succeeds at once, which shows the failed create left nothing in the table.
    EXPECT_NE(session.CreateSocket(7, Network::kSocketUDP, Loopback(0), 0, 0), nullptr);

    // Option bits 81 on a datagram socket: broadcast, reuse-address and
    // non-blocking; the TCP-only bit 128 is ignored there.
    Network::Kiv_Socket* udp = session.CreateSocket(8, Network::kSocketUDP, Loopback(0), 0, 81 | 128);
    ASSERT_NE(udp, nullptr);
    // value is reused for each option. Because of the &&, it is only read after GetOption reports
    // success, so a failed call cannot pass on a stale 1.
    int value = 0;
    EXPECT_TRUE(Network::Shim::GetOption(udp->handle, SOL_SOCKET, SO_BROADCAST, &value) && value);
    EXPECT_TRUE(Network::Shim::GetOption(udp->handle, SOL_SOCKET, SO_REUSEADDR, &value) && value);
    EXPECT_TRUE(Network::Shim::IsNonBlocking(udp->handle));

    // The listener takes id 2, the id Host later reads its port from and the id accepted peers are
    // reported under.
    EXPECT_TRUE(session.StartListening(Loopback(0), 4));
    // A second listener on the same session is refused while the first is active.
    EXPECT_FALSE(session.StartListening(Loopback(0), 4));

    EXPECT_TRUE(session.Stop());
    EXPECT_FALSE(session.Stop());
    // The five creations that succeeded are reported: socket 3 (TCP), socket 3 (UDP), 7, 8 and the
    // listener. The two creates that returned null add no event.
    EXPECT_EQ(Of(recorder_, session, Network::kEventStarted).size(), 1u);
    EXPECT_EQ(Of(recorder_, session, Network::kEventSocketCreated).size(), 5u);
    EXPECT_EQ(Of(recorder_, session, Network::kEventStopped).size(), 1u);
    // Stop emptied the socket table, so id 3 is unknown again.
    EXPECT_FALSE(session.CloseSocket(3, false));
}

TEST_F(NetworkSession, ConnectAndDisconnectBetweenTwoSessions) {
    Host host;
    ASSERT_GE(host.port, 1);
    Kiv_Session client;
    ASSERT_TRUE(StartSession(client));
    ASSERT_NE(client.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0), nullptr);
    // With options 0 the socket blocks, so Connect has finished when it returns and the peer
    // address can be read at once.
    ASSERT_TRUE(client.Connect(3, Loopback(host.port)));
    Kiv_Address peer;
    ASSERT_TRUE(client.GetPeerAddress(3, peer));
    EXPECT_EQ(peer.GetPort(), host.port);
    Kiv_Address local;
    ASSERT_TRUE(client.GetSocketAddress(3, local));

    // Both sessions write to the same recorder. Only the host is drained here, and the filter
    // keeps the client's events out.
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventAccepted).size() == 1; }));
    const SeenEvent accepted = Of(recorder_, host.session, Network::kEventAccepted)[0];
    EXPECT_FALSE(accepted.failed);
    EXPECT_EQ(accepted.id, 2);
    // The host identifies an accepted peer by its remote port, which is the client socket's local
    // port.
    EXPECT_EQ(accepted.port, local.GetPort());
    EXPECT_NE(accepted.socket, nullptr);
    EXPECT_EQ(host.session.GetPeerCount(), 1u);

    ASSERT_TRUE(client.CloseSocket(3, true));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventPeerClosed).size() == 1; }));
    EXPECT_EQ(Of(recorder_, host.session, Network::kEventPeerClosed)[0].port, local.GetPort());
    // The peer-closed event has already removed the peer from the count.
    EXPECT_EQ(host.session.GetPeerCount(), 0u);
    // The client's own close shows up as kEventClosed on the client session, not as a peer close.
    ASSERT_TRUE(DrainUntil(client, [&] { return Of(recorder_, client, Network::kEventClosed).size() == 1; }));
}

TEST_F(NetworkSession, ConnectToAClosedPortFailsEitherWay) {
    // Bound but never listening: connects are refused, and the port stays
    // taken so no socket of the test can be given it meanwhile.
    RawSocket notListening(SOCK_STREAM);
    // The RawSocket stays alive for the whole test, so the port it holds cannot be handed to any
    // other socket.
    const int closed = notListening.Port();
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0), nullptr);
    const double start = Now();
    EXPECT_FALSE(session.Connect(3, Loopback(closed)));
    // A refusal comes back at once, well inside the 2000 ms connect timeout, so a slow failure
    // would mean the code waited for a timeout.
    EXPECT_LT(Now() - start, 1000.0);

    // A session whose I/O thread idles 200 ms between passes, so the second
    // connect comes while the first is surely still queued.
    Kiv_Session slow;
    // The last Start argument is the I/O thread's select timeout: 200 ms here against 1 ms
    // elsewhere.
    ASSERT_TRUE(StartSession(slow, 200));
    // With the non-blocking option, Connect returns true as soon as the connect is queued, and the
    // outcome arrives later as kEventConnectResult.
    ASSERT_NE(slow.CreateSocket(6, Network::kSocketTCP, Loopback(0), 0, Network::kOptionNonBlocking), nullptr);
    EXPECT_TRUE(slow.Connect(6, Loopback(closed)));
    EXPECT_FALSE(slow.Connect(6, Loopback(closed)));  // one pending at a time
    // Linux reports a refused connect as writable: it must still be a failure.
    ASSERT_TRUE(DrainUntil(slow, [&] { return !Of(recorder_, slow, Network::kEventConnectResult).empty(); }));
    // Draining for another 250 ms, longer than one idle pass, gives a duplicate result time to
    // show up before the count is checked.
    DrainUntil(slow, [] { return false; }, 250.0);
    const auto results = Of(recorder_, slow, Network::kEventConnectResult);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].id, 6);
    EXPECT_TRUE(results[0].failed);
}

TEST_F(NetworkSession, FramesOfSeveralSizesBothWays) {
    Host host;
    Kiv_Session client;
    ASSERT_TRUE(StartSession(client));
    // kFlagWatched makes the I/O thread read this socket and report frames as data events. Without
    // it the client would see no kEventData.
    ASSERT_NE(client.CreateSocket(3, Network::kSocketTCP, Loopback(0), Network::kFlagWatched, 0), nullptr);
    ASSERT_TRUE(client.Connect(3, Loopback(host.port)));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventAccepted).size() == 1; }));
    const SeenEvent accepted = Of(recorder_, host.session, Network::kEventAccepted)[0];
    Kiv_Address clientAddress("127.0.0.1", accepted.port);

    // The sizes run from an empty payload to one far larger than a single read. For example,
    // 300000 bytes must be put back together from many reads.
    const std::uint32_t sizes[] = {0, 1, 100, 1500, 65536, 300000};
    for (std::uint32_t size : sizes) {
        const auto payload = Patterned(size, size);
        std::uint32_t sent = 0;
        // The type 40 + size % 7 changes from frame to frame, so each event can be matched to its
        // send. sent counts wire bytes, the payload plus an 8-byte header, so 100 gives 108.
        EXPECT_TRUE(client.Send(3, 40 + static_cast<int>(size % 7), payload.data(), size, Loopback(host.port), &sent));
        EXPECT_EQ(sent, size + 8);
        EXPECT_TRUE(host.session.Send(2, 77, payload.data(), size, clientAddress));
    }
    // Not the peer: refused, nothing sent.
    EXPECT_FALSE(client.Send(3, 1, "x", 1, Loopback(host.port + 1 > 65535 ? 1 : host.port + 1)));
    // No peer of the host's listener has port 1.
    EXPECT_FALSE(host.session.Send(2, 1, "x", 1, Loopback(1)));

    const std::size_t count = std::size(sizes);
    // Each session is drained on its own, because in mode 0 nothing is delivered until its owner
    // drains it.
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventData).size() == count; }));
    ASSERT_TRUE(DrainUntil(client, [&] { return Of(recorder_, client, Network::kEventData).size() == count; }));
    const auto atHost = Of(recorder_, host.session, Network::kEventData);
    const auto atClient = Of(recorder_, client, Network::kEventData);
    // Events are compared by index, so this also checks that frames arrive in the order they were
    // sent.
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(atHost[i].payload, Patterned(sizes[i], sizes[i])) << sizes[i];
        EXPECT_EQ(atHost[i].messageType, 40 + static_cast<int>(sizes[i] % 7));
        EXPECT_EQ(atHost[i].port, accepted.port);
        EXPECT_EQ(atClient[i].payload, Patterned(sizes[i], sizes[i])) << sizes[i];
        EXPECT_EQ(atClient[i].messageType, 77);
    }
    // Over the stream cap: refused before anything is sent.
    std::vector<std::uint8_t> huge(Network::GetSettings().maxStreamFrame);
    // The cap covers the whole frame, header included. A payload of maxStreamFrame bytes makes a
    // frame 8 bytes over it, while the largest frame that passes (see the slow-reader test) has a
    // payload of maxStreamFrame - 8.
    EXPECT_FALSE(client.Send(3, 1, huge.data(), static_cast<std::uint32_t>(huge.size()), Loopback(host.port)));
}

TEST_F(NetworkSession, OneHundredBytesMakeExactlyOneHundredAndEightOnTheWire) {
    RawSocket listener(SOCK_STREAM);
    ASSERT_TRUE(listener.Listen());
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0), nullptr);
    ASSERT_TRUE(session.Connect(3, Loopback(listener.Port())));
    // The second constructor adopts the accepted descriptor as it is. AcceptOne gives -1 on
    // timeout, and the next line checks for that.
    RawSocket peer(listener.AcceptOne(), true);
    ASSERT_GE(peer.Handle(), 0);

    const auto payload = Patterned(100, 3);
    // Every byte of the type 0x01020304 is different, so the byte order on the wire can be seen.
    ASSERT_TRUE(session.Send(3, 0x01020304, payload.data(), 100, Loopback(listener.Port())));
    // Asking for 200 bytes with a 300 ms limit means anything sent beyond the 108 expected would
    // be read and fail the size check.
    const auto wire = peer.ReadBytes(200, 300);
    ASSERT_EQ(wire.size(), 108u);
    // The header is the type in little-endian order, then the total frame length in little-endian
    // order. 100 payload bytes plus 8 header bytes give 108 in byte 4 and 0 in byte 5.
    EXPECT_EQ(wire[0], 0x04);
    EXPECT_EQ(wire[3], 0x01);
    EXPECT_EQ(wire[4], 108);
    EXPECT_EQ(wire[5], 0);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), wire.begin() + 8));
}

TEST_F(NetworkSession, StreamsAreCutIntoFramesAcrossReads) {
    Host host;
    RawSocket client(SOCK_STREAM);
    ASSERT_TRUE(client.ConnectTo(host.port));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventAccepted).size() == 1; }));

    // Two frames in one write: two events.
    auto two = Frame(1, 10, 0x31);
    // A frame with an empty payload is just its 8-byte header. It must still become an event, with
    // an empty payload.
    const auto second = Frame(2, 0);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(client.SendBytes(two));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventData).size() == 2; }));
    auto data = Of(recorder_, host.session, Network::kEventData);
    EXPECT_EQ(data[0].messageType, 1);
    EXPECT_EQ(data[0].payload, std::vector<std::uint8_t>(10, 0x31));
    EXPECT_EQ(data[1].messageType, 2);
    EXPECT_TRUE(data[1].payload.empty());

    // One frame over three writes: one event, after the third.
    const auto frame = Frame(3, 3000, 0x42);
    // The frame is 3008 bytes, cut at 0, 6, 1500 and 3008. The first piece is only 6 bytes,
    // shorter than the 8-byte header, so the header itself is split across reads.
    const std::size_t cuts[] = {0, 6, 1500, frame.size()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.SendBytes(std::vector<std::uint8_t>(frame.begin() + cuts[i], frame.begin() + cuts[i + 1])));
        if (i < 2) {
            // After each partial write the host drains for 60 ms, and the count must still be the
            // earlier two: no event for an incomplete frame.
            DrainUntil(host.session, [] { return false; }, 60.0);
            EXPECT_EQ(Of(recorder_, host.session, Network::kEventData).size(), 2u);
        }
    }
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventData).size() == 3; }));
    EXPECT_EQ(Of(recorder_, host.session, Network::kEventData)[2].payload, std::vector<std::uint8_t>(3000, 0x42));
}

TEST_F(NetworkSession, HostileHeadersEndOnlyTheirConnection) {
    Host host;
    RawSocket good(SOCK_STREAM);
    ASSERT_TRUE(good.ConnectTo(host.port));
    // Any total below 8 cannot even hold the header, and any total above the cap is refused. The
    // cases cover both, plus the extremes of signed and unsigned 32 bits.
    const std::uint32_t cap = Network::GetSettings().maxStreamFrame;
    struct Case {
        const char* what;
        std::uint32_t total;
    } cases[] = {{"zero", 0}, {"seven", 7}, {"over the cap", cap + 1}, {"0x7fffffff", 0x7fffffffu},
                 {"0xffffffff", 0xffffffffu}};
    std::size_t closes = 0;
    for (const Case& c : cases) {
        RawSocket hostile(SOCK_STREAM);
        ASSERT_TRUE(hostile.ConnectTo(host.port));
        // Each case uses a fresh connection, sending a header with the given total and 64 bytes
        // after it.
        ASSERT_TRUE(hostile.SendBytes(RawFrame(5, c.total, 64)));
        // The number of closes expected so far grows by one with each case, so each wait checks
        // that exactly this connection was ended.
        ++closes;
        ASSERT_TRUE(DrainUntil(host.session,
                               [&] { return Of(recorder_, host.session, Network::kEventPeerClosed).size() == closes; }))
            << c.what;
        // The host really closed the socket, rather than only reporting it.
        EXPECT_TRUE(hostile.PeerClosed()) << c.what;
    }
    // None of the hostile headers produced a data event, not even the ones whose 64 bytes might
    // look like a frame body.
    EXPECT_TRUE(Of(recorder_, host.session, Network::kEventData).empty());
    // The well-behaved client is still served.
    ASSERT_TRUE(good.SendBytes(Frame(6, 12, 0x66)));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventData).size() == 1; }));
    EXPECT_EQ(Of(recorder_, host.session, Network::kEventData)[0].payload, std::vector<std::uint8_t>(12, 0x66));
}

TEST_F(NetworkSession, PeerClosingMidFrameLeavesNothingBehind) {
    Host host;
    // A peer is matched by its remote port, because the RawSocket, and with it its Port(), is gone
    // by the time the close is checked.
    auto closedPeer = [&](int port) {
        for (const SeenEvent& e : Of(recorder_, host.session, Network::kEventPeerClosed))
            if (e.port == port) return true;
        return false;
    };
    for (int round = 0; round < 3; ++round) {
        int quitterPort = 0;
        {
            // The inner scope closes the quitter after 200 of its 508 bytes have been sent.
            RawSocket quitter(SOCK_STREAM);
            quitterPort = quitter.Port();
            ASSERT_TRUE(quitter.ConnectTo(host.port));
            const auto frame = Frame(8, 500, 0x77);
            ASSERT_TRUE(quitter.SendBytes(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 200)));
            // A 30 ms drain lets the host read the partial frame before the connection ends, so a
            // half-built frame is really left in its buffer.
            DrainUntil(host.session, [] { return false; }, 30.0);
        }
        ASSERT_TRUE(DrainUntil(host.session, [&] { return closedPeer(quitterPort); })) << round;
        // The next connection (Linux hands it the lowest free descriptor, very
        // likely the one just closed) starts with a clean stream.
        RawSocket next(SOCK_STREAM);
        ASSERT_TRUE(next.ConnectTo(host.port));
        // The fill byte is the round number, so a payload carried over from an earlier round would
        // not match.
        ASSERT_TRUE(next.SendBytes(Frame(9, 4, static_cast<std::uint8_t>(round))));
        ASSERT_TRUE(DrainUntil(host.session, [&] {
            // The data count grows by exactly one per round. The three cut-off frames never
            // produce an event, and their bytes never leak into the next stream.
            return Of(recorder_, host.session, Network::kEventData).size() == static_cast<std::size_t>(round + 1);
        }));
        const SeenEvent last = Of(recorder_, host.session, Network::kEventData).back();
        EXPECT_EQ(last.messageType, 9);
        EXPECT_EQ(last.port, next.Port());
        EXPECT_EQ(last.payload, std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(round)));
    }
}

TEST_F(NetworkSession, DatagramsThatLieAreDroppedAndTheSocketStays) {
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    // The watched, non-blocking UDP socket 5 is the target. The datagrams below test how it
    // handles frames that lie about their own size.
    ASSERT_NE(session.CreateSocket(5, Network::kSocketUDP, Loopback(0), Network::kFlagWatched,
                                   Network::kOptionNonBlocking),
              nullptr);
    Kiv_Address bound;
    ASSERT_TRUE(session.GetSocketAddress(5, bound));
    RawSocket sender(SOCK_DGRAM);
    const std::vector<std::uint8_t> hostile[] = {{}, {1, 2, 3}, RawFrame(1, 7, 4), RawFrame(1, 500, 20),
                                                 RawFrame(1, 0x7fffffffu, 20)};
    // The hostile datagrams are an empty one, one shorter than a header, one whose total is below
    // 8, and two whose totals claim more bytes than the datagram holds.
    for (const auto& bytes : hostile) ASSERT_TRUE(sender.SendDatagram(bytes, bound.GetPort()));
    // This valid 28-byte frame follows them. The wait below requires that it is the only data
    // event.
    ASSERT_TRUE(sender.SendDatagram(Frame(4, 20), bound.GetPort()));
    ASSERT_TRUE(DrainUntil(session, [&] { return Of(recorder_, session, Network::kEventData).size() == 1; }));
    const SeenEvent data = Of(recorder_, session, Network::kEventData)[0];
    EXPECT_EQ(data.messageType, 4);
    EXPECT_EQ(data.payload.size(), 20u);
    EXPECT_EQ(data.port, sender.Port());
    // Dropping bad datagrams does not close the socket.
    EXPECT_TRUE(Of(recorder_, session, Network::kEventClosed).empty());

    // Sending between two UDP sockets of the session, direct and queued.
    ASSERT_NE(session.CreateSocket(6, Network::kSocketUDP, Loopback(0), Network::kFlagQueued, 0), nullptr);
    const auto payload = Patterned(1000, 9);
    // Socket 6 is queued, so Send hands the frame to the I/O thread. The outcome comes back later
    // as kEventSendResult, checked below.
    ASSERT_TRUE(session.Send(6, 12, payload.data(), 1000, bound));
    ASSERT_TRUE(DrainUntil(session, [&] { return Of(recorder_, session, Network::kEventData).size() == 2; }));
    EXPECT_EQ(Of(recorder_, session, Network::kEventData)[1].payload, payload);
    ASSERT_TRUE(DrainUntil(session, [&] { return Of(recorder_, session, Network::kEventSendResult).size() == 1; }));
    EXPECT_FALSE(Of(recorder_, session, Network::kEventSendResult)[0].failed);
}

TEST_F(NetworkSession, StopClosesSocketsThenPeersThenReportsStopped) {
    Host host;
    ASSERT_NE(host.session.CreateSocket(4, Network::kSocketUDP, Loopback(0), Network::kFlagWatched, 0), nullptr);
    RawSocket client(SOCK_STREAM);
    ASSERT_TRUE(client.ConnectTo(host.port));
    // The wait covers both the peer count and the accept event, so the accept event is not still
    // waiting when the recorder is cleared.
    ASSERT_TRUE(DrainUntil(host.session, [&] { return host.session.GetPeerCount() == 1 &&
                                                      Of(recorder_, host.session, Network::kEventAccepted).size() == 1; }));
    // From here on the recorder holds only what Stop itself reports.
    recorder_.Clear();
    // The events are read right after Stop, with no drain. The test therefore expects Stop to
    // deliver them before it returns.
    ASSERT_TRUE(host.session.Stop());
    const auto events = recorder_.Events();
    // The order is listener 2, then UDP socket 4, then the accepted peer (reported under the
    // listener id 2), then the stop itself.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Network::kEventClosed);
    EXPECT_EQ(events[0].id, 2);
    EXPECT_EQ(events[1].kind, Network::kEventClosed);
    EXPECT_EQ(events[1].id, 4);
    EXPECT_EQ(events[2].kind, Network::kEventPeerClosed);
    EXPECT_EQ(events[2].id, 2);
    EXPECT_EQ(events[2].port, client.Port());
    EXPECT_EQ(events[3].kind, Network::kEventStopped);
    EXPECT_FALSE(host.session.Stop());
    EXPECT_TRUE(client.PeerClosed());
}

TEST_F(NetworkSession, SynchronousReceiveIsBounded) {
    // A short receive timeout keeps the blocked wait below brief.
    LoopbackSettings::Change([](Network::Settings& s) { s.receiveTimeoutMs = 300; });
    RawSocket listener(SOCK_STREAM);
    ASSERT_TRUE(listener.Listen());
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0), nullptr);
    ASSERT_TRUE(session.Connect(3, Loopback(listener.Port())));
    RawSocket peer(listener.AcceptOne(), true);

    // A host that never answers: false after the timeout, not a frozen game.
    std::vector<Network::Kiv_Event> events;
    double start = Now();
    // The socket is not watched, so ReceiveMessages reads it on the caller's thread and waits up
    // to the receive timeout. The bounds 250 to 2000 ms allow for scheduling slack.
    EXPECT_FALSE(session.ReceiveMessages(3, events));
    EXPECT_GE(Now() - start, 250.0);
    EXPECT_LT(Now() - start, 2000.0);
    EXPECT_TRUE(events.empty());

    // An answer in two pieces, with a second frame behind it: both arrive.
    auto answer = Frame(2, 4, 0x01);
    const auto records = Frame(3, 30, 0x02);
    answer.insert(answer.end(), records.begin(), records.end());
    // The writer sends 5 bytes, less than a header, then the rest after 50 ms. The call must keep
    // reading across a split header.
    std::thread writer([&] {
        peer.SendBytes(std::vector<std::uint8_t>(answer.begin(), answer.begin() + 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.SendBytes(std::vector<std::uint8_t>(answer.begin() + 5, answer.end()));
    });
    EXPECT_TRUE(session.ReceiveMessages(3, events));
    writer.join();
    // The second frame may come in a later read. The test expects a further call to add it to the
    // same vector.
    if (events.size() < 2) session.ReceiveMessages(3, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].messageType, 2);
    EXPECT_EQ(events[0].payloadLength, 4u);
    EXPECT_EQ(events[1].messageType, 3);
    EXPECT_EQ(events[1].payloadLength, 30u);
    // DispatchMessages passes the events to the callback, which copies their payloads before
    // FreeMessages releases them. The order of these two calls matters for that copy.
    session.DispatchMessages(events);
    Kiv_Session::FreeMessages(events);
    EXPECT_EQ(Of(recorder_, session, Network::kEventData).size(), 2u);

    // A watched socket is not read here.
    ASSERT_TRUE(session.SetSocketFlags(3, Network::kFlagWatched));
    EXPECT_FALSE(session.ReceiveMessages(3, events));
    ASSERT_TRUE(session.SetSocketFlags(3, 0));

    // The host goes away: false at once.
    peer.Close();
    start = Now();
    // A closed peer gives end of stream, so the call fails at once instead of waiting out the 300
    // ms.
    EXPECT_FALSE(session.ReceiveMessages(3, events));
    EXPECT_LT(Now() - start, 250.0);
}

TEST_F(NetworkSession, AClosedSocketInUseIsShutDownAtOnceButFreedOnlyWhenUnused) {
    RawSocket listener(SOCK_STREAM);
    ASSERT_TRUE(listener.Listen());
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    Network::Kiv_Socket* entry = session.CreateSocket(3, Network::kSocketTCP, Loopback(0), 0, 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(session.Connect(3, Loopback(listener.Port())));
    RawSocket peer(listener.AcceptOne(), true);
    // The handle is read now because the entry may be freed once the close completes.
    const int handle = entry->handle;

    entry->useCount.fetch_add(1);  // as another thread inside Send would hold it
    // The close is accepted even while the socket is in use; only freeing the entry waits.
    ASSERT_TRUE(session.CloseSocket(3, false));
    // The far end sees the connection end at once...
    EXPECT_TRUE(peer.PeerClosed());
    // ...but the descriptor stays ours, so its number cannot pass to a new
    // socket under the user, and the entry is not freed.
    DrainUntil(session, [] { return false; }, 50.0);
    EXPECT_EQ(session.GetSocketCount(), 1u);
    // fcntl with F_GETFD fails on a closed descriptor, so success means the number is still held.
    EXPECT_NE(fcntl(handle, F_GETFD), -1);
    EXPECT_TRUE(Of(recorder_, session, Network::kEventClosed).empty());

    // With the count back to zero, the next drain finishes the close and reports it.
    entry->useCount.fetch_sub(1);
    ASSERT_TRUE(DrainUntil(session, [&] { return Of(recorder_, session, Network::kEventClosed).size() == 1; }));
    EXPECT_EQ(session.GetSocketCount(), 0u);
}

TEST_F(NetworkSession, LargeFramesToASlowReaderArriveWhole) {
    // The reader is slow, not gone: give a loaded machine room.
    LoopbackSettings::Change([](Network::Settings& s) { s.sendTimeoutMs = 15000; });
    Host host;
    RawSocket client(SOCK_STREAM);
    // A small receive buffer, so the host's sends fill up and go out in parts.
    ASSERT_TRUE(Network::Shim::SetOption(client.Handle(), SOL_SOCKET, SO_RCVBUF, 16 * 1024));
    ASSERT_TRUE(client.ConnectTo(host.port));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventAccepted).size() == 1; }));
    const Kiv_Address to("127.0.0.1", client.Port());
    // This is the largest payload whose frame, at size + 8 bytes, still fits the stream cap.
    const std::uint32_t size = Network::GetSettings().maxStreamFrame - 8;
    constexpr int kFrames = 4;

    // Only the reader thread writes to received, and it is read only after join.
    std::vector<std::uint8_t> received;
    std::thread reader([&] {
        // Both batches are counted: 4 direct and 4 queued frames, each size + 8 bytes on the wire.
        const std::size_t want = static_cast<std::size_t>(kFrames) * 2 * (size + 8);
        while (received.size() < want) {
            // An empty chunk means 3 s with nothing readable or a closed stream, and either ends
            // the reader.
            auto chunk = client.ReadBytes(std::min<std::size_t>(64 * 1024, want - received.size()), 3000);
            if (chunk.empty()) break;
            received.insert(received.end(), chunk.begin(), chunk.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Direct sends, then the same through the I/O thread's queue.
    for (int i = 0; i < kFrames; ++i) {
        const auto payload = Patterned(size, static_cast<unsigned>(i));
        EXPECT_TRUE(host.session.Send(2, i, payload.data(), size, to));
    }
    // Only queued sends produce kEventSendResult, so waiting for kFrames results covers just the
    // second batch.
    ASSERT_TRUE(host.session.SetSocketFlags(2, Network::kFlagWatched | Network::kFlagQueued));
    for (int i = 0; i < kFrames; ++i) {
        const auto payload = Patterned(size, static_cast<unsigned>(100 + i));
        EXPECT_TRUE(host.session.Send(2, 100 + i, payload.data(), size, to));
    }
    ASSERT_TRUE(DrainUntil(host.session,
                           [&] { return Of(recorder_, host.session, Network::kEventSendResult).size() == kFrames; },
                           20000.0));
    reader.join();
    for (const SeenEvent& e : Of(recorder_, host.session, Network::kEventSendResult)) EXPECT_FALSE(e.failed);

    // The received bytes are cut into frames again with the cap at size + 8. Status Open means the
    // stream ended on a frame boundary with no error.
    Network::Kiv_Receive_Buffer buffer;
    std::vector<Network::FrameBlock> frames;
    ASSERT_EQ(buffer.Append(received.data(), received.size(), size + 8, frames),
              Network::Kiv_Receive_Buffer::Status::Open);
    ASSERT_EQ(frames.size(), 2u * kFrames);
    for (int i = 0; i < 2 * kFrames; ++i) {
        // Frames 0 to 3 carry seeds 0 to 3 and frames 4 to 7 carry 100 to 103. Each frame's type
        // equals its seed.
        const unsigned seed = i < kFrames ? static_cast<unsigned>(i) : static_cast<unsigned>(100 + i - kFrames);
        EXPECT_EQ(Network::FrameType(frames[i].block), static_cast<int>(seed));
        EXPECT_TRUE(std::memcmp(frames[i].block + 8, Patterned(size, seed).data(), size) == 0) << i;
    }
    // FreeBlocks releases the blocks that Append filled in.
    Network::FreeBlocks(frames);
}

}  // namespace

namespace {

TEST(NetworkSessionPassword, ComparedWholeAndNeverByPrefix) {
    NetTest::LoopbackSettings settings;
    // Plain TEST has no fixture, so the loopback settings and the recorder are made locally. The
    // recorder must exist before Start so the callback has somewhere to record.
    NetTest::Recorder recorder;
    Network::Kiv_Session session;
    ASSERT_TRUE(session.Start("host", "s3cret", true, &NetTest::Recorder::Callback, 0, false, 0, 0, 1));
    EXPECT_TRUE(session.IsPasswordProtected());
    struct Case {
        const char* candidate;
        bool matches;
    } cases[] = {{"s3cret", true}, {"s3cre", false}, {"s3cret!", false}, {"S3cret", false}, {"", false},
                 {nullptr, false}};
    // Only the exact string matches. A prefix, a longer string, a change of case, an empty string
    // and null are all refused. Null is printed as "null" so the failure message stays readable.
    for (const Case& c : cases) EXPECT_EQ(session.CheckPassword(c.candidate), c.matches) << (c.candidate ? c.candidate : "null");
    EXPECT_TRUE(session.Stop());
}

}  // namespace

namespace {

TEST(NetworkManager, OwnsItsSessions) {
    NetTest::LoopbackSettings settings;
    NetTest::Recorder recorder;
    Network::Kiv_Network_Manager manager;
    EXPECT_TRUE(manager.Initialize());
    // The manager can only be initialized once.
    EXPECT_FALSE(manager.Initialize());
    Network::Kiv_Session* first =
        manager.CreateSession("one", "", false, &NetTest::Recorder::Callback, 0, false, 0, 0, 1);
    Network::Kiv_Session* second =
        manager.CreateSession("two", "", false, &NetTest::Recorder::Callback, 0, true, 0, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager.GetSessionCount(), 2u);
    // A watched socket on the second session gives its shutdown a close to report.
    ASSERT_NE(second->CreateSocket(4, Network::kSocketUDP, NetTest::Loopback(0), Network::kFlagWatched, 0), nullptr);

    // The manager did not create this session, so it must refuse to destroy it.
    Network::Kiv_Session stranger;
    EXPECT_FALSE(manager.DestroySession(nullptr));
    EXPECT_FALSE(manager.DestroySession(&stranger));
    EXPECT_TRUE(manager.DestroySession(first));
    // The first destroy removed the session, so a second destroy of the same pointer finds
    // nothing.
    EXPECT_FALSE(manager.DestroySession(first));
    EXPECT_EQ(manager.GetSessionCount(), 1u);
    manager.DestroyAllSessions();
    EXPECT_EQ(manager.GetSessionCount(), 0u);
    // Stopping the threaded session delivered its socket's close and the stop.
    EXPECT_EQ(recorder.Count(Network::kEventStopped), 2u);
    // Both sessions reported a stop, and socket 4 was the only socket to report a close.
    EXPECT_EQ(recorder.Count(Network::kEventClosed), 1u);
}

}  // namespace
