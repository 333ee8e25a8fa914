// The streaming thread's work per block: half a second of 44.1 kHz stereo
// (88,200 bytes), read from a wave file or decoded from an Ogg Vorbis file,
// rewinding at the end as a looping stream does. Also the cost of opening a
// wave file (header parse), which every LoadSoundOrStream pays once more.

#include "Audio_SoundBuffer.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>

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

void BM_WaveOpen(benchmark::State& state) {
    for (auto _ : state) {
        SoundBuffer buffer;
        benchmark::DoNotOptimize(buffer.Open(WavePath()));
    }
}
BENCHMARK(BM_WaveOpen);

}  // namespace
