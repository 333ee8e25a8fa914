// What one hostile or stalled peer can cost a host: queued events, blocked
// sends, descriptors, half-sent frames and connections. Every bound is a
// setting, driven short here.

#include "NetworkTestSupport.h"

#include <sys/resource.h>

namespace {

using namespace NetTest;
using Network::Kiv_Address;
using Network::Kiv_Session;

class NetworkLimits : public ::testing::Test {
protected:
    LoopbackSettings settings_;
    Recorder recorder_;
    Watchdog watchdog_{"a network limits test", 90};
};

// Data events of one peer (by its port), as the message types they carried.
std::vector<int> TypesFrom(Recorder& recorder, const Kiv_Session& session, int port) {
    std::vector<int> types;
    for (const SeenEvent& e : Of(recorder, session, Network::kEventData))
        if (e.port == port) types.push_back(e.messageType);
    return types;
}

// Sends numbered 1 KB frames until the host has taken nothing for 300 ms (or
// 64 MB went out); the number of whole frames sent.
int Flood(RawSocket& client) {
    Network::Shim::SetNonBlocking(client.Handle(), true);
    int frames = 0;
    for (std::size_t total = 0; total < (64u << 20); ++frames) {
        const auto frame = Frame(frames, 1024);
        std::size_t sent = 0;
        if (!Network::Shim::SendAll(client.Handle(), frame.data(), frame.size(), 300, &sent)) break;
        total += sent;
    }
    return frames;
}

TEST_F(NetworkLimits, AFloodingPeerIsHeldBackAndNothingIsLost) {
    struct Case {
        const char* name;
        void (*limits)(Network::Settings&);
        bool quietPeerHeldToo;  // the session's own bound holds every socket
    } cases[] = {
        {"per socket", [](Network::Settings& s) { s.maxQueuedEvents = 32; s.maxQueuedBytes = 64 * 1024; }, false},
        {"per socket, bytes", [](Network::Settings& s) { s.maxQueuedBytes = 20 * 1024; }, false},
        {"per session",
         [](Network::Settings& s) {
             s.maxSessionQueuedEvents = 40;
             s.maxSessionQueuedBytes = 1u << 20;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSettings scoped;
        LoopbackSettings::Change(c.limits);
        const Network::Settings limits = Network::GetSettings();
        recorder_.Clear();
        Host host;
        RawSocket flooder(SOCK_STREAM), quiet(SOCK_STREAM);
        ASSERT_TRUE(flooder.ConnectTo(host.port));
        ASSERT_TRUE(quiet.ConnectTo(host.port));
        ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventAccepted).size() == 2; }));

        // Nobody drains while the peer floods: what waits stays bounded.
        const int flooded = Flood(flooder);
        Network::Kiv_Event_Dispatcher& queue = host.session.GetDispatcher();
        EXPECT_LE(queue.GetQueuedEvents(), std::min<std::uint64_t>(limits.maxQueuedEvents, limits.maxSessionQueuedEvents));
        EXPECT_LE(queue.GetQueuedBytes(), std::min(limits.maxQueuedBytes, limits.maxSessionQueuedBytes) + 4096 + 1032);
        EXPECT_GT(flooded, 40);

        // The quiet peer's frames are read at once, or (the session being
        // full) wait in the kernel; either way all of them arrive, in order.
        const std::uint64_t before = queue.GetQueuedEvents();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(quiet.SendBytes(Frame(1000 + i, 16)));
        if (!c.quietPeerHeldToo) {
            ASSERT_TRUE(WaitFor([&] { return queue.GetQueuedEvents() == before + 10; }));
        }
        ASSERT_TRUE(DrainUntil(
            host.session,
            [&] {
                return TypesFrom(recorder_, host.session, flooder.Port()).size() == static_cast<std::size_t>(flooded) &&
                       TypesFrom(recorder_, host.session, quiet.Port()).size() == 10u;
            },
            30000.0));
        const auto fromFlooder = TypesFrom(recorder_, host.session, flooder.Port());
        for (int i = 0; i < flooded; ++i) ASSERT_EQ(fromFlooder[i], i);
        const auto fromQuiet = TypesFrom(recorder_, host.session, quiet.Port());
        for (int i = 0; i < 10; ++i) EXPECT_EQ(fromQuiet[i], 1000 + i);
        EXPECT_EQ(Of(recorder_, host.session, Network::kEventPeerClosed).size(), 0u);
        EXPECT_EQ(queue.GetQueuedBytes(), 0u);
    }
}

}  // namespace
