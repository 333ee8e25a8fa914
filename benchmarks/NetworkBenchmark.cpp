// The network engine's per-message work: cutting a TCP byte stream into
// frames, moving events through a session's queue to the callback as the
// game's per-frame drain does, and whole sessions over loopback (round trip,
// direct messages per second with their heap allocations, and queued sends
// whatever the backlog).

#include "HeapCounter.h"
#include "Network_Event.h"
#include "Network_Frame.h"
#include "Network_Session.h"
#include "Network_Settings.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A stream of frames of one payload size, arriving in 1448-byte pieces (one
// Ethernet TCP segment each).
void BM_StreamCut(benchmark::State& state) {
    const std::uint32_t payload = static_cast<std::uint32_t>(state.range(0));
    constexpr int kFrames = 256;
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> body(payload, 0x5a);
    for (int i = 0; i < kFrames; ++i) {
        std::uint8_t* block = Network::BuildFrame(i, body.data(), payload);
        stream.insert(stream.end(), block, block + payload + 8);
        Network::FreeBlock(block);
    }
    Network::Kiv_Receive_Buffer buffer;
    std::vector<Network::FrameBlock> frames;
    frames.reserve(kFrames);
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 1448) {
            const std::size_t take = std::min<std::size_t>(1448, stream.size() - at);
            buffer.Append(stream.data() + at, take, 1u << 20, frames);
            Network::FreeBlocks(frames);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_StreamCut)->Arg(16)->Arg(64)->Arg(1024)->Arg(16384);

bool CountEvent(Network::Kiv_Event* event) {
    benchmark::DoNotOptimize(event->kind);
    return true;
}

// Post a batch of data events, then drain them on the caller's thread.
void BM_PostAndDrain(benchmark::State& state) {
    constexpr int kBatch = 64;
    Network::Kiv_Event_Dispatcher dispatcher;
    dispatcher.Start(&Network::DispatchEvent, false, 0, 0);
    Network::Kiv_Event event;
    event.kind = Network::kEventData;
    event.callback = &CountEvent;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            Network::Kiv_Event copy = event;
            copy.SetBlock(Network::BuildFrame(i, "payload", 7), 15);
            dispatcher.Post(copy);
        }
        unsigned handled = 0;
        dispatcher.Drain(1000.0, 0.0, &handled, nullptr);
        benchmark::DoNotOptimize(handled);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    dispatcher.Finish();
}
BENCHMARK(BM_PostAndDrain);

// --- Sessions over loopback ---
//
// Two sessions in one process, as a host and a client of the game would be:
// the host listens, the client connects its socket 3, and both are drained
// on this thread (the game's per-frame drain), while their I/O threads do the
// socket work.

struct Loopback {
    Network::Kiv_Session host;
    Network::Kiv_Session client;
    Network::Kiv_Address clientAddress;  // the client's end, as the host sees it
    bool ok = false;

