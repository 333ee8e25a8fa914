// The I/O thread and the event queue: when events are delivered, queued sends
// behind a connect, closes by the far end, and callbacks that call back into
// the session while the I/O thread works.

#include "NetworkTestSupport.h"

namespace {

using namespace NetTest;
using Network::Kiv_Address;
using Network::Kiv_Session;

// Each test gets its own loopback settings and event recorder, and a watchdog with a 90-unit
// limit.
class NetworkEvents : public ::testing::Test {
protected:
    LoopbackSettings settings_;
    Recorder recorder_;
    Watchdog watchdog_{"a network event test", 90};
};

TEST_F(NetworkEvents, CallerDrainedEventsWaitForTheDrain) {
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    ASSERT_NE(session.CreateSocket(5, Network::kSocketUDP, Loopback(0), Network::kFlagWatched, 0), nullptr);
    Kiv_Address bound;
    ASSERT_TRUE(session.GetSocketAddress(5, bound));
    RawSocket sender(SOCK_DGRAM);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(sender.SendDatagram(Frame(i, 4), bound.GetPort()));

    // With the caller draining, events wait in the dispatcher queue and the recorder sees none
    // until DrainEvents runs.
    ASSERT_TRUE(WaitFor([&] { return session.GetDispatcher().GetQueuedCount() == 3; }));
    EXPECT_EQ(recorder_.Count(Network::kEventData), 0u);

    unsigned handled = 0;
    unsigned remaining = 99;
    // The first number is the drain's time budget and the second is how long it waits on an empty
    // queue, as the timing checks below show.
    session.DrainEvents(5.0, 3.0, &handled, &remaining);
    EXPECT_EQ(handled, 3u);
    EXPECT_EQ(remaining, 0u);
    const auto data = recorder_.OfKind(Network::kEventData);
    ASSERT_EQ(data.size(), 3u);
    // Data events are delivered in the order the datagrams were sent.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(data[i].messageType, i);

    // An empty queue: the drain gives up after the empty wait, well inside its
    // budget (bounds loose: the machine is shared).
    double start = Now();
    session.DrainEvents(500.0, 3.0, &handled, &remaining);
    EXPECT_EQ(handled, 0u);
    EXPECT_GE(Now() - start, 3.0);
    EXPECT_LT(Now() - start, 250.0);

    // A slow callback: the drain stops at its budget and leaves the rest.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(sender.SendDatagram(Frame(i, 4), bound.GetPort()));
    ASSERT_TRUE(WaitFor([&] { return session.GetDispatcher().GetQueuedCount() == 20; }));
    // At 2 ms per event, 20 events need at least 40 ms, far past the 5 ms budget, so only some are
    // handled. handled + remaining must still be 20, so none are lost.
    recorder_.hook = [](Network::Kiv_Event*) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    session.DrainEvents(5.0, 3.0, &handled, &remaining);
    recorder_.hook = nullptr;
    EXPECT_GE(handled, 1u);
    EXPECT_LT(handled, 20u);
    EXPECT_EQ(handled + remaining, 20u);
}

TEST_F(NetworkEvents, QueuedSendOnAConnectingSocketGoesAfterTheConnect) {
    RawSocket listener(SOCK_STREAM);
    ASSERT_TRUE(listener.Listen());
    Kiv_Session session;
    ASSERT_TRUE(StartSession(session));
    // Queued and non-blocking, so Connect returns before the connection completes and the Send
    // below must wait behind it.
    ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), Network::kFlagWatched | Network::kFlagQueued,
                                   Network::kOptionNonBlocking),
              nullptr);
    const Kiv_Address host = Loopback(listener.Port());
    ASSERT_TRUE(session.Connect(3, host));
    const auto payload = Patterned(5000, 4);
    ASSERT_TRUE(session.Send(3, 21, payload.data(), 5000, host));

    RawSocket peer(listener.AcceptOne(), true);
    ASSERT_GE(peer.Handle(), 0);
    // 5008 bytes are an 8-byte frame header plus the 5000-byte payload, which is why the payload
    // is compared from offset 8.
    const auto wire = peer.ReadBytes(5008);
    ASSERT_EQ(wire.size(), 5008u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), wire.begin() + 8));

    ASSERT_TRUE(DrainUntil(session, [&] { return recorder_.Count(Network::kEventSendResult) == 1; }));
    const auto events = recorder_.Events();
    int connectAt = -1;
    int sendAt = -1;
    // Each index ends as the last event of its kind, so connectAt < sendAt means the connect
    // result was posted before the send result.
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        if (events[i].kind == Network::kEventConnectResult) connectAt = i;
        if (events[i].kind == Network::kEventSendResult) sendAt = i;
    }
    ASSERT_GE(connectAt, 0);
    EXPECT_FALSE(events[connectAt].failed);
    EXPECT_EQ(events[connectAt].port, listener.Port());
    EXPECT_LT(connectAt, sendAt);
    EXPECT_FALSE(events[sendAt].failed);
    Kiv_Address peerAddress;
    ASSERT_TRUE(session.GetPeerAddress(3, peerAddress));
    EXPECT_EQ(peerAddress, host);

    // The answer comes back as a data event on the same socket.
    ASSERT_TRUE(peer.SendBytes(Frame(22, 3)));
    ASSERT_TRUE(DrainUntil(session, [&] { return recorder_.Count(Network::kEventData) == 1; }));
    // The reply arrives tagged with socket id 3, the socket that connected.
    EXPECT_EQ(recorder_.OfKind(Network::kEventData)[0].id, 3);
}

