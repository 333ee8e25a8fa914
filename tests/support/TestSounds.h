#pragma once
// Wave files for the tests, made on the spot: a RIFF/WAVE writer that can
// also write broken headers, constant-amplitude tones, and the level (RMS)
// of 16-bit samples.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// What a format chunk says. Derived fields left at 0 are computed from the
// others (pass `raw` to write them exactly as given, zeros included).
struct WaveFormat {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::uint32_t average = 0;
    std::uint16_t align = 0;
    std::uint32_t mask = 0;               // extensible only
    bool floatSubFormat = false;          // extensible only
    std::uint32_t chunkSize = 0;          // 0: 16 for PCM, 40 for extensible
    bool raw = false;
};

inline Bytes FormatBody(WaveFormat f) {
    if (!f.raw) {
        if (f.align == 0) f.align = static_cast<std::uint16_t>(f.channels * (f.bits / 8));
        if (f.average == 0) f.average = f.rate * f.align;
    }
    const std::uint32_t size = f.chunkSize ? f.chunkSize : (f.tag == 0xFFFE ? 40u : 16u);
    Bytes body;
    PutU16(body, f.tag);
    PutU16(body, f.channels);
    PutU32(body, f.rate);
    PutU32(body, f.average);
    PutU16(body, f.align);
    PutU16(body, f.bits);
    PutU16(body, 22);         // extension size
    PutU16(body, f.bits);     // valid bits
    PutU32(body, f.mask);
    // Sub-format GUID: PCM (1) or IEEE float (3), then the common tail.
    PutU32(body, f.floatSubFormat ? 3u : 1u);
    const std::uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), tail, tail + 12);
    body.resize(size, 0);
    return body;
}

// A RIFF/WAVE file assembled chunk by chunk.
class WaveWriter {
public:
    WaveWriter& Chunk(const char* id, const Bytes& body, bool pad = true) {
        chunks_.insert(chunks_.end(), id, id + 4);
        PutU32(chunks_, static_cast<std::uint32_t>(body.size()));
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (pad && (body.size() & 1)) chunks_.push_back(0);
        return *this;
    }
    // A chunk header that claims `claimed` bytes, followed by `body` only.
    WaveWriter& ChunkClaiming(const char* id, std::uint32_t claimed, const Bytes& body) {
        chunks_.insert(chunks_.end(), id, id + 4);
        PutU32(chunks_, claimed);
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        return *this;
    }
    WaveWriter& Format(const WaveFormat& f) { return Chunk("fmt ", FormatBody(f)); }
    WaveWriter& Data(const Bytes& samples) { return Chunk("data", samples); }

    Bytes Finish(const char* riff = "RIFF", const char* wave = "WAVE") const {
        Bytes out(riff, riff + 4);
        PutU32(out, static_cast<std::uint32_t>(chunks_.size() + 4));
        out.insert(out.end(), wave, wave + 4);
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

private:
    Bytes chunks_;
};

// `count` bytes of a recognisable pattern.
inline Bytes Pattern(std::size_t count, std::uint8_t seed = 1) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// 16-bit mono samples of one constant-amplitude square wave: `amplitude` of
// full scale, `period` samples per cycle.
inline Bytes SquareWave16(std::size_t frames, int channels, float amplitude, int period = 40) {
    Bytes out;
    out.reserve(frames * channels * 2);
    const auto level = static_cast<std::int16_t>(amplitude * 32767.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int16_t v = (i % period) < static_cast<std::size_t>(period / 2) ? level : static_cast<std::int16_t>(-level);
        for (int c = 0; c < channels; ++c) PutU16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

inline Bytes SimpleWave(const Bytes& samples, std::uint16_t channels = 1, std::uint32_t rate = 8000,
                        std::uint16_t bits = 16) {
    WaveFormat f;
    f.channels = channels;
    f.rate = rate;
    f.bits = bits;
    return WaveWriter().Format(f).Data(samples).Finish();
}

// Root mean square of one channel of 16-bit interleaved samples.
inline double ChannelRms(const std::uint8_t* pcm, std::size_t bytes, int channels, int channel) {
    const std::size_t frames = bytes / (2 * channels);
    if (frames == 0) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t s;
        std::memcpy(&s, pcm + (i * channels + channel) * 2, 2);
        sum += static_cast<double>(s) * s;
    }
    return std::sqrt(sum / frames) / 32768.0;
}

}  // namespace TestSupport
