// Announcements over loopback: the destination comes from the settings
// (127.0.0.1 here), never from the scope rule, which is tested on its own as
// a pure function.

#include "NetworkTestSupport.h"

namespace {

using namespace NetTest;
using Network::Kiv_Address;
using Network::Kiv_Session;

// Each test gets its own loopback settings and event recorder, and a watchdog with a 60-unit
// limit.
class NetworkBroadcast : public ::testing::Test {
protected:
    LoopbackSettings settings_;
    Recorder recorder_;
    Watchdog watchdog_{"a network broadcast test", 60};

    std::vector<SeenEvent> HeardBy(const Kiv_Session& session) {
        std::vector<SeenEvent> heard;
        // Keeps data events that reached this session on socket 1, the discovery listener whose
        // address the tests read with GetSocketAddress(1, …).
        for (const SeenEvent& e : recorder_.Events())
            if (e.kind == Network::kEventData && e.session == &session && e.id == 1) heard.push_back(e);
        return heard;
    }
};

// Copies the characters without the terminating NUL, so payloads compare by visible text only.
std::vector<std::uint8_t> Bytes(const char* text) { return std::vector<std::uint8_t>(text, text + std::strlen(text)); }

TEST_F(NetworkBroadcast, AnnouncedDiscoveredUpdatedAndForgotten) {
    Kiv_Session listener;
    ASSERT_TRUE(StartSession(listener));
    // Port 0 lets the system pick the port, which is then read back from socket 1.
    ASSERT_TRUE(listener.OpenDiscoveryListener(0));
    Kiv_Address discovery;
    ASSERT_TRUE(listener.GetSocketAddress(1, discovery));

    Kiv_Session host;
    ASSERT_TRUE(StartSession(host));
    // UpdateBroadcast fails while no broadcast is running.
    EXPECT_FALSE(host.UpdateBroadcast("x", 1));
    const auto first = Bytes("session one");
    ASSERT_TRUE(host.StartBroadcast(discovery.GetPort(), 1, 20, 0, first.data(),
                                    static_cast<std::uint32_t>(first.size()), 0));
    // A second StartBroadcast fails while one is already running.
    EXPECT_FALSE(host.StartBroadcast(discovery.GetPort(), 1, 20, 0, first.data(), 1, 0));
    Kiv_Address destination;
    // The announcement's destination is socket 0's peer: loopback at the discovery port, taken
    // from the settings.
    ASSERT_TRUE(host.GetPeerAddress(0, destination));
    EXPECT_EQ(destination, Loopback(discovery.GetPort()));
    Kiv_Address sender;
    ASSERT_TRUE(host.GetSocketAddress(0, sender));

    ASSERT_TRUE(DrainUntil(listener, [&] { return !HeardBy(listener).empty(); }));
    SeenEvent heard = HeardBy(listener)[0];
    EXPECT_EQ(heard.messageType, 0);
    EXPECT_EQ(heard.payload, first);
    // The heard port is the sender socket's port, so the listener learns where the host is.
    EXPECT_EQ(heard.port, sender.GetPort());

    // Longer, then shorter: the next announcements carry it, type unchanged.
    for (const char* text : {"session one, now with a longer description", "short"}) {
        const auto update = Bytes(text);
        ASSERT_TRUE(host.UpdateBroadcast(update.data(), static_cast<std::uint32_t>(update.size())));
        ASSERT_TRUE(DrainUntil(listener, [&] { return HeardBy(listener).back().payload == update; })) << text;
        EXPECT_EQ(HeardBy(listener).back().messageType, 0);
    }

    // The host stops: the announcements stop with it, and a listener that ages
    // what it hears forgets the session after half a second of silence.
    ASSERT_TRUE(host.Stop());
    // An always-false predicate just drains for 50 ms, letting announcements already in flight at
    // the stop arrive before the count is taken.
    DrainUntil(listener, [] { return false; }, 50.0);
    const std::size_t heardAtStop = HeardBy(listener).size();
    const double stoppedAt = Now();
    double lastHeard = stoppedAt;
    // lastHeard moves forward whenever a new announcement arrives, so the wait ends after 500 ms
    // of silence or gives up at 2000 ms.
    DrainUntil(listener, [&] {
        if (HeardBy(listener).size() > heardAtStop) lastHeard = Now();
        return Now() - lastHeard >= 500.0;
    }, 2000.0);
    EXPECT_EQ(HeardBy(listener).size(), heardAtStop);
    EXPECT_GE(Now() - lastHeard, 500.0);
}

TEST_F(NetworkBroadcast, StopAndStartAgainLeavesNothingBehind) {
    Kiv_Session listener;
    ASSERT_TRUE(StartSession(listener));
    ASSERT_TRUE(listener.OpenDiscoveryListener(0));
    Kiv_Address discovery;
    ASSERT_TRUE(listener.GetSocketAddress(1, discovery));

    Kiv_Session host;
    // The same Kiv_Session object is started and stopped ten times. Each round's payload is its
    // round number, so an announcement left over from an earlier round cannot satisfy the wait.
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(StartSession(host)) << round;
        ASSERT_TRUE(host.StartListening(Loopback(0), 4));
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(round)};
        ASSERT_TRUE(host.StartBroadcast(discovery.GetPort(), 2, 2, 7, payload, 1, 0));
        ASSERT_TRUE(DrainUntil(listener, [&] {
            const auto heard = HeardBy(listener);
            return !heard.empty() && heard.back().payload == std::vector<std::uint8_t>{payload[0]};
        })) << round;
        ASSERT_TRUE(host.Stop()) << round;
        EXPECT_FALSE(host.IsBroadcasting());
    }
    // A session of its own, too.
    {
        Kiv_Session another;
        ASSERT_TRUE(StartSession(another));
        const std::uint8_t payload[] = {99};
        ASSERT_TRUE(another.StartBroadcast(discovery.GetPort(), 3, 2, 7, payload, 1, 0));
        ASSERT_TRUE(DrainUntil(listener, [&] { return HeardBy(listener).back().payload == std::vector<std::uint8_t>{99}; }));
    }  // destroyed while broadcasting: the destructor stops it
    // The first close succeeds; the second fails because the listener is already closed.
    EXPECT_TRUE(listener.CloseDiscoveryListener(true));
    EXPECT_FALSE(listener.CloseDiscoveryListener(true));
}

}  // namespace
