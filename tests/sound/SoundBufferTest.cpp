// Audio::SoundBuffer: wave parsing (good, odd and hostile headers), Ogg
// Vorbis decoding, format selection and block streaming.

#include "Audio_SoundBuffer.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SOUND_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUND_TEST_SANITIZED 1
#endif
#endif
#ifdef SOUND_TEST_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Audio::SoundBuffer;
using namespace SoundFixtures;

// Ogg files need the decoder table, which a sound engine normally fills.
struct OggTable {
    OggTable() { Audio::LoadOggVorbisFunctions(); }
    ~OggTable() { Audio::ClearOggVorbisFunctions(); }
};

WaveFormat Ext(std::uint16_t channels, std::uint32_t mask, std::uint16_t bits = 16) {
    WaveFormat f;
    f.tag = 0xFFFE;
    f.channels = channels;
    f.mask = mask;
    f.bits = bits;
    return f;
}

WaveFormat Pcm(std::uint16_t channels, std::uint16_t bits) {
    WaveFormat f;
    f.channels = channels;
    f.bits = bits;
    return f;
}

struct WaveCase {
    const char* label;
    Bytes file;
    int expected;             // Open's result
    const char* format;       // OpenAL format name when it opens
    std::uint32_t dataSize;   // bytes of PCM when it opens
};

