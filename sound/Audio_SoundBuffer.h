#pragma once
// Audio::SoundBuffer: one opened sound. It reads a wave file (parsed here) or
// an Ogg Vorbis file (decoded by libvorbisfile through the decoder table
// below), describes its samples, chooses the OpenAL sample format, holds the
// decoded samples while they are handed to OpenAL and owns the OpenAL buffers
// that finally hold them. The sound engine decides how a buffer is used:
// decoded whole, decoded whole and cut into an intro and a loop, or kept open
// and streamed block by block.
//
// Every operation answers a result code:
//    0  success
//   -1  the file cannot be opened, or its name is shorter than three characters
//   -2  unsupported or malformed: unknown ending, bad wave chunks, a sample
//       format the engine cannot play, a short read, an Ogg file the decoder
//       rejects
//  -13  no file is open
//  -16  the Ogg decoder table is empty (no sound engine exists)
//
// A file that is there but cannot be opened or decoded is named on stderr
// with the reason, once per file; so is a damaged Ogg file that plays in
// part (a page missing or broken, the first audio page of a part included,
// which the decoder itself passes over silently; a last page that
// understates the length: a whole decode then gives the real length and
// duration, a stream plays to its real end while its duration stays the
// announced one).
//
// An Ogg file chained from parts (streams one after another) plays only
// when every part has the first part's channel count and sample rate; one
// whose later part has broken headers is refused whole (the decoder opens
// no part of it). Damage inside an Ogg file is skipped alike whether the
// sound is decoded whole or streamed: both give the same samples, those the
// decoder finds.
//
// Wave files are untrusted input: a format chunk must describe a consistent
// 8- or 16-bit PCM layout, and the data size is bounded by the bytes the file
// really holds, so no header can cause a division by zero or a huge
// allocation. The first format chunk of a file holds, whatever its size (the
// fields the engine reads are taken from it, the rest skipped); later ones
// are skipped like any other chunk. The first data chunk plays; later ones
// are skipped too.

#include "Core_String.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Audio {

class SoundEngine;
class SoundSource;