    explicit Loopback(Network::Kiv_Callback hostCallback, Network::Kiv_Callback clientCallback) {
        ok = host.Start("bench", "", false, hostCallback, 0, false, 0, 0, 1);
        ok = client.Start("bench", "", false, clientCallback, 0, false, 0, 0, 1) && ok;
        ok = ok && host.StartListening(Network::Kiv_Address("127.0.0.1", 0), 8);
        Network::Kiv_Address listening;
        ok = ok && host.GetSocketAddress(2, listening);
        ok = ok && client.CreateSocket(3, Network::kSocketTCP, Network::Kiv_Address("127.0.0.1", 0),
                                       Network::kFlagWatched, Network::kOptionNoDelay) != nullptr;
        ok = ok && client.Connect(3, listening);
        ok = ok && client.GetSocketAddress(3, clientAddress);
        // The accept arrives as an event of the host.
        for (int i = 0; ok && i < 2000 && host.GetPeerCount() == 0; ++i) {
            Drain(host);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ok = ok && host.GetPeerCount() == 1;
        clientAddress.UpdateText();
    }
    ~Loopback() {
        client.Stop();
        host.Stop();
    }
    static unsigned Drain(Network::Kiv_Session& session) {
        unsigned handled = 0;
        session.DrainEvents(0.2, 0.0, &handled, nullptr);
        return handled;
    }
};

std::atomic<long> g_received{0};
std::atomic<long> g_sendResults{0};
Network::Kiv_Session* g_echoTo = nullptr;  // the host answers every frame on it

bool CountReceived(Network::Kiv_Event* event) {
    if (event->kind == Network::kEventData) g_received.fetch_add(1, std::memory_order_relaxed);
    if (event->kind == Network::kEventSendResult) g_sendResults.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool Echo(Network::Kiv_Event* event) {
    if (event->kind == Network::kEventData && g_echoTo)
        g_echoTo->Send(2, event->messageType, event->payload, event->payloadLength, event->address);
    return true;
}

// One frame from the client to the host and back, both sides drained here.
void BM_LoopbackRoundTrip(benchmark::State& state) {
    const std::uint32_t payload = static_cast<std::uint32_t>(state.range(0));
    Loopback net(&Echo, &CountReceived);
    if (!net.ok) {
        state.SkipWithError("loopback sessions could not be set up");
        return;
    }
    g_echoTo = &net.host;
    Network::Kiv_Address host;
    net.client.GetPeerAddress(3, host);
    std::vector<std::uint8_t> body(payload, 0x5a);
    g_received = 0;
    long expected = 0;
    for (auto _ : state) {
        net.client.Send(3, 1, body.data(), payload, host);
        ++expected;
        while (g_received.load(std::memory_order_relaxed) < expected) {
            Loopback::Drain(net.host);
            Loopback::Drain(net.client);
        }
    }
    g_echoTo = nullptr;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackRoundTrip)->Arg(16)->Arg(1024)->UseRealTime();

// Direct sends from the host to the client in batches of 1000, each batch
// received whole before the next; the heap allocations of both sessions and
// their threads per message.
void BM_DirectMessages(benchmark::State& state) {
    const std::uint32_t payload = static_cast<std::uint32_t>(state.range(0));
    constexpr int kBatch = 1000;
    Loopback net(&CountReceived, &CountReceived);
    if (!net.ok) {
        state.SkipWithError("loopback sessions could not be set up");
        return;
    }
    std::vector<std::uint8_t> body(payload, 0x5a);
    g_received = 0;
    long expected = 0;
    long allocations = 0;
    for (auto _ : state) {
        HeapCounter::g_allocations = 0;
        HeapCounter::g_counting = true;
        for (int i = 0; i < kBatch; ++i) {
            net.host.Send(2, i, body.data(), payload, net.clientAddress);
            Loopback::Drain(net.client);
        }
        expected += kBatch;
        while (g_received.load(std::memory_order_relaxed) < expected) Loopback::Drain(net.client);
        HeapCounter::g_counting = false;
        allocations += HeapCounter::g_allocations.load();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["allocs/msg"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kBatch);
}
BENCHMARK(BM_DirectMessages)->Arg(16)->Arg(1024)->UseRealTime();

// Sends queued for the I/O thread: N queued at once, then the time until the
// last has gone (its send result drained). The rate should not depend on N.
void BM_QueuedSendBacklog(benchmark::State& state) {
    const int pending = static_cast<int>(state.range(0));
    Network::Settings saved = Network::GetSettings();
    Network::Settings roomy = saved;
    roomy.maxPendingSends = 1u << 20;
    roomy.maxPendingSendBytes = 1ull << 30;
    roomy.maxSessionQueuedEvents = 1u << 20;
    Network::SetSettings(roomy);
    {
        Loopback net(&CountReceived, &CountReceived);
        if (!net.ok) {
            Network::SetSettings(saved);
            state.SkipWithError("loopback sessions could not be set up");
            return;
        }
        net.host.SetSocketFlags(2, Network::kFlagWatched | Network::kFlagQueued);
        const char body[16] = "queued message";
        long expectedResults = 0;
        long expectedReceived = 0;
        g_sendResults = 0;
        g_received = 0;
        for (auto _ : state) {
            for (int i = 0; i < pending; ++i) net.host.Send(2, i, body, sizeof body, net.clientAddress);
            expectedResults += pending;
            expectedReceived += pending;
            while (g_sendResults.load(std::memory_order_relaxed) < expectedResults ||
                   g_received.load(std::memory_order_relaxed) < expectedReceived) {
                Loopback::Drain(net.host);
                Loopback::Drain(net.client);
            }
        }
        state.SetItemsProcessed(state.iterations() * pending);
    }
    Network::SetSettings(saved);
}
BENCHMARK(BM_QueuedSendBacklog)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
