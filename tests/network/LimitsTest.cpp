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

std::vector<SeenEvent> Accepts(Recorder& recorder, const Kiv_Session& session, bool failed) {
    std::vector<SeenEvent> result;
    for (const SeenEvent& e : Of(recorder, session, Network::kEventAccepted))
        if (e.failed == failed) result.push_back(e);
    return result;
}

// Takes every descriptor number the process may still open, for the life of
// the object.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = dup(0);
        close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowest + 8);
        ok_ = setrlimit(RLIMIT_NOFILE, &tight) == 0;
        for (int fd; ok_ && (fd = dup(0)) >= 0;) taken_.push_back(fd);
        ok_ = ok_ && errno == EMFILE;
    }
    ~DescriptorsExhausted() { Release(); }
    void Release() {
        for (int fd : taken_) close(fd);
        taken_.clear();
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool Ok() const { return ok_; }

private:
    rlimit saved_{};
    std::vector<int> taken_;
    bool ok_ = false;
};

TEST_F(NetworkLimits, AcceptShortOfDescriptorsRestsAndReportsOnce) {
    LoopbackSettings::Change([](Network::Settings& s) { s.acceptBackoffMs = 40; });
    Host host(16);
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<RawSocket>(SOCK_STREAM));
    // Taken before the descriptors run out: the undefined-behaviour checker
    // tests an object's type the first time a member is reached through it,
    // and that test needs a descriptor of its own.
    auto& recorder = recorder_;
    {
        DescriptorsExhausted exhausted;
        ASSERT_TRUE(exhausted.Ok());
        // The kernel completes the handshakes; only the accepts fail.
        for (auto& client : clients) ASSERT_TRUE(client->ConnectTo(host.port));
        ASSERT_TRUE(DrainUntil(host.session, [&] { return !Accepts(recorder, host.session, true).empty(); }));
        // Many back-off periods later, still the one report.
        const double start = Now();
        DrainUntil(host.session, [&] { return Now() - start > 400.0; }, 2000.0);
        EXPECT_EQ(Accepts(recorder, host.session, true).size(), 1u);
        EXPECT_EQ(Accepts(recorder, host.session, false).size(), 0u);
    }
    // With descriptors back, the waiting connections are taken.
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 3; }));
    EXPECT_EQ(Accepts(recorder_, host.session, true).size(), 1u);
    EXPECT_EQ(host.session.GetPeerCount(), 3u);
}

TEST_F(NetworkLimits, AListenerKeepsAtMostItsPeerLimit) {
    LoopbackSettings::Change([](Network::Settings& s) { s.maxPeersPerListener = 3; });
    Host host(16);
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<RawSocket>(SOCK_STREAM));
        ASSERT_TRUE(clients.back()->ConnectTo(host.port));
    }
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 3; }));
    // The two over the limit are closed at once, and reported once.
    std::vector<bool> refused;
    for (auto& client : clients) refused.push_back(client->PeerClosed(300));
    EXPECT_EQ(std::count(refused.begin(), refused.end(), true), 2);
    DrainUntil(host.session, [] { return false; }, 100.0);
    EXPECT_EQ(Accepts(recorder_, host.session, true).size(), 1u);
    EXPECT_EQ(host.session.GetPeerCount(), 3u);

    // A peer leaving makes room for a new one.
    for (std::size_t i = 0; i < clients.size(); ++i)
        if (!refused[i]) {
            clients[i]->Close();
            break;
        }
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventPeerClosed).size() == 1; }));
    RawSocket late(SOCK_STREAM);
    ASSERT_TRUE(late.ConnectTo(host.port));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 4; }));
    EXPECT_FALSE(late.PeerClosed(100));
    EXPECT_EQ(host.session.GetPeerCount(), 3u);
}

TEST_F(NetworkLimits, AFrameThatStopsHalfWayEndsItsConnection) {
    LoopbackSettings::Change([](Network::Settings& s) { s.frameIdleTimeoutMs = 150; });
    Host host;
    RawSocket stalled(SOCK_STREAM), slow(SOCK_STREAM);
    ASSERT_TRUE(stalled.ConnectTo(host.port));
    ASSERT_TRUE(slow.ConnectTo(host.port));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 2; }));

    // One announces 1000 bytes and sends ten; the other sends a frame in
    // pieces, each well inside the idle time but all together well past it.
    ASSERT_TRUE(stalled.SendBytes(RawFrame(1, 1000, 10)));
    const auto frame = Frame(2, 200);
    for (std::size_t at = 0; at < frame.size(); at += 20) {
        ASSERT_TRUE(slow.SendBytes(std::vector<std::uint8_t>(frame.begin() + at, frame.begin() + std::min(at + 20, frame.size()))));
        DrainUntil(host.session, [] { return false; }, 40.0);
    }
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventPeerClosed).size() == 1; }));
    const SeenEvent closed = Of(recorder_, host.session, Network::kEventPeerClosed)[0];
    EXPECT_EQ(closed.port, stalled.Port());
    EXPECT_TRUE(stalled.PeerClosed(1000));
    ASSERT_EQ(TypesFrom(recorder_, host.session, slow.Port()), std::vector<int>{2});
    EXPECT_FALSE(slow.PeerClosed(50));
}