std::vector<WaveCase> WaveCases() {
    const Bytes pcm = Pattern(96);
    std::vector<WaveCase> cases;
    auto ok = [&](const char* label, Bytes file, const char* format, std::uint32_t size = 96) {
        cases.push_back({label, std::move(file), 0, format, size});
    };
    auto bad = [&](const char* label, Bytes file) { cases.push_back({label, std::move(file), -2, nullptr, 0}); };

    ok("8-bit mono", WaveWriter().Format(Pcm(1, 8)).Data(pcm).Finish(), "AL_FORMAT_MONO8");
    ok("16-bit mono", WaveWriter().Format(Pcm(1, 16)).Data(pcm).Finish(), "AL_FORMAT_MONO16");
    ok("8-bit stereo", WaveWriter().Format(Pcm(2, 8)).Data(pcm).Finish(), "AL_FORMAT_STEREO8");
    ok("16-bit stereo", WaveWriter().Format(Pcm(2, 16)).Data(pcm).Finish(), "AL_FORMAT_STEREO16");
    ok("16-bit quad", WaveWriter().Format(Pcm(4, 16)).Data(pcm).Finish(), "AL_FORMAT_QUAD16");
    ok("extensible mono 0x4", WaveWriter().Format(Ext(1, 0x4)).Data(pcm).Finish(), "AL_FORMAT_MONO16");
    ok("extensible 8-bit stereo 0x3", WaveWriter().Format(Ext(2, 0x3, 8)).Data(pcm).Finish(), "AL_FORMAT_STEREO8");
    ok("extensible stereo 0x3", WaveWriter().Format(Ext(2, 0x3)).Data(pcm).Finish(), "AL_FORMAT_STEREO16");
    ok("extensible rear 0x30", WaveWriter().Format(Ext(2, 0x30)).Data(pcm).Finish(), "AL_FORMAT_REAR16");
    ok("extensible quad 0x33", WaveWriter().Format(Ext(4, 0x33)).Data(pcm).Finish(), "AL_FORMAT_QUAD16");
    ok("extensible 5.1 0x3F", WaveWriter().Format(Ext(6, 0x3F)).Data(pcm).Finish(), "AL_FORMAT_51CHN16");
    ok("extensible 6.1 0x13F", WaveWriter().Format(Ext(7, 0x13F)).Data(Pattern(98)).Finish(),
       "AL_FORMAT_61CHN16", 98);
    ok("extensible 7.1 0x63F", WaveWriter().Format(Ext(8, 0x63F)).Data(pcm).Finish(), "AL_FORMAT_71CHN16");
    ok("LIST chunk between fmt and data",
       WaveWriter().Format(Pcm(1, 16)).Chunk("LIST", Pattern(10)).Data(pcm).Finish(), "AL_FORMAT_MONO16");
    ok("odd-sized chunk with its pad byte",
       WaveWriter().Chunk("junk", Pattern(5)).Format(Pcm(1, 8)).Data(Pattern(7)).Chunk("cue ", Pattern(4)).Finish(),
       "AL_FORMAT_MONO8", 7);
    ok("data before fmt", WaveWriter().Data(pcm).Format(Pcm(1, 16)).Finish(), "AL_FORMAT_MONO16");
    ok("lower-case ids", WaveWriter().Chunk("FMT ", FormatBody(Pcm(1, 16))).Chunk("DATA", pcm).Finish("riff", "wave"),
       "AL_FORMAT_MONO16");
    {
        WaveFormat f = Pcm(1, 16);
        f.chunkSize = 18;
        ok("18-byte format chunk", WaveWriter().Format(f).Data(pcm).Finish(), "AL_FORMAT_MONO16");
    }
    ok("data size beyond the file is clamped",
       WaveWriter().Format(Pcm(1, 16)).ChunkClaiming("data", 0xFFFFFFF0u, pcm).Finish(), "AL_FORMAT_MONO16");
    // The chunks written after samples whose size was never filled in are
    // not samples: the data stops where they begin.
    ok("data size beyond the file stops at the chunks after it",
       WaveWriter().Format(Pcm(1, 16)).ChunkClaiming("data", 0xFFFFFFF0u, pcm).Chunk("LIST", Pattern(30))
           .Chunk("id3 ", Pattern(7)).Finish(),
       "AL_FORMAT_MONO16");
    ok("data size beyond the file, chunks after it without the last pad byte",
       WaveWriter().Format(Pcm(1, 8)).ChunkClaiming("data", 0x7FFFFFFFu, pcm).Chunk("cue ", Pattern(5), false)
           .Finish(),
       "AL_FORMAT_MONO8");
    ok("data size beyond the file, bytes after it that are no chunks",
       WaveWriter().Format(Pcm(1, 8)).ChunkClaiming("data", 0x7FFFFFFFu, pcm).ChunkClaiming("LIST", 500, Pattern(20))
           .Finish(),
       "AL_FORMAT_MONO8", 96 + 8 + 20);
    ok("partial last frame dropped", WaveWriter().Format(Pcm(2, 16)).Data(Pattern(99)).Finish(),
       "AL_FORMAT_STEREO16", 96);

    {
        // Read for the fields it has, whatever its size.
        WaveFormat f = Pcm(1, 16);
        f.chunkSize = 46;
        ok("format chunk above 44 bytes", WaveWriter().Format(f).Data(pcm).Finish(), "AL_FORMAT_MONO16");
    }
    bad("no data chunk", WaveWriter().Format(Pcm(1, 16)).Finish());
    bad("no format chunk", WaveWriter().Data(pcm).Finish());
    bad("extensible stereo with mask 0x33", WaveWriter().Format(Ext(2, 0x33)).Data(pcm).Finish());
    bad("8-bit quad", WaveWriter().Format(Pcm(4, 8)).Data(pcm).Finish());
    bad("3-channel PCM", WaveWriter().Format(Pcm(3, 16)).Data(pcm).Finish());
    bad("24-bit stereo", WaveWriter().Format(Pcm(2, 24)).Data(pcm).Finish());
    bad("32-bit mono", WaveWriter().Format(Pcm(1, 32)).Data(pcm).Finish());
    {
        WaveFormat f = Pcm(1, 32);
        f.tag = 3;
        bad("IEEE float", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Ext(2, 0x3, 16);
        f.floatSubFormat = true;
        bad("extensible with a non-PCM sub-format", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(1, 16);
        f.chunkSize = 14;
        bad("format chunk below 16 bytes", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Ext(2, 0x3);
        f.chunkSize = 24;
        bad("extensible format chunk below 40 bytes", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(2, 16);
        f.raw = true;
        f.average = 32000;
        f.align = 0;
        bad("block alignment 0", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(2, 16);
        f.raw = true;
        f.average = 0;
        f.align = 4;
        bad("average bytes per second 0", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(2, 16);
        f.raw = true;
        f.average = 8000 * 4;
        f.align = 3;
        bad("block alignment disagrees with channels and bits", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(0, 16);
        f.raw = true;
        bad("no channels", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(1, 16);
        f.rate = 0;
        bad("sample rate 0", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        WaveFormat f = Pcm(8, 16);
        f.rate = 0x7FFFFFFF / 16;
        bad("absurd sample rate", WaveWriter().Format(f).Data(pcm).Finish());
    }
    {
        Bytes file = WaveWriter().Format(Pcm(1, 16)).Data(pcm).Finish();
        file.resize(12 + 8 + 10);  // ends inside the format chunk
        bad("truncated format chunk", file);
    }
    {
        Bytes file = WaveWriter().Format(Pcm(1, 16)).Data(pcm).Finish();
        file.resize(8);
        bad("truncated RIFF header", file);
    }
    bad("not RIFF", WaveWriter().Format(Pcm(1, 16)).Data(pcm).Finish("RIFX"));
    bad("not WAVE", WaveWriter().Format(Pcm(1, 16)).Data(pcm).Finish("RIFF", "AVI "));
    bad("empty file", Bytes{});
    return cases;
}

TEST(SoundBuffer, WaveFixtureTable) {
    TestSupport::TempFolder folder("sound");
    for (const WaveCase& c : WaveCases()) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / "case.wav";
        TestSupport::WriteBytes(path, c.file);

        SoundBuffer buffer;
        ASSERT_EQ(buffer.Open(path), c.expected);
        if (c.expected != 0) {
            EXPECT_FALSE(buffer.IsFileOpen());
            EXPECT_TRUE(buffer.GetFileName().empty());
            EXPECT_EQ(buffer.GetDataSize(), 0u);
            continue;
        }
        EXPECT_TRUE(buffer.IsFileOpen());
        EXPECT_EQ(buffer.GetFileName(), path);
        EXPECT_EQ(buffer.GetALFormat(), alGetEnumValue(c.format));
        EXPECT_NE(buffer.GetALFormat(), 0);
        EXPECT_EQ(buffer.GetDataSize(), c.dataSize);
        EXPECT_DOUBLE_EQ(buffer.GetDuration(),
                         static_cast<double>(c.dataSize) / buffer.GetAverageBytesPerSecond());

        // Decoding reads exactly the data chunk, wherever it lies.
        SoundBuffer decoded;
        ASSERT_EQ(decoded.DecodeAll(path), 0);
        EXPECT_FALSE(decoded.IsFileOpen());
        ASSERT_EQ(decoded.GetPCMSize(), c.dataSize);
        const std::uint32_t offset = buffer.GetDataOffset();
        EXPECT_EQ(0, std::memcmp(decoded.GetPCM(), c.file.data() + offset, c.dataSize));
    }
}

TEST(SoundBuffer, ExtensibleFieldsAreKept) {
    TestSupport::TempFolder folder("sound");
    const std::string path = folder / "rear.WAV";
    TestSupport::WriteBytes(path, WaveWriter().Format(Ext(2, 0x30)).Data(Pattern(40)).Finish());
    SoundBuffer buffer;
    ASSERT_EQ(buffer.Open(path), 0);
    EXPECT_EQ(buffer.GetFormatKind(), 2);
    EXPECT_EQ(buffer.GetFormatTag(), static_cast<std::int16_t>(0xFFFE));
    EXPECT_EQ(buffer.GetChannelMask(), 0x30u);
    EXPECT_EQ(buffer.GetValidBitsPerSample(), 16);
    EXPECT_EQ(buffer.GetSampleRate(), 8000);
    EXPECT_EQ(buffer.GetBlockAlignment(), 4);
}

TEST(SoundBuffer, NamesAndFilesThatCannotBeRead) {
    TestSupport::TempFolder folder("sound");
    const Bytes good = SimpleWave(Pattern(64));
    TestSupport::WriteBytes(folder / "good.wav", good);
    TestSupport::WriteBytes(folder / "wav", good);     // ends in "wav" without a dot
    TestSupport::WriteBytes(folder / "good.mp3", good);
    ASSERT_EQ(mkdir((folder / "folder.wav").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.ogg").c_str(), 0600), 0);

    OggTable table;
    struct Case {
        std::string name;
        int expected;
    };
    const Case cases[] = {
        {"wa", -1},
        {"", -1},
        {folder / "good.mp3", -2},
        {folder / "good.wa", -2},
        {folder / "missing.wav", -1},
        {folder / "missing.ogg", -1},
        {folder / "folder.wav", -1},
        {folder / "pipe.wav", -1},   // a FIFO must not block waiting for a writer
        {folder / "pipe.ogg", -1},
        {folder / "wav", 0},
        {folder / "good.wav", 0},
    };
    for (const Case& c : cases) {
        SoundBuffer buffer;
        EXPECT_EQ(buffer.Open(c.name), c.expected) << c.name;
        SoundBuffer decoded;
        EXPECT_EQ(decoded.DecodeAll(c.name), c.expected) << c.name;
    }
}

// A sound that is there but cannot be played is named on stderr with the
// reason, once however often it is opened; a missing one is not.
TEST(SoundBuffer, DamagedFileNamedOnceWithItsReason) {
    TestSupport::TempFolder folder("sound_named");
    ASSERT_EQ(mkdir((folder / "folder.wav").c_str(), 0700), 0);
    OggTable table;
    const Bytes ogg = EncodeOgg(1, 8000, 8000, {0.5f});
    const struct {
        const char* file;
        Bytes bytes;
        const char* why;  // null: no line
    } rows[] = {
        {"garbage.wav", Pattern(300), "is not a RIFF WAVE file"},
        {"empty.wav", Bytes{}, "is empty"},
        {"three.wav", SimpleWave(Pattern(60), 3), "has a channel layout the engine cannot play"},
        {"nodata.wav", WaveWriter().Format(Pcm(1, 16)).Finish(), "has no data chunk"},
        {"garbage.ogg", Pattern(300), "is not an Ogg Vorbis file the decoder takes"},
        {"empty.ogg", Bytes{}, "is empty"},
        {"header.ogg", Bytes(ogg.begin(), ogg.begin() + 40), "is not an Ogg Vorbis file the decoder takes"},
        {"folder.wav", Bytes{}, "is not a regular file"},
        {"missing.wav", Bytes{}, nullptr},
        {"missing.oga", Bytes{}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = folder / row.file;
        if (row.why && std::string(row.file) != "folder.wav") TestSupport::WriteBytes(path, row.bytes);
        testing::internal::CaptureStderr();
        for (int load = 0; load < 3; ++load) {
            SoundBuffer buffer;
            EXPECT_NE(buffer.DecodeAll(path), 0);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (!row.why) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(said, "Sound " + path + ": " + row.why + "; it stays silent.\n");
    }
}

TEST(SoundBuffer, OperationsWithoutAFile) {
    SoundBuffer buffer;
    std::uint32_t count = 99;
    EXPECT_EQ(buffer.ReadBlock(count), -13);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer.RewindData(), -13);
    EXPECT_EQ(buffer.SeekData(4), -13);
    EXPECT_EQ(buffer.SelectFormat(), -13);
}

TEST(SoundBuffer, ReopeningForgetsThePreviousFile) {
    TestSupport::TempFolder folder("sound");
    TestSupport::WriteBytes(folder / "a.wav", SimpleWave(Pattern(64), 2));
    TestSupport::WriteBytes(folder / "b.wav", WaveWriter().Format(Pcm(1, 16)).Finish());
    SoundBuffer buffer;
    ASSERT_EQ(buffer.Open(folder / "a.wav"), 0);
    EXPECT_EQ(buffer.Open(folder / "b.wav"), -2);
    EXPECT_FALSE(buffer.IsFileOpen());
    EXPECT_TRUE(buffer.GetFileName().empty());
    EXPECT_EQ(buffer.GetALFormat(), 0);
    EXPECT_EQ(buffer.GetChannels(), 0);
}

// Streaming a wave file whose data is not a multiple of the block size: the
// last block is shorter, then reads give 0 bytes; rewinding and seeking start
// again from the right sample.
TEST(SoundBuffer, WaveBlocksEndWithAShortBlockThenNothing) {
    TestSupport::TempFolder folder("sound");
    const Bytes pcm = Pattern(1000);
    // A chunk after the data must not leak into the last block.
    const Bytes file = WaveWriter().Format(Pcm(1, 16)).Data(pcm).Chunk("LIST", Pattern(30, 9)).Finish();
    TestSupport::WriteBytes(folder / "long.wav", file);
    SoundBuffer buffer;
    ASSERT_EQ(buffer.Open(folder / "long.wav"), 0);
    buffer.SetBlockSize(384);

    std::vector<std::uint32_t> counts;
    Bytes streamed;
    for (int i = 0; i < 5; ++i) {
        std::uint32_t count = 0;
        ASSERT_EQ(buffer.ReadBlock(count), 0);
        counts.push_back(count);
        streamed.insert(streamed.end(), buffer.GetPCM(), buffer.GetPCM() + count);
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{384, 384, 232, 0, 0}));
    EXPECT_EQ(streamed, pcm);

    ASSERT_EQ(buffer.RewindData(), 0);
    std::uint32_t count = 0;
    ASSERT_EQ(buffer.ReadBlock(count), 0);
    EXPECT_EQ(count, 384u);
    EXPECT_EQ(0, std::memcmp(buffer.GetPCM(), pcm.data(), 384));

    ASSERT_EQ(buffer.SeekData(900), 0);
    ASSERT_EQ(buffer.ReadBlock(count), 0);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(0, std::memcmp(buffer.GetPCM(), pcm.data() + 900, 100));
}

TEST(SoundBuffer, OggWithoutTheDecoderTable) {
    TestSupport::TempFolder folder("sound");
    TestSupport::WriteBytes(folder / "tone.ogg", EncodeOgg(1, 8000, 4000, {0.5f}));
    SoundBuffer buffer;
    EXPECT_EQ(buffer.Open(folder / "tone.ogg"), -16);
    EXPECT_EQ(buffer.DecodeAll(folder / "tone.ogg"), -16);
}

struct OggCase {
    int channels;
    int expected;
    const char* format;
};

TEST(SoundBuffer, OggChannelLayouts) {
    OggTable table;
    TestSupport::TempFolder folder("sound");
    const OggCase cases[] = {
        {1, 0, "AL_FORMAT_MONO16"},
        {2, 0, "AL_FORMAT_STEREO16"},
        {4, 0, "AL_FORMAT_QUAD16"},
        {6, 0, "AL_FORMAT_51CHN16"},
        {3, -2, nullptr},
        {8, -2, nullptr},
    };
    const long frames = 11025;  // 0.5 s at 22050 Hz
    for (const OggCase& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string path = folder / ("tone" + std::to_string(c.channels) + ".Ogg");
        TestSupport::WriteBytes(path, EncodeOgg(c.channels, 22050, frames, std::vector<float>(c.channels, 0.3f)));
        SoundBuffer buffer;
        ASSERT_EQ(buffer.Open(path), c.expected);
        if (c.expected != 0) {
            EXPECT_FALSE(buffer.IsFileOpen());
            continue;
        }
        EXPECT_EQ(buffer.GetFileType(), SoundBuffer::kOggVorbis);
        EXPECT_EQ(buffer.GetALFormat(), alGetEnumValue(c.format));
        EXPECT_EQ(buffer.GetBitsPerSample(), 16);
        EXPECT_EQ(buffer.GetBlockAlignment(), c.channels * 2);
        EXPECT_EQ(buffer.GetAverageBytesPerSecond(), 22050 * c.channels * 2);
        EXPECT_EQ(buffer.GetDataSize(), static_cast<std::uint32_t>(frames * c.channels * 2));
        EXPECT_NEAR(buffer.GetDuration(), 0.5, 1e-6);

        SoundBuffer decoded;
        ASSERT_EQ(decoded.DecodeAll(path), 0);
        EXPECT_FALSE(decoded.IsFileOpen());
        EXPECT_EQ(decoded.GetDataSize(), static_cast<std::uint32_t>(frames * c.channels * 2));
        EXPECT_EQ(decoded.GetPCMSize(), decoded.GetDataSize());
        EXPECT_GT(ChannelRms(decoded.GetPCM(), decoded.GetPCMSize(), c.channels, 0), 0.1);
    }
}

// Six channels come from the decoder as FL, C, FR, RL, RR, LFE and reach
// OpenAL as FL, FR, C, LFE, RL, RR: each distinct channel level must land
// in its place.
TEST(SoundBuffer, SixChannelOggIsReorderedForOpenAL) {
    OggTable table;
    TestSupport::TempFolder folder("sound");
    const std::vector<float> levels = {0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f};  // decoder order
    TestSupport::WriteBytes(folder / "surround.ogg", EncodeOgg(6, 22050, 22050, levels, 60.0f, 0.9f));
    SoundBuffer buffer;
    ASSERT_EQ(buffer.DecodeAll(folder / "surround.ogg"), 0);
    const int fromDecoder[6] = {0, 2, 1, 5, 3, 4};
    for (int channel = 0; channel < 6; ++channel) {
        const double expected = levels[fromDecoder[channel]] / std::sqrt(2.0);
        EXPECT_NEAR(ChannelRms(buffer.GetPCM(), buffer.GetPCMSize(), 6, channel), expected, 0.02)
            << "OpenAL channel " << channel;
    }
}

TEST(SoundBuffer, OggBlocksCoverTheSoundThenEnd) {
    OggTable table;
    TestSupport::TempFolder folder("sound");
    const long frames = 10000;
    TestSupport::WriteBytes(folder / "tone.ogg", EncodeOgg(2, 8000, frames, {0.4f, 0.2f}));
    SoundBuffer whole;
    ASSERT_EQ(whole.DecodeAll(folder / "tone.ogg"), 0);

    SoundBuffer buffer;
    ASSERT_EQ(buffer.Open(folder / "tone.ogg"), 0);
    buffer.SetBlockSize(4000 * 4);
    std::vector<std::uint32_t> counts;
    Bytes streamed;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t count = 0;
        ASSERT_EQ(buffer.ReadBlock(count), 0);
        counts.push_back(count);
        streamed.insert(streamed.end(), buffer.GetPCM(), buffer.GetPCM() + count);
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{16000, 16000, 8000, 0}));
    ASSERT_EQ(streamed.size(), whole.GetPCMSize());
    EXPECT_EQ(0, std::memcmp(streamed.data(), whole.GetPCM(), streamed.size()));

    ASSERT_EQ(buffer.RewindData(), 0);
    std::uint32_t count = 0;
    ASSERT_EQ(buffer.ReadBlock(count), 0);
    EXPECT_EQ(count, 16000u);
    EXPECT_EQ(0, std::memcmp(buffer.GetPCM(), whole.GetPCM(), count));
}

TEST(SoundBuffer, DamagedOggIsRefused) {
    OggTable table;
    TestSupport::TempFolder folder("sound");
    const Bytes ogg = EncodeOgg(1, 8000, 8000, {0.5f});
    struct Case {
        const char* label;
        Bytes file;
    };
    Bytes flipped = ogg;
    for (std::size_t i = 30; i < 60 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;  // identification header
    const Case cases[] = {
        {"empty", Bytes{}},
        {"header only", Bytes(ogg.begin(), ogg.begin() + 40)},
        {"not Ogg at all", SimpleWave(Pattern(64))},
        {"damaged identification header", flipped},
    };
    for (const Case& c : cases) {
        TestSupport::WriteBytes(folder / "bad.ogg", c.file);
        SoundBuffer buffer;
        EXPECT_EQ(buffer.Open(folder / "bad.ogg"), -2) << c.label;
        EXPECT_FALSE(buffer.IsFileOpen()) << c.label;
    }
    // Cut short inside the audio: the decoder decides whether that is still
    // a stream; either way the result is clean and bounded.
    TestSupport::WriteBytes(folder / "short.ogg", Bytes(ogg.begin(), ogg.begin() + ogg.size() * 3 / 4));
    SoundBuffer buffer;
    const int result = buffer.DecodeAll(folder / "short.ogg");
    EXPECT_TRUE(result == 0 || result == -2) << result;
    EXPECT_LE(buffer.GetPCMSize(), 16000u);
    EXPECT_FALSE(buffer.IsFileOpen());
}

// The last page's sample position is what the decoder announces as the
// length. A file whose last page claims far less than its pages hold (a
// damaged or crafted file: silence packs thousands of frames into a byte)
// is decoded whole to its real end, but never past the limit: a sound that
// runs past it is refused, and a caller that can stream it instead is told.
TEST(SoundBuffer, OggDecodesToItsRealEndWithinTheLimit) {
    OggTable table;
    TestSupport::TempFolder folder("sound");
    const Bytes intact = EncodeOgg(1, 8000, 24000, {0.5f});
    const std::string path = folder / "claims.ogg";
    TestSupport::WriteBytes(path, WithLastGranule(intact, 4000));

    SoundBuffer opened;
    ASSERT_EQ(opened.Open(path), 0);
    const std::uint32_t announced = opened.GetDataSize();
    EXPECT_LT(announced, 24000u * 2);
    const std::uint32_t limit = 24000;  // above the announced length, below the real one

    testing::internal::CaptureStderr();
    EXPECT_EQ(opened.DecodeOpened(limit), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sound " + path +
                  ": holds more samples than its last page says, more than a whole decode may hold; it stays silent.\n");
    EXPECT_FALSE(opened.IsFileOpen());
    EXPECT_EQ(opened.GetPCM(), nullptr);
    EXPECT_EQ(opened.GetDataSize(), 0u);

    // A caller that streams such a sound instead is told why, and says it
    // itself.
    const std::string other = folder / "claims2.ogg";
    TestSupport::WriteBytes(other, WithLastGranule(intact, 4000));
    SoundBuffer told;
    ASSERT_EQ(told.Open(other), 0);
    bool tooLong = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(told.DecodeOpened(limit, &tooLong), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(tooLong);
    EXPECT_FALSE(told.IsFileOpen());

    // Within the limit, the whole sound, and the file named as damaged.
    SoundBuffer whole;
    ASSERT_EQ(whole.Open(other), 0);
    tooLong = true;
    testing::internal::CaptureStderr();
    const int result = whole.DecodeOpened(limit * 2, &tooLong);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sound " + other + ": is damaged: its last page says it is shorter than it is; it plays to its real end.\n");
    ASSERT_EQ(result, 0);
    EXPECT_FALSE(tooLong);
    EXPECT_GT(whole.GetDataSize(), 23000u * 2);
    EXPECT_LE(whole.GetDataSize(), 24000u * 2);
    EXPECT_EQ(whole.GetPCMSize(), whole.GetDataSize());
    EXPECT_DOUBLE_EQ(whole.GetDuration(), whole.GetDataSize() / 16000.0);
}

// libvorbisfile 1.3.7 loses the list of a chained part's serial numbers (8
// bytes a part) when that part's headers are broken and its open fails; the
// buffer's refusal is right, the leak is the library's. The sanitizer
// build's leak check is held off while such a file is opened, and only then:
// every other file still shows that the buffer clears every decoder it
// opened.
struct LibraryLeaksHere {
#ifdef SOUND_TEST_SANITIZED
    explicit LibraryLeaksHere(bool leaks) : leaks_(leaks) {
        if (leaks_) __lsan_disable();
    }
    ~LibraryLeaksHere() {
        if (leaks_) __lsan_enable();
    }
    LibraryLeaksHere(const LibraryLeaksHere&) = delete;
    LibraryLeaksHere& operator=(const LibraryLeaksHere&) = delete;
    bool leaks_;
#else
    explicit LibraryLeaksHere(bool) {}
#endif
};

// What a sound plays, block by block as the sound engine streams it.
Bytes StreamAll(SoundBuffer& buffer) {
    buffer.SetBlockSize(buffer.GetAverageBytesPerSecond() / 4 / buffer.GetBlockAlignment() *
                        buffer.GetBlockAlignment());
    Bytes out;
    for (int i = 0; i < 10000; ++i) {
        std::uint32_t count = 0;
        if (buffer.ReadBlock(count) != 0 || count == 0) break;
        out.insert(out.end(), buffer.GetPCM(), buffer.GetPCM() + count);
    }
    return out;
}

// What the decoder gives for an intact file.
Bytes Decoded(const std::string& path, const Bytes& file) {
    TestSupport::WriteBytes(path, file);
    SoundBuffer buffer;
    if (buffer.DecodeAll(path) != 0) return {};
    return Bytes(buffer.GetPCM(), buffer.GetPCM() + buffer.GetPCMSize());
}

// Files as other programs write them, and as files get damaged: each is
// read right, played past its damage alike whole and streamed with one line
// that names it, or refused with -2 and one line with the true reason.
TEST(SoundBuffer, FilesOtherProgramsWriteAndDamagedFiles) {
    OggTable table;
    TestSupport::TempFolder folder("sound_others");
    const Bytes mono = EncodeOgg(1, 22050, 88200, {0.5f}, 220.0f, 0.4f, 11, 500);  // 4 s
    const Bytes stereo = EncodeOgg(2, 22050, 22050, {0.4f, 0.2f}, 330.0f, 0.4f, 22);
    const Bytes monoFast = EncodeOgg(1, 48000, 24000, {0.3f}, 440.0f, 0.4f, 33);
    const Bytes monoAgain = EncodeOgg(1, 22050, 22050, {0.2f}, 550.0f, 0.4f, 44);
    // Above 64 KB: the decoder's sample seek then bisects the pages, which
    // a last page that says 0 sends astray.
    const Bytes longer = EncodeOgg(1, 8000, 240000, {0.5f}, 220.0f, 1.0f, 55);  // 30 s
    const Bytes plain = Decoded(folder / "plain.ogg", mono);
    const Bytes longPlain = Decoded(folder / "long.ogg", longer);
    ASSERT_GT(longer.size(), 65536u);
    const Bytes again = Decoded(folder / "again.ogg", monoAgain);
    ASSERT_FALSE(plain.empty());
    const std::size_t pages = OggPages(mono).size();
    ASSERT_GE(pages, 6u);  // three header pages' worth, and audio pages to lose one of

    // The ALSA test waves: 16-bit mono at 48 kHz; a tool appended an 8-bit
    // 8 kHz format chunk after the samples.
    WaveFormat speech;
    speech.rate = 48000;
    WaveFormat eightBit;
    eightBit.bits = 8;
    const Bytes samples = SquareWave16(2400, 1, 0.4f);
    WaveFormat huge;
    huge.chunkSize = 46;
    huge.bits = 8;
    // A 48-byte format chunk (16-bit stereo at 44.1 kHz), as some writers
    // pad theirs.
    WaveFormat padded;
    padded.channels = 2;
    padded.rate = 44100;
    padded.chunkSize = 48;
    const Bytes stereoSamples = SquareWave16(1000, 2, 0.3f);
    // The speech wave split into two data chunks, each of its own samples.
    const Bytes firstHalf = SquareWave16(1200, 1, 0.4f);
    const Bytes secondHalf = SquareWave16(1500, 1, 0.25f, 30);
    // The first audio page follows the header pages.
    const std::size_t firstAudio = FirstAudioPage(mono);
    ASSERT_LT(firstAudio + 2, pages);
    const Bytes monoThird = EncodeOgg(1, 22050, 22050, {0.3f}, 330.0f, 0.4f, 66, 500);

    const char* const kNamed = "is named neither .wav nor .ogg, the two kinds of sound the engine reads; it stays silent";
    const char* const kHole = "is damaged: a page of it is missing or broken; it plays on without that page";
    const char* const kLonger = "is damaged: its last page says it is shorter than it is; it plays to its real end";
    // A stream meets its real end only as it plays: its duration stays the
    // one announced.
    const char* const kLongerStreamed = "is damaged: its last page says it is shorter than it is; it plays to its real "
                                        "end, but its duration stays the length that page says";
    const char* const kLaterHeaders =
        "is chained from Ogg Vorbis parts, and the headers of a part after the first are broken; it stays silent";
    struct Row {
        const char* file;
        Bytes bytes;
        int expected;
        const char* said;        // the line's reason and what happens instead; null: no line
        Bytes reference;         // what it plays, or begins with (see `prefix`)
        std::size_t prefix;      // bytes that must equal the reference; SIZE_MAX: all of it, and no more
        std::size_t least;       // the fewest bytes it may play
        std::int32_t rate;       // the rate it plays at
        const char* streamSaid = nullptr;  // the line when streamed, where it differs
        bool decoderLeaks = false;         // the decoder's own leak on opening it (see LibraryLeaksHere)
    };
    const std::size_t all = SIZE_MAX;
    const std::size_t end = SIZE_MAX - 1;  // `prefix`: it plays the reference's end, from a lost beginning on
    const Row rows[] = {
        {"mixed_channels.ogg", Joined(mono, stereo), -2,
         "is chained from Ogg Vorbis parts that differ in channel count or sample rate; it stays silent", {}, 0, 0, 0},
        {"mixed_rates.ogg", Joined(mono, monoFast), -2,
         "is chained from Ogg Vorbis parts that differ in channel count or sample rate; it stays silent", {}, 0, 0, 0},
        {"same_format.ogg", Joined(mono, monoAgain), 0, nullptr, Joined(plain, again), all, 0, 22050},
        // The first audio pages survive, the rest plays after the hole.
        {"missing_page.ogg", WithoutOggPage(mono, pages / 2), 0, kHole, plain, 2 * 22050, plain.size() * 3 / 5, 22050},
        {"flipped_byte.ogg", WithOggPageByteFlipped(mono, pages / 2), 0, kHole, plain, 2 * 22050,
         plain.size() * 3 / 5, 22050},
        // The first audio page lost: the decoder starts afresh after the
        // headers and would take the file for one that begins later.
        {"missing_first_audio_page.ogg", WithoutOggPage(mono, firstAudio), 0, kHole, plain, end, plain.size() * 4 / 5,
         22050},
        {"flipped_first_audio_page.ogg", WithOggPageByteFlipped(mono, firstAudio), 0, kHole, plain, end,
         plain.size() * 4 / 5, 22050},
        // What the decoder alone cannot tell from those: a stream that begins
        // later, whole; it plays with no line.
        {"begins_later.ogg", WithGranulesShifted(mono, 22050), 0, nullptr, plain, all, 0, 22050},
        // A middle part whose identification or setup header is broken: the
        // decoder opens no part of the file.
        {"broken_middle_identification.ogg", Joined(Joined(mono, WithOggPageByteFlipped(monoAgain, 0)), monoThird), -2,
         kLaterHeaders, {}, 0, 0, 0, nullptr, true},
        {"broken_middle_setup.ogg", Joined(Joined(mono, WithOggPageByteFlipped(monoAgain, 1)), monoThird), -2,
         kLaterHeaders, {}, 0, 0, 0, nullptr, true},
        // Only the last block may be cut by a last page that claims less.
        {"last_granule_0.ogg", WithLastGranule(mono, 0), 0, kLonger, plain, 0, plain.size() - 2 * 2048, 22050,
         kLongerStreamed},
        {"last_granule_small.ogg", WithLastGranule(mono, 441), 0, kLonger, plain, 0, plain.size() - 2 * 2048, 22050,
         kLongerStreamed},
        {"long_last_granule_0.ogg", WithLastGranule(longer, 0), 0, kLonger, longPlain, 0, longPlain.size() - 2 * 2048,
         8000, kLongerStreamed},
        {"second_format.wav", WaveWriter().Format(speech).Data(samples).Format(eightBit).Finish(), 0, nullptr, samples,
         all, 0, 48000},
        // The first format chunk holds whatever its size: here 8-bit mono at
        // 8 kHz, as other players read it.
        {"huge_format_then_one.wav", WaveWriter().Format(huge).Format(speech).Data(samples).Format(eightBit).Finish(),
         0, nullptr, samples, all, 0, 8000},
        {"padded_format_then_one.wav",
         WaveWriter().Format(padded).Data(stereoSamples).Format(eightBit).Finish(), 0, nullptr, stereoSamples, all, 0,
         44100},
        // The first data chunk plays, as other players play it.
        {"two_data_chunks.wav", WaveWriter().Format(speech).Data(firstHalf).Data(secondHalf).Finish(), 0, nullptr,
         firstHalf, all, 0, 48000},
        {"bell.oga", mono, -2, kNamed, {}, 0, 0, 0},
        {"bell.flac", Pattern(400), -2, kNamed, {}, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // Whole and streamed each from a file of its own, so that each says
        // its line (a file is named once).
        const std::string wholePath = folder / (std::string("whole_") + row.file);
        const std::string streamPath = folder / (std::string("stream_") + row.file);
        TestSupport::WriteBytes(wholePath, row.bytes);
        TestSupport::WriteBytes(streamPath, row.bytes);
        auto line = [&](const std::string& path, const char* said) {
            return said ? "Sound " + path + ": " + said + ".\n" : std::string();
        };

        const LibraryLeaksHere held(row.decoderLeaks);
        SoundBuffer whole;
        testing::internal::CaptureStderr();
        const int wholeResult = whole.DecodeAll(wholePath);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line(wholePath, row.said));
        EXPECT_EQ(wholeResult, row.expected);
        EXPECT_FALSE(whole.IsFileOpen());

        SoundBuffer stream;
        testing::internal::CaptureStderr();
        const int streamResult = stream.Open(streamPath);
        const Bytes streamed = streamResult == 0 ? StreamAll(stream) : Bytes{};
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line(streamPath, row.streamSaid ? row.streamSaid : row.said));
        EXPECT_EQ(streamResult, row.expected);
        if (row.expected != 0) {
            EXPECT_FALSE(stream.IsFileOpen());
            EXPECT_EQ(whole.GetPCMSize(), 0u);
            continue;
        }

        const Bytes played(whole.GetPCM(), whole.GetPCM() + whole.GetPCMSize());
        EXPECT_EQ(played.size(), whole.GetDataSize());
        EXPECT_DOUBLE_EQ(whole.GetDuration(), static_cast<double>(played.size()) / whole.GetAverageBytesPerSecond());
        EXPECT_EQ(whole.GetSampleRate(), row.rate);
        EXPECT_TRUE(streamed == played) << "whole " << played.size() << " bytes, streamed " << streamed.size();
        if (row.prefix == all) {
            EXPECT_TRUE(played == row.reference) << played.size() << " bytes, expected " << row.reference.size();
        } else if (row.prefix == end) {
            EXPECT_GE(played.size(), row.least);
            ASSERT_LE(played.size(), row.reference.size());
            EXPECT_EQ(0, std::memcmp(played.data(), row.reference.data() + row.reference.size() - played.size(),
                                     played.size()));
        } else {
            EXPECT_GE(played.size(), row.least);
            EXPECT_LE(played.size(), row.reference.size());
            const std::size_t same = row.prefix ? row.prefix : played.size();
            ASSERT_LE(same, played.size());
            EXPECT_EQ(0, std::memcmp(played.data(), row.reference.data(), same));
        }
    }
}

}  // namespace