TEST_F(NetworkEvents, AFarEndThatClosesOrResetsEndsTheSocket) {
    struct Case {
        const char* what;
        bool reset;
    } cases[] = {{"close", false}, {"reset", true}};
    for (const Case& c : cases) {
        recorder_.Clear();
        auto endAbruptly = [&](RawSocket& socket) {
            if (c.reset) {
                linger value{1, 0};
                // Linger on with a zero timeout makes close send a reset instead of an orderly
                // close.
                setsockopt(socket.Handle(), SOL_SOCKET, SO_LINGER, &value, sizeof value);
            }
            socket.Close();
        };

        // Our own connection: event 6.
        RawSocket listener(SOCK_STREAM);
        ASSERT_TRUE(listener.Listen());
        Kiv_Session session;
        ASSERT_TRUE(StartSession(session));
        ASSERT_NE(session.CreateSocket(3, Network::kSocketTCP, Loopback(0), Network::kFlagWatched, 0), nullptr);
        ASSERT_TRUE(session.Connect(3, Loopback(listener.Port())));
        RawSocket accepted(listener.AcceptOne(), true);
        endAbruptly(accepted);
        ASSERT_TRUE(DrainUntil(session, [&] { return recorder_.Count(Network::kEventClosed) == 1; })) << c.what;
        // The closed event names socket 3.
        EXPECT_EQ(recorder_.OfKind(Network::kEventClosed)[0].id, 3);

        // An accepted peer: event 7.
        ASSERT_TRUE(session.StartListening(Loopback(0), 4));
        Kiv_Address bound;
        // The listening socket opened by StartListening is socket 2.
        ASSERT_TRUE(session.GetSocketAddress(2, bound));
        RawSocket client(SOCK_STREAM);
        ASSERT_TRUE(client.ConnectTo(bound.GetPort()));
        ASSERT_TRUE(DrainUntil(session, [&] { return recorder_.Count(Network::kEventAccepted) == 1; })) << c.what;
        endAbruptly(client);
        ASSERT_TRUE(DrainUntil(session, [&] { return recorder_.Count(Network::kEventPeerClosed) == 1; })) << c.what;
        // The peer that closed or reset is removed from the session's peer count.
        EXPECT_EQ(session.GetPeerCount(), 0u);
        EXPECT_TRUE(session.Stop());
    }
}

// The callback sends and closes (taking the session's table lock) while the
// I/O thread is closing sockets and posting their events. Neither side may
// wait for the other. Run in every dispatch mode.
Kiv_Address g_selfAddress;

// Re-enters the session from the callback: on data, send-result and closed events it sends on
// sockets 100 and 101 to socket 101's address and closes socket 100. It ignores the results, since
// socket 100 may already be gone.
void SendAndClose(Network::Kiv_Event* event) {
    Kiv_Session* session = event->session;
    if (!session) return;
    if (event->kind == Network::kEventData || event->kind == Network::kEventSendResult ||
        event->kind == Network::kEventClosed) {
        session->Send(100, 1, "ping", 4, g_selfAddress);
        session->Send(101, 2, "pong", 4, g_selfAddress);
        session->CloseSocket(100, false);
    }
}

TEST_F(NetworkEvents, CallbacksThatSendAndCloseNeverDeadlockTheIOThread) {
    struct Mode {
        const char* what;
        bool threaded;
        unsigned limit;
    } modes[] = {{"caller drains", false, 0}, {"worker thread", true, 0}, {"thread per event", true, 4}};
    for (const Mode& mode : modes) {
        recorder_.Clear();
        recorder_.hook = &SendAndClose;
        Kiv_Session session;
        ASSERT_TRUE(session.Start("test", "", false, &Recorder::Callback, 0, mode.threaded, mode.limit, 0, 1));
        // Socket 101 lives for the whole run, so after each round exactly one socket should
        // remain.
        ASSERT_NE(session.CreateSocket(101, Network::kSocketUDP, Loopback(0), Network::kFlagWatched, 0), nullptr);
        ASSERT_TRUE(session.GetSocketAddress(101, g_selfAddress));
        for (int i = 0; i < 1000; ++i) {
            // Socket 100 is created, used and closed 1000 times while the hook keeps sending on it
            // and closing it from callbacks.
            ASSERT_NE(session.CreateSocket(100, Network::kSocketUDP, Loopback(0),
                                           Network::kFlagWatched | Network::kFlagQueued, 0),
                      nullptr)
                << mode.what << " round " << i;
            session.Send(100, 3, "data", 4, g_selfAddress);
            // Rounds alternate the two values of CloseSocket's second argument.
            session.CloseSocket(100, i % 2 == 0);
            if (!mode.threaded) session.DrainEvents(1.0, 0.0, nullptr, nullptr);
            // Socket 100 is gone (or going) before it is made again.
            ASSERT_TRUE(WaitFor([&] {
                if (!mode.threaded) session.DrainEvents(1.0, 0.0, nullptr, nullptr);
                Kiv_Address unused;
                return !session.GetPeerAddress(100, unused) && session.GetSocketCount() == 1;
            })) << mode.what << " round " << i;
        }
        recorder_.hook = nullptr;
        EXPECT_TRUE(session.Stop()) << mode.what;
        // Each round's close gives at least one closed event; the hook's own closes may add more,
        // hence at least 1000.
        EXPECT_GE(recorder_.Count(Network::kEventClosed), 1000u) << mode.what;
        // Stopping posts exactly one stopped event in every mode.
        EXPECT_EQ(recorder_.Count(Network::kEventStopped), 1u) << mode.what;
    }
}

}  // namespace