// A peer that stops reading costs the sender a bounded backlog and, after the
// send timeout, its connection; never the caller's time, and never the other
// peers' frames.
TEST_F(NetworkLimits, APeerThatStopsReadingNeverHoldsTheCaller) {
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued sends" : "direct sends");
        LoopbackSettings scoped;
        LoopbackSettings::Change([](Network::Settings& s) {
            s.sendTimeoutMs = 2000;
            s.maxPendingSendBytes = 512 * 1024;
        });
        recorder_.Clear();
        Host host;
        RawSocket stalled(SOCK_STREAM), reader(SOCK_STREAM);
        ASSERT_TRUE(stalled.ConnectTo(host.port));
        ASSERT_TRUE(reader.ConnectTo(host.port));
        ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 2; }));
        if (queued) {
            ASSERT_TRUE(host.session.SetSocketFlags(2, Network::kFlagWatched | Network::kFlagQueued));
        }
        const Kiv_Address toStalled("127.0.0.1", stalled.Port()), toReader("127.0.0.1", reader.Port());

        const auto payload = Patterned(64 * 1024, 7);
        int accepted = 0;
        // A send that waited on the peer would wait out the send timeout;
        // half of it leaves room for a busy machine's scheduling.
        double longest = 0.0;
        const auto feed = [&] {
            const double start = Now();
            const bool ok = host.session.Send(2, accepted, payload.data(), payload.size(), toStalled);
            longest = std::max(longest, Now() - start);
            accepted += ok;
            return ok;
        };
        for (int i = 0, refusedInARow = 0; i < 2000 && refusedInARow < 100; ++i) {
            refusedInARow = feed() ? 0 : refusedInARow + 1;
            // Queued frames go when the I/O thread gets to them, and the
            // kernel's buffers grow meanwhile: a refusal may pass at first.
            if (queued) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The kernel's buffers and the backlog took some, then the sends were
        // refused at once; the frames kept for the peer stay within the limit.
        EXPECT_GT(accepted, 4);
        EXPECT_LT(accepted, 2000);
        EXPECT_LT(longest, 1000.0);

        // The other peer is served meanwhile.
        ASSERT_TRUE(host.session.Send(2, 77, "hello", 5, toReader));
        auto hello = Frame(77, 5);
        std::memcpy(hello.data() + 8, "hello", 5);
        EXPECT_EQ(reader.ReadBytes(hello.size()), hello);

        // Stalled for the send timeout: closed, and its waiting frames end.
        // (Fed all along, so that the kernel's growing buffers cannot take
        // the whole backlog.)
        ASSERT_TRUE(DrainUntil(host.session, [&] {
            feed();
            return Of(recorder_, host.session, Network::kEventPeerClosed).size() == 1;
        }, 10000.0));
        EXPECT_LT(longest, 1000.0);
        EXPECT_EQ(Of(recorder_, host.session, Network::kEventPeerClosed)[0].port, stalled.Port());
        if (queued) {
            ASSERT_TRUE(DrainUntil(host.session, [&] {
                return Of(recorder_, host.session, Network::kEventSendResult).size() == static_cast<std::size_t>(accepted + 1);
            }));
            std::size_t failed = 0;
            for (const SeenEvent& e : Of(recorder_, host.session, Network::kEventSendResult)) failed += e.failed;
            EXPECT_GT(failed, 0u);
        } else {
            EXPECT_EQ(Of(recorder_, host.session, Network::kEventSendResult).size(), 0u);
        }
        EXPECT_TRUE(host.session.Send(2, 78, "again", 5, toReader));
        EXPECT_EQ(reader.ReadBytes(13).size(), 13u);
        // Gone: a direct send says so at once, a queued one by event 4.
        EXPECT_EQ(host.session.Send(2, 1, "x", 1, toStalled), queued);
    }
}

// Frames queued for several connections go out in order per connection, and
// a deep backlog on one holds up no direct send on another.
TEST_F(NetworkLimits, QueuedFramesKeepTheirOrderPerConnection) {
    Host host;
    RawSocket a(SOCK_STREAM), b(SOCK_STREAM);
    ASSERT_TRUE(a.ConnectTo(host.port));
    ASSERT_TRUE(b.ConnectTo(host.port));
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Accepts(recorder_, host.session, false).size() == 2; }));
    const Kiv_Address toA("127.0.0.1", a.Port()), toB("127.0.0.1", b.Port());
    ASSERT_TRUE(host.session.SetSocketFlags(2, Network::kFlagWatched | Network::kFlagQueued));
    constexpr int kFrames = 20000;
    for (int i = 0; i < kFrames; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(i);
        ASSERT_TRUE(host.session.Send(2, i, &value, 4, i % 3 ? toA : toB));
    }
    std::vector<std::uint8_t> gotA, gotB;
    std::thread readB([&] { gotB = b.ReadBytes(static_cast<std::size_t>((kFrames + 2) / 3) * 12, 20000); });
    gotA = a.ReadBytes(static_cast<std::size_t>(kFrames - (kFrames + 2) / 3) * 12, 20000);
    readB.join();
    int nextA = 1, nextB = 0;
    for (std::size_t at = 0; at + 12 <= gotA.size(); at += 12, nextA += (nextA % 3 == 2) ? 2 : 1)
        ASSERT_EQ(Network::FrameType(gotA.data() + at), nextA);
    for (std::size_t at = 0; at + 12 <= gotB.size(); at += 12, nextB += 3)
        ASSERT_EQ(Network::FrameType(gotB.data() + at), nextB);
    EXPECT_EQ(gotA.size() + gotB.size(), static_cast<std::size_t>(kFrames) * 12);
    ASSERT_TRUE(DrainUntil(host.session, [&] { return Of(recorder_, host.session, Network::kEventSendResult).size() == kFrames; }, 20000.0));
    for (const SeenEvent& e : Of(recorder_, host.session, Network::kEventSendResult)) ASSERT_FALSE(e.failed);
}

}  // namespace
