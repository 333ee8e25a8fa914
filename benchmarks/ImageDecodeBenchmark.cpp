// Decoding a picture held in memory (what every texture and surface load
// does once per file): its time, and the most heap bytes the decode holds
// at once besides the decoded pixels, beside the pixels' own size, for each
// path of the decoder: a PNG
// through libpng's simplified reader, a 16-bit interlaced one through its
// full reader (the header read first to choose), baseline and progressive
// JPEGs (a progressive one keeps every coefficient until its last scan) and
// an uncompressed BMP.

#include "HeapBytes.h"
#include "LibImageWriters.h"
#include "PAL_ImageDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 1024;

std::vector<std::uint16_t> Samples16(int channels) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kSide) * kSide * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 7 ^ (i / kSide) * 97);
    return samples;
}

Bytes Samples8(int channels) {
    Bytes samples(static_cast<std::size_t>(kSide) * kSide * channels);
    const std::size_t row = static_cast<std::size_t>(kSide) * channels;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>((i % row) / 4 + (i / row) / 2 + (i % 7) * 3);
    return samples;
}

// A 24-bit bottom-up BMP of kSide x kSide.
Bytes Bmp24() {
    const std::uint32_t stride = kSide * 3;
    const std::uint32_t offset = 14 + 40;
    const std::uint32_t size = offset + stride * kSide;
    Bytes out(offset, 0);
    const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, kSide, 4);
    put(22, kSide, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    const Bytes pixels = Samples8(3);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

enum Kind { kPng16Interlaced, kPng16, kJpegBaseline, kJpegProgressive, kBmp };

const Bytes& File(Kind kind) {
    static std::vector<Bytes> files(5);
    Bytes& file = files[kind];
    if (!file.empty()) return file;
    switch (kind) {
        case kPng16Interlaced: file = TestSupport::WritePng16(kSide, kSide, 4, Samples16(4), true); break;
        case kPng16: file = TestSupport::WritePng16(kSide, kSide, 4, Samples16(4), false); break;
        case kJpegBaseline: file = TestSupport::WriteJpeg(kSide, kSide, Samples8(3), {false, 3, 2, 90}); break;
        case kJpegProgressive: file = TestSupport::WriteJpeg(kSide, kSide, Samples8(3), {true, 3, 1, 90}); break;
        case kBmp: file = Bmp24(); break;
    }
    return file;
}

// Counters: the file's size, the decoded pixels' size (4 bytes a pixel),
// the most heap bytes held at once during the decode besides the pixels
// (the decoders' own state and buffers: the pixels' block is the byte
// buffers' recycled one, as when a game loads picture after picture) and
// that over the pixels' size.
void BM_DecodeImage(benchmark::State& state) {
    const Bytes& file = File(static_cast<Kind>(state.range(0)));
    std::size_t pixels = 0, work = 0;
    for (auto _ : state) {
        const HeapBytes::Peak held;
        PAL::RgbaImage image;
        if (!PAL::DecodeImage(file.data(), file.size(), PAL::kTextureImageLimits, image)) {
            state.SkipWithError("cannot decode the fixture");
            break;
        }
        pixels = image.rgba.size();
        work = std::max(work, static_cast<std::size_t>(held.Bytes()));
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["pixel_bytes"] = static_cast<double>(pixels);
    state.counters["work_bytes"] = static_cast<double>(work);
    state.counters["work_per_pixel_byte"] = pixels ? static_cast<double>(work) / static_cast<double>(pixels) : 0.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(pixels) * state.iterations());
}
BENCHMARK(BM_DecodeImage)
    ->ArgName("kind")
    ->Arg(kPng16Interlaced)
    ->Arg(kPng16)
    ->Arg(kJpegBaseline)
    ->Arg(kJpegProgressive)
    ->Arg(kBmp)
    ->Unit(benchmark::kMillisecond);

}  // namespace
