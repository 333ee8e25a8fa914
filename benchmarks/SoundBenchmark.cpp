// The streaming thread's work per block: half a second of 44.1 kHz stereo
// (88,200 bytes), read from a wave file or decoded from an Ogg Vorbis file,
// rewinding at the end as a looping stream does. Also the cost of opening a
// wave file (header parse), which every LoadSoundOrStream pays once more,
// and a whole Ogg decode with the most memory it holds at once beside the
// size of the samples it gives.

#include "Audio_SoundBuffer.h"
#include "HeapBytes.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using Audio::SoundBuffer;
using namespace SoundFixtures;

constexpr std::uint32_t kBlock = 44100 * 4 / 2;

TestSupport::TempFolder& Folder() {
    static TestSupport::TempFolder folder("soundbench");
    return folder;
}

const std::string& WavePath() {
    static const std::string path = [] {
        const std::string p = Folder() / "music.wav";
        TestSupport::WriteBytes(p, SimpleWave(SquareWave16(44100 * 4, 2, 0.5f), 2, 44100));
        return p;
    }();
    return path;
}

const std::string& OggPath() {
    static const std::string path = [] {
        const std::string p = Folder() / "music.ogg";
        TestSupport::WriteBytes(p, EncodeOgg(2, 44100, 44100 * 4, {0.4f, 0.3f}));
        return p;
    }();
    return path;
}

void ReadBlocks(benchmark::State& state, const std::string& path) {
    SoundBuffer buffer;
    if (buffer.Open(path) != 0) {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    buffer.SetBlockSize(kBlock);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        std::uint32_t count = 0;
        buffer.ReadBlock(count);
        if (count == 0) {
            buffer.RewindData();
            buffer.ReadBlock(count);
        }
        bytes += count;
        benchmark::DoNotOptimize(buffer.GetPCM());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_WaveReadBlock(benchmark::State& state) { ReadBlocks(state, WavePath()); }
BENCHMARK(BM_WaveReadBlock);

void BM_OggReadBlock(benchmark::State& state) {
    Audio::LoadOggVorbisFunctions();
    ReadBlocks(state, OggPath());
    Audio::ClearOggVorbisFunctions();
}
BENCHMARK(BM_OggReadBlock);

const std::string& LongOggPath(int seconds) {
    static std::string paths[64];
    std::string& path = paths[seconds];
    if (path.empty()) {
        path = Folder() / ("music" + std::to_string(seconds) + "s.ogg");
        TestSupport::WriteBytes(path, EncodeOgg(2, 44100, 44100L * seconds, {0.4f, 0.3f}));
    }
    return path;
}

// A whole decode of a stereo 44.1 kHz sound of `seconds`, as LoadSound does
// it before handing the samples to OpenAL. Counters: the samples' size, the
// most heap bytes held at once during the decode (from before the file is
// opened; the samples, the C stream's buffer and the decoder's own state
// included), and the one over the other: just above 1 when the samples are
// held once.
void BM_OggDecodeWhole(benchmark::State& state) {
    Audio::LoadOggVorbisFunctions();
    const std::string& path = LongOggPath(static_cast<int>(state.range(0)));
    std::size_t samples = 0, peak = 0;
    for (auto _ : state) {
        const HeapBytes::Peak held;
        SoundBuffer buffer;
        if (buffer.DecodeAll(path) != 0) {
            state.SkipWithError("cannot decode the fixture");
            break;
        }
        samples = buffer.GetPCMSize();
        peak = std::max(peak, static_cast<std::size_t>(held.Bytes()));
        benchmark::DoNotOptimize(buffer.GetPCM());
    }
    Audio::ClearOggVorbisFunctions();
    state.counters["sample_bytes"] = static_cast<double>(samples);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_per_sample_byte"] = samples ? static_cast<double>(peak) / static_cast<double>(samples) : 0.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(samples) * state.iterations());
}
BENCHMARK(BM_OggDecodeWhole)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_WaveOpen(benchmark::State& state) {
    for (auto _ : state) {
        SoundBuffer buffer;
        benchmark::DoNotOptimize(buffer.Open(WavePath()));
    }
}
BENCHMARK(BM_WaveOpen);

}  // namespace
