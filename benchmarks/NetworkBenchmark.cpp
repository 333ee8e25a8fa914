// The network engine's per-message work without sockets: cutting a TCP byte
// stream into frames, and moving events through a session's queue to the
// callback as the game's per-frame drain does.

#include "Network_Event.h"
#include "Network_Frame.h"

#include <benchmark/benchmark.h>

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

}  // namespace