// The decoder's entry points and the four stream callbacks over a C stream.
// Filled once when the first sound engine is constructed, cleared when the
// last one goes; while it is empty Ogg files cannot be opened.
struct OggVorbisFunctions {
    int (*clear)(OggVorbis_File*) = nullptr;
    long (*read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
    int (*pcmSeek)(OggVorbis_File*, ogg_int64_t) = nullptr;
    int (*rawSeek)(OggVorbis_File*, ogg_int64_t) = nullptr;
    ogg_int64_t (*pcmTotal)(OggVorbis_File*, int) = nullptr;
    double (*timeTotal)(OggVorbis_File*, int) = nullptr;
    vorbis_info* (*info)(OggVorbis_File*, int) = nullptr;
    long (*streams)(OggVorbis_File*) = nullptr;
    // The open in its two steps: the first part's headers, then the parts.
    int (*testCallbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
    int (*testOpen)(OggVorbis_File*) = nullptr;
    ov_callbacks callbacks{};
    bool loaded = false;
};

// The process-wide table. Load counts its users (each sound engine loads it
// once); Clear drops one user and empties the table with the last.
const OggVorbisFunctions& GetOggVorbisFunctions();
void LoadOggVorbisFunctions();
void ClearOggVorbisFunctions();

class SoundBuffer {
public:
    enum FileType : std::int32_t { kWave = 0, kOggVorbis = 1 };
    enum Result : int {
        kOk = 0,
        kCannotOpen = -1,
        kUnsupported = -2,
        kNoFile = -13,
        kNoDecoder = -16,
    };
    // Plausibility bound on the sample rate of a file: no real sound is
    // faster, and a crafted header must not size blocks of gigabytes.
    static constexpr std::int32_t kMaxSampleRate = 768000;
    // The most decoded bytes a whole decode holds when the file announced
    // less (32 MiB, about three minutes of 44.1 kHz 16-bit stereo): an Ogg
    // file's last page can understate its length, and silence packs
    // thousands of samples into a byte.
    static constexpr std::uint32_t kDefaultDecodeLimit = 32u * 1024u * 1024u;

    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Opens the file and fills the format; on success the file stays open,
    // positioned at the first sample.
    int Open(const Core::String& name);
    // Opens, decodes every sample into the PCM area, closes the file.
    int DecodeAll(const Core::String& name);
    // The same for the file Open left open: the caller can look at its size
    // first. -13 when no file is open.
    //
    // An Ogg file is decoded to its real end, which can lie past the length
    // it announced (a last page that understates it); the data size and the
    // duration then describe what was decoded. The samples are held once:
    // the area has the announced length and grows only when a frame read
    // aside shows that more follow. At most `limit` bytes are
    // held, or the announced length when that is more: a sound that runs
    // past them is refused (-2). When `tooLong` is given, it tells the
    // caller that this was the reason, and the caller, who can stream the
    // sound instead, says what it does (no line here).
    int DecodeOpened(std::uint32_t limit = kDefaultDecodeLimit, bool* tooLong = nullptr);
    // Reads the next block (block size bytes at most) to the start of the PCM
    // area; `count` receives the bytes read, 0 at the end of the data.
    int ReadBlock(std::uint32_t& count);
    int RewindData();
    // Wave: `offset` bytes into the data; Ogg: sample `offset`.
    int SeekData(std::uint32_t offset);
    int SelectFormat();
    void CloseFile();
    void ClearFormat();

    // Type by the last three letters of the name, ignoring case: "WAV" wave,
    // "OGG" Ogg Vorbis; -1 for a name shorter than three characters, -2 for
    // any other ending (Open then names a file that is there on stderr).
    int DetectType(const Core::String& name);

    // Reads 16-bit little-endian signed samples from the decoder until
    // `length` bytes are filled or the decoder has no more; six-channel frames
    // are reordered into OpenAL's 5.1 order. A hole in the stream (a page
    // missing or broken) is skipped, and the file is named on stderr as
    // damaged; any other decoder error ends the samples there. Returns the
    // bytes filled.
    std::uint32_t ReadOggSamples(std::uint8_t* area, std::uint32_t length, int channels);

    const Core::String& GetFileName() const { return fileName_; }
    double GetDuration() const { return duration_; }

    std::int32_t GetFileType() const { return fileType_; }
    std::int32_t GetFormatKind() const { return formatKind_; }
    std::int16_t GetFormatTag() const { return formatTag_; }
    std::uint16_t GetChannels() const { return channels_; }
    std::int32_t GetSampleRate() const { return sampleRate_; }
    std::int32_t GetAverageBytesPerSecond() const { return averageBytesPerSecond_; }
    std::uint16_t GetBlockAlignment() const { return blockAlignment_; }
    std::int16_t GetBitsPerSample() const { return bitsPerSample_; }
    std::int16_t GetValidBitsPerSample() const { return validBitsPerSample_; }
    std::uint32_t GetChannelMask() const { return channelMask_; }
    std::uint32_t GetDataSize() const { return dataSize_; }
    std::uint32_t GetDataOffset() const { return dataOffset_; }
    std::int32_t GetALFormat() const { return alFormat_; }
    bool IsFileOpen() const { return wave_ != nullptr || oggInfo_ != nullptr; }

    // The decoded samples (the whole sound after DecodeAll, one block while
    // streaming); empty once handed to OpenAL.
    const std::uint8_t* GetPCM() const { return pcm_.empty() ? nullptr : pcm_.data(); }
    std::size_t GetPCMSize() const { return pcm_.size(); }

    const std::vector<std::uint32_t>& GetBufferIds() const { return bufferIds_; }
    std::uint32_t GetBufferCount() const { return static_cast<std::uint32_t>(bufferIds_.size()); }
    std::uint32_t GetBlockSize() const { return blockSize_; }
    float GetSplitRatio() const { return splitRatio_; }
    // Bytes per streaming block; the sound engine sets it when it opens a
    // stream (a multiple of the block alignment).
    void SetBlockSize(std::uint32_t bytes) { blockSize_ = bytes; }

private:
    friend class SoundEngine;
    friend class SoundSource;

    // Says once per file on stderr that `name` cannot be played and why, or
    // what plays `instead` of the whole sound.
    static void ReportDamagedSound(const Core::String& name, const char* why,
                                   const char* instead = "it stays silent");
    // The part of Open that sees whether an Ogg file's parts agree.
    bool OggPartsAgree();
    // Whether the first audio page of a part of the Ogg file just opened is
    // missing or broken, which the decoder passes over without a word.
    bool FirstAudioPagesLost();
    // Names the Ogg file as one with a page missing or broken.
    void ReportHole() const;
    // Puts the decoder at `sample`.
    void SeekOgg(std::uint32_t sample);
    // Names an Ogg file whose decoder handed out more than it announced,
    // saying what that means for a whole decode or a stream.
    void ReportLongerThanAnnounced(bool streamed) const;
    int OpenOgg(const Core::String& name);
    int OpenWave(const Core::String& name);
    int ReadFormatChunk(std::uint32_t size);
    void ClearDecoder();

    std::int32_t fileType_ = kWave;
    std::int32_t formatKind_ = 1;
    std::int16_t formatTag_ = 0;
    std::uint16_t channels_ = 0;
    std::int32_t sampleRate_ = 0;
    std::int32_t averageBytesPerSecond_ = 0;
    std::uint16_t blockAlignment_ = 0;
    std::int16_t bitsPerSample_ = 0;
    std::int16_t extraSize_ = 0;
    std::int16_t validBitsPerSample_ = 0;
    std::uint32_t channelMask_ = 0;
    std::uint8_t subFormat_[16] = {};
    std::vector<std::uint8_t> pcm_;
    std::uint32_t dataSize_ = 0;
    double duration_ = 0.0;
    std::FILE* wave_ = nullptr;
    std::uint32_t dataOffset_ = 0;
    OggVorbis_File ogg_{};
    vorbis_info* oggInfo_ = nullptr;
    // Bytes of samples the decoder has handed out since the position it was
    // last put at (as if it had read from sample 0 there): past the announced
    // data size, the file's last page understated its length.
    std::uint64_t oggPosition_ = 0;
    Core::String fileName_;
    std::int32_t alFormat_ = 0;
    std::vector<std::uint32_t> bufferIds_;
    std::uint32_t blockSize_ = 0;
    float splitRatio_ = 0.0f;
    // A stream's blocks are read from one file position and refilled by one
    // voice's queue: the voice it is attached to, if any.
    SoundSource* streamVoice_ = nullptr;
    // Why the file being opened was refused (static text), for the report.
    const char* refusal_ = nullptr;
};

// Opens `path` (an engine path, converted through PAL::NativePath) for
// binary reading, but only when it names a regular file: a folder, a FIFO or
// a device gives null without blocking.
std::FILE* OpenSoundFile(const Core::String& path);

}  // namespace Audio
