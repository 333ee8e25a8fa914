// Writes the seed files of the sound fuzz harnesses with the test writers:
//
//   sound_make_seeds FUZZ_FOLDER
//
// fills FUZZ_FOLDER/corpus/sound_wave/ and FUZZ_FOLDER/corpus/sound_ogg/.

#include "SoundFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace SoundFixtures;
namespace fs = std::filesystem;

void Put(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        std::exit(1);
    }
}

WaveFormat Format(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint32_t mask = 0) {
    WaveFormat f;
    f.tag = tag;
    f.channels = channels;
    f.bits = bits;
    f.mask = mask;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FUZZ_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path wave = fs::path(argv[1]) / "corpus" / "sound_wave";
    const fs::path ogg = fs::path(argv[1]) / "corpus" / "sound_ogg";

    Put(wave, "mono8.wav", WaveWriter().Format(Format(1, 1, 8)).Data(Pattern(200)).Finish());
    Put(wave, "stereo16.wav", WaveWriter().Format(Format(1, 2, 16)).Data(SquareWave16(100, 2, 0.5f)).Finish());
    Put(wave, "ext51.wav", WaveWriter().Format(Format(0xFFFE, 6, 16, 0x3F)).Data(Pattern(240)).Finish());
    Put(wave, "list_odd_pad.wav",
        WaveWriter().Chunk("LIST", Pattern(9)).Data(Pattern(63)).Format(Format(1, 1, 8)).Finish());
    Put(wave, "claims_huge_data.wav",
        WaveWriter().Format(Format(1, 1, 16)).ChunkClaiming("data", 0xFFFFFFF0u, Pattern(64)).Finish());
    Put(wave, "claims_huge_data_then_list.wav",
        WaveWriter().Format(Format(1, 1, 16)).ChunkClaiming("data", 0xFFFFFFF0u, Pattern(64))
            .Chunk("LIST", Pattern(12)).Chunk("id3 ", Pattern(5)).Finish());

    Put(ogg, "mono.ogg", EncodeOgg(1, 8000, 4000, {0.5f}));
    Put(ogg, "stereo.ogg", EncodeOgg(2, 11025, 4000, {0.4f, 0.2f}));
    Put(ogg, "surround.ogg", EncodeOgg(6, 8000, 2000, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));

    // Files as other programs chain them, and as files get damaged.
    // Two header pages and six audio pages: the damage goes to the fourth
    // of them, with audio before and after it.
    const Bytes paged = EncodeOgg(1, 8000, 12000, {0.5f}, 220.0f, 0.4f, 11, 150);
    const std::size_t middle = 5;
    Put(ogg, "chained_same_format.ogg", Joined(EncodeOgg(1, 8000, 2000, {0.5f}, 220.0f, 0.4f, 21),
                                               EncodeOgg(1, 8000, 2000, {0.3f}, 330.0f, 0.4f, 22)));
    Put(ogg, "chained_mono_then_stereo.ogg", Joined(EncodeOgg(1, 8000, 2000, {0.5f}, 220.0f, 0.4f, 31),
                                                    EncodeOgg(2, 8000, 2000, {0.4f, 0.2f}, 330.0f, 0.4f, 32)));
    Put(ogg, "chained_8k_then_11k.ogg", Joined(EncodeOgg(1, 8000, 2000, {0.5f}, 220.0f, 0.4f, 41),
                                               EncodeOgg(1, 11025, 2000, {0.5f}, 330.0f, 0.4f, 42)));
    Put(ogg, "missing_page.ogg", WithoutOggPage(paged, middle));
    Put(ogg, "flipped_byte.ogg", WithOggPageByteFlipped(paged, middle));
    Put(ogg, "last_granule_small.ogg", WithLastGranule(paged, 400));
    // The first audio page lost or broken (the decoder alone does not see
    // it), a stream that begins later (which it is not), and a chain whose
    // middle part's setup header is broken.
    const std::size_t firstAudio = FirstAudioPage(paged);
    Put(ogg, "missing_first_audio_page.ogg", WithoutOggPage(paged, firstAudio));
    Put(ogg, "flipped_first_audio_page.ogg", WithOggPageByteFlipped(paged, firstAudio));
    Put(ogg, "begins_later.ogg", WithGranulesShifted(paged, 4000));
    Put(ogg, "chained_broken_middle_headers.ogg",
        Joined(Joined(EncodeOgg(1, 8000, 2000, {0.5f}, 220.0f, 0.4f, 51),
                      WithOggPageByteFlipped(EncodeOgg(1, 8000, 2000, {0.3f}, 330.0f, 0.4f, 52), 1)),
               EncodeOgg(1, 8000, 2000, {0.4f}, 440.0f, 0.4f, 53)));

    WaveFormat eightBit = Format(1, 1, 8);
    eightBit.rate = 8000;
    WaveFormat speech = Format(1, 1, 16);
    speech.rate = 48000;
    Put(wave, "second_format_after_data.wav",
        WaveWriter().Format(speech).Data(SquareWave16(120, 1, 0.4f)).Format(eightBit).Finish());
    // A first format chunk longer than the fields read (padded to 48 bytes),
    // and two data chunks of which the first plays.
    WaveFormat padded = Format(1, 2, 16);
    padded.rate = 44100;
    padded.chunkSize = 48;
    Put(wave, "padded_format_then_another.wav",
        WaveWriter().Format(padded).Data(SquareWave16(60, 2, 0.3f)).Format(eightBit).Finish());
    Put(wave, "two_data_chunks.wav",
        WaveWriter().Format(speech).Data(SquareWave16(80, 1, 0.4f)).Data(SquareWave16(50, 1, 0.2f, 30)).Finish());
    return 0;
}
