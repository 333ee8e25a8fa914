#include "Audio_SoundBuffer.h"

#include "Core_ByteOrder.h"
#include "Core_DamagedFile.h"
#include "PAL_NativePath.h"

#include <AL/al.h>
#include <ogg/ogg.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace Audio {

namespace {

// The size of the open file `file`; false when the system cannot say.
bool FileSize(std::FILE* file, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool IsEmptyFile(std::FILE* file) {
    std::uint64_t size = 0;
    return FileSize(file, size) && size == 0;
}

OggVorbisFunctions g_ogg;
int g_oggUsers = 0;
std::mutex g_oggMutex;

std::size_t OggRead(void* data, std::size_t size, std::size_t count, void* source) {
    return std::fread(data, size, count, static_cast<std::FILE*>(source));
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<std::FILE*>(source), static_cast<off_t>(offset), whence);
}

int OggClose(void* source) { return std::fclose(static_cast<std::FILE*>(source)); }

long OggTell(void* source) { return static_cast<long>(ftello(static_cast<std::FILE*>(source))); }

using Core::ReadLittleEndian16;
using Core::ReadLittleEndian32;

bool SameIgnoringCase(const std::uint8_t* bytes, const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char a = bytes[i], b = static_cast<unsigned char>(text[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// KSDATAFORMAT_SUBTYPE_PCM: the only sub-format of an extensible file that
// holds integer PCM samples.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The bytes of a format chunk the engine reads: the plain layout's 16, the
// extra-size word, and the extensible layout's valid bits, channel mask and
// sub-format. A longer chunk's further bytes (writers pad or extend it) are
// skipped.
constexpr std::uint32_t kFormatFieldsRead = 40;
constexpr std::uint32_t kPlainFormatSize = 16;
constexpr std::uint32_t kExtensibleFormatSize = 40;
constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// The format is usable only when its numbers agree with each other; this is
// what keeps divisions and block roundings away from zero.
bool ConsistentLayout(std::uint16_t channels, std::int32_t rate, std::uint32_t average, std::uint16_t align,
                      std::uint16_t bits) {
    if (channels < 1 || rate < 1 || rate > SoundBuffer::kMaxSampleRate) return false;
    if (bits != 8 && bits != 16) return false;
    if (align < 1 || align != channels * (bits / 8)) return false;
    return static_cast<std::uint64_t>(average) == static_cast<std::uint64_t>(rate) * align;
}

// How far before the file's end a data chunk with a wrong size is searched for
// the chunks written after its samples (tags, cue points, cover pictures).
constexpr std::uint64_t kTrailerWindow = 1024 * 1024;

bool IsChunkIdByte(std::uint8_t c) { return std::isalnum(c) || c == ' '; }

// Whether the bytes from `at` to the end are a run of one or more chunks
// with plausible identifiers that ends exactly there (a missing pad byte after
// the last one is allowed).
bool ChunksEndTheFile(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    const std::size_t end = bytes.size();
    if (at >= end) return false;
    while (at < end) {
        if (end - at < 8) return false;
        if (!std::isalpha(bytes[at]) || !IsChunkIdByte(bytes[at + 1]) || !IsChunkIdByte(bytes[at + 2]) ||
            !IsChunkIdByte(bytes[at + 3]))
            return false;
        const std::uint64_t size = ReadLittleEndian32(bytes.data() + at + 4);
        const std::uint64_t next = at + 8 + size + (size & 1u);
        if (next > end) return (size & 1u) && next - 1 == end;
        at = static_cast<std::size_t>(next);
    }
    return true;
}

// Where the samples of a data chunk that claims more than the file holds
// really end: at the first chunk of a run that ends the file (chunks written
// after the samples, which must not play as noise), else at the file's end.
std::uint64_t EndOfUnsizedData(std::FILE* file, std::uint64_t start, std::uint64_t fileSize) {
    if (fileSize <= start) return start;
    const std::uint64_t from = fileSize - start > kTrailerWindow ? fileSize - kTrailerWindow : start;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(fileSize - from));
    if (fseeko(file, static_cast<off_t>(from), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), file) != tail.size())
        return fileSize;
    // Chunks start at even distances from the data.
    for (std::size_t at = (from - start) & 1u; at < tail.size(); at += 2) {
        if (ChunksEndTheFile(tail, at)) return from + at;
    }
    return fileSize;
}

// Hands the Ogg pages of `fd` between byte `from` and byte `to` to
// visit(page), each whole page whose checksum is right, and any bytes that
// are no such page to visit(nullptr). Reads with pread, so the position of
// the stream the decoder reads through stays where it is. Stops when visit
// returns false or at `to`.
template <class Visit>
void WalkOggPages(int fd, std::uint64_t from, std::uint64_t to, Visit&& visit) {
    constexpr std::size_t kRead = 64 * 1024;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::uint64_t readAt = from;
    for (;;) {
        ogg_page page;
        const long seek = ogg_sync_pageseek(&sync, &page);
        if (seek > 0) {
            if (!visit(&page)) break;
            continue;
        }
        if (seek < 0) {
            if (!visit(static_cast<const ogg_page*>(nullptr))) break;
            continue;
        }
        if (readAt >= to) break;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kRead, to - readAt));
        char* into = ogg_sync_buffer(&sync, static_cast<long>(want));
        if (!into) break;
        const ssize_t got = ::pread(fd, into, want, static_cast<off_t>(readAt));
        if (got <= 0) break;
        ogg_sync_wrote(&sync, static_cast<long>(got));
        readAt += static_cast<std::uint64_t>(got);
    }
    ogg_sync_clear(&sync);
}

// How far past a part's headers its first audio page is looked for: it
// normally starts right there, and a page is at most 65,307 bytes.
constexpr std::uint64_t kFirstPageWindow = 256 * 1024;

// Whether the first audio page of one part of an Ogg file (its pages from
// `start` on, the audio from `audio` on, up to `end`; `serial` its stream) is
// missing or broken. The decoder cannot tell that: it starts each part's
// audio afresh, and a part whose first page is gone looks to it like one that
// begins later. The page numbers tell it: the first audio page follows the
// last header page, and a part that begins later is numbered on from its
// headers all the same.
bool FirstAudioPageLost(int fd, std::uint64_t start, std::uint64_t audio, std::uint64_t end, long serial) {
    if (audio <= start || end <= audio) return false;
    long lastHeaderPage = -1;
    WalkOggPages(fd, start, audio, [&](const ogg_page* page) {
        if (page && ogg_page_serialno(page) == serial) lastHeaderPage = ogg_page_pageno(page);
        return true;
    });
    if (lastHeaderPage < 0) return false;
    bool found = false, lost = false, skipped = false;
    WalkOggPages(fd, audio, std::min(end, audio + kFirstPageWindow), [&](const ogg_page* page) {
        if (!page) {
            skipped = true;
            return true;
        }
        if (ogg_page_serialno(page) != serial) return true;
        found = true;
        lost = ogg_page_pageno(page) != lastHeaderPage + 1;
        return false;
    });
    return found ? lost : skipped;
}

// Whether pages of a stream that is not one of `serials` (the streams the
// first part began with) lie between `from` and `to`: a later part of a
// chained file.
bool LaterPartFollows(int fd, std::uint64_t from, std::uint64_t to, const long* serials, long count) {
    bool later = false;
    WalkOggPages(fd, from, to, [&](const ogg_page* page) {
        if (!page) return true;
        const long serial = ogg_page_serialno(page);
        later = std::find(serials, serials + count, serial) == serials + count;
        return !later;
    });
    return later;
}

}  // namespace

const OggVorbisFunctions& GetOggVorbisFunctions() { return g_ogg; }

void LoadOggVorbisFunctions() {
    std::lock_guard<std::mutex> lock(g_oggMutex);
    if (g_oggUsers++ > 0) return;
    g_ogg.clear = &ov_clear;
    g_ogg.read = &ov_read;
    g_ogg.pcmSeek = &ov_pcm_seek;
    g_ogg.rawSeek = &ov_raw_seek;
    g_ogg.pcmTotal = &ov_pcm_total;
    g_ogg.timeTotal = &ov_time_total;
    g_ogg.info = &ov_info;
    g_ogg.streams = &ov_streams;
    g_ogg.testCallbacks = &ov_test_callbacks;
    g_ogg.testOpen = &ov_test_open;
    g_ogg.callbacks = ov_callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    g_ogg.loaded = true;
}

void ClearOggVorbisFunctions() {
    std::lock_guard<std::mutex> lock(g_oggMutex);
    if (g_oggUsers == 0 || --g_oggUsers > 0) return;
    g_ogg = OggVorbisFunctions{};
}

std::FILE* OpenSoundFile(const Core::String& path) {
    const std::string native = PAL::NativePath(path.ToStdString());
    // Non-blocking, so that a FIFO does not wait for a writer; the check below
    // then turns away everything that is not a regular file.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

SoundBuffer::SoundBuffer() = default;

SoundBuffer::~SoundBuffer() {
    if (!bufferIds_.empty()) {
        alGetError();
        alDeleteBuffers(static_cast<ALsizei>(bufferIds_.size()), bufferIds_.data());
        alGetError();
        bufferIds_.clear();
    }
    fileName_.clear();
    ClearDecoder();
    ClearFormat();
}

void SoundBuffer::ClearDecoder() {
    if (!oggInfo_) return;
    // The decoder closes its stream through the close callback. A table
    // emptied since the file was opened still leaves this library linked.
    if (g_ogg.clear)
        g_ogg.clear(&ogg_);
    else
        ov_clear(&ogg_);
    ogg_ = OggVorbis_File{};
    oggInfo_ = nullptr;
}

int SoundBuffer::DetectType(const Core::String& name) {
    if (name.size() < 3) return kCannotOpen;
    const auto* tail = reinterpret_cast<const std::uint8_t*>(name.data() + name.size() - 3);
    if (SameIgnoringCase(tail, "WAV", 3)) {
        fileType_ = kWave;
        return kOk;
    }
    if (SameIgnoringCase(tail, "OGG", 3)) {
        fileType_ = kOggVorbis;
        return kOk;
    }
    return kUnsupported;
}

int SoundBuffer::Open(const Core::String& name) {
    ClearDecoder();
    ClearFormat();
    fileName_.clear();
    alFormat_ = 0;

    const int type = DetectType(name);
    if (type != kOk) {
        // Only a file that is there is named: a missing one is no damaged one.
        if (type == kUnsupported && Core::DescribeUnreadableFile(name.View(), UINT64_MAX))
            ReportDamagedSound(name, "is named neither .wav nor .ogg, the two kinds of sound the engine reads");
        return type;
    }
    refusal_ = nullptr;
    const int result = fileType_ == kOggVorbis ? OpenOgg(name) : OpenWave(name);
    if (result == kCannotOpen) ReportDamagedSound(name, Core::DescribeUnreadableFile(name.View(), UINT64_MAX));
    if (result == kUnsupported) ReportDamagedSound(name, refusal_ ? refusal_ : "cannot be decoded");
    return result;
}

void SoundBuffer::ReportDamagedSound(const Core::String& name, const char* why, const char* instead) {
    Core::ReportDamagedFile("Sound", name.View(), why, instead);
}

void SoundBuffer::SeekOgg(std::uint32_t sample) {
    oggPosition_ = static_cast<std::uint64_t>(sample) * blockAlignment_;
    if (g_ogg.pcmSeek(&ogg_, static_cast<ogg_int64_t>(sample)) == 0 || sample != 0 || !g_ogg.rawSeek) return;
    // The sample seek finds its way by the pages' sample positions: a last
    // page that understates the length can make it fail and leave the
    // decoder anywhere. The first sample is where the file's first byte is.
    g_ogg.rawSeek(&ogg_, 0);
}

void SoundBuffer::ReportLongerThanAnnounced(bool streamed) const {
    // A whole decode knows the real length and its duration says it; a
    // stream meets its real end only as it plays, and whoever timed it by
    // the duration (a jukebox fading it out) has gone by the shorter one.
    ReportDamagedSound(fileName_, "is damaged: its last page says it is shorter than it is",
                       streamed ? "it plays to its real end, but its duration stays the length that page says"
                                : "it plays to its real end");
}

bool SoundBuffer::OggPartsAgree() {
    // Samples are handed out in the format the first part describes: a part
    // of another channel count or rate would play garbled or at the wrong
    // speed. (A part whose headers cannot be read makes the decoder refuse
    // the whole file, see OpenOgg; one without a format is passed over.)
    const long parts = g_ogg.streams ? g_ogg.streams(&ogg_) : 1;
    for (long part = 1; part < parts; ++part) {
        const vorbis_info* info = g_ogg.info(&ogg_, static_cast<int>(part));
        if (!info || info->channels == 0) continue;
        if (info->channels != oggInfo_->channels || info->rate != oggInfo_->rate) return false;
    }
    return true;
}

int SoundBuffer::OpenOgg(const Core::String& name) {
    if (!g_ogg.loaded) return kNoDecoder;
    std::FILE* file = OpenSoundFile(name);
    if (!file) return kCannotOpen;
    // Opened in the decoder's two steps: the first part's headers, then the
    // whole file's parts. Either way, on failure the decoder leaves the
    // stream to the caller.
    if (g_ogg.testCallbacks(file, &ogg_, nullptr, 0, g_ogg.callbacks) != 0) {
        refusal_ = IsEmptyFile(file) ? "is empty" : "is not an Ogg Vorbis file the decoder takes";
        std::fclose(file);
        ogg_ = OggVorbis_File{};
        return kUnsupported;
    }
    // The first part's streams (its own and any multiplexed with it) and
    // where its audio begins, for telling a later part's failure.
    const std::uint64_t firstAudio = ogg_.dataoffsets ? static_cast<std::uint64_t>(ogg_.dataoffsets[0]) : 0;
    std::vector<long> firstSerials;
    if (ogg_.serialnos) {
        firstSerials.push_back(ogg_.serialnos[0]);
        firstSerials.insert(firstSerials.end(), ogg_.serialnos + 2, ogg_.serialnos + 2 + ogg_.serialnos[1]);
    }
    if (g_ogg.testOpen(&ogg_) != 0) {
        // The first part's headers were read: when another part follows,
        // it is its headers the decoder could not take, and the file is
        // refused whole (the decoder opens no part of it).
        std::uint64_t size = 0;
        FileSize(file, size);
        const bool later =
            LaterPartFollows(::fileno(file), firstAudio, size, firstSerials.data(), static_cast<long>(firstSerials.size()));
        refusal_ = later ? "is chained from Ogg Vorbis parts, and the headers of a part after the first are broken"
                         : "is not an Ogg Vorbis file the decoder takes";
        std::fclose(file);
        ogg_ = OggVorbis_File{};
        return kUnsupported;
    }
    vorbis_info* info = g_ogg.info(&ogg_, -1);
    if (!info) {
        refusal_ = "has no stream information";
        g_ogg.clear(&ogg_);
        ogg_ = OggVorbis_File{};
        return kUnsupported;
    }
    oggInfo_ = info;
    if (info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > kMaxSampleRate) {
        refusal_ = "has a channel count or sample rate the engine cannot play";
        ClearDecoder();
        ClearFormat();
        return kUnsupported;
    }
    if (!OggPartsAgree()) {
        refusal_ = "is chained from Ogg Vorbis parts that differ in channel count or sample rate";
        ClearDecoder();
        ClearFormat();
        return kUnsupported;
    }
    formatKind_ = 1;
    formatTag_ = 0;
    channels_ = static_cast<std::uint16_t>(info->channels);
    sampleRate_ = static_cast<std::int32_t>(info->rate);
    bitsPerSample_ = 16;
    blockAlignment_ = static_cast<std::uint16_t>(channels_ * 2);
    averageBytesPerSecond_ = blockAlignment_ * sampleRate_;
    duration_ = g_ogg.timeTotal(&ogg_, -1);
    if (duration_ < 0.0) duration_ = 0.0;
    const ogg_int64_t samples = g_ogg.pcmTotal(&ogg_, -1);
    const std::uint64_t bytes = samples > 0 ? static_cast<std::uint64_t>(samples) * blockAlignment_ : 0;
    // Larger than a 32-bit size can say: keep the largest whole frame count.
    const std::uint64_t maxBytes = 0xFFFFFFFFu - 0xFFFFFFFFu % blockAlignment_;
    dataSize_ = static_cast<std::uint32_t>(std::min(bytes, maxBytes));
    dataOffset_ = 0;
    SeekOgg(0);
    const int format = SelectFormat();
    if (format != kOk) {
        refusal_ = "has a channel layout the engine cannot play";
        ClearDecoder();
        ClearFormat();
        return format;
    }
    fileName_ = name;
    if (FirstAudioPagesLost()) ReportHole();
    return kOk;
}

bool SoundBuffer::FirstAudioPagesLost() {
    if (!ogg_.seekable || !ogg_.offsets || !ogg_.dataoffsets || !ogg_.serialnos || !ogg_.datasource) return false;
    auto* file = static_cast<std::FILE*>(ogg_.datasource);
    const int fd = ::fileno(file);
    std::uint64_t size = 0;
    if (!FileSize(file, size)) return false;
    for (int part = 0; part < ogg_.links; ++part) {
        const auto start = static_cast<std::uint64_t>(ogg_.offsets[part]);
        const auto audio = static_cast<std::uint64_t>(ogg_.dataoffsets[part]);
        const std::uint64_t end = part + 1 < ogg_.links ? static_cast<std::uint64_t>(ogg_.offsets[part + 1]) : size;
        if (FirstAudioPageLost(fd, start, audio, end, ogg_.serialnos[part])) return true;
    }
    return false;
}

void SoundBuffer::ReportHole() const {
    ReportDamagedSound(fileName_, "is damaged: a page of it is missing or broken", "it plays on without that page");
}

int SoundBuffer::ReadFormatChunk(std::uint32_t size) {
    std::uint8_t chunk[kFormatFieldsRead] = {};
    const std::uint32_t read = std::min(size, kFormatFieldsRead);
    if (std::fread(chunk, 1, read, wave_) != read) return kUnsupported;
    if (size < kPlainFormatSize) return kUnsupported;
    const std::uint16_t tag = ReadLittleEndian16(chunk);
    if (tag != kTagPcm && tag != kTagExtensible) return kOk;  // seen, nothing kept
    if (tag == kTagExtensible && size < kExtensibleFormatSize) return kUnsupported;

    const std::uint16_t channels = ReadLittleEndian16(chunk + 2);
    const std::uint32_t rate = ReadLittleEndian32(chunk + 4);
    const std::uint32_t average = ReadLittleEndian32(chunk + 8);
    const std::uint16_t align = ReadLittleEndian16(chunk + 12);
    const std::uint16_t bits = ReadLittleEndian16(chunk + 14);
    if (rate > static_cast<std::uint32_t>(kMaxSampleRate) ||
        !ConsistentLayout(channels, static_cast<std::int32_t>(rate), average, align, bits))
        return kUnsupported;
    if (tag == kTagExtensible && std::memcmp(chunk + 24, kPcmSubFormat, sizeof kPcmSubFormat) != 0)
        return kUnsupported;

    formatTag_ = static_cast<std::int16_t>(tag);
    channels_ = channels;
    sampleRate_ = static_cast<std::int32_t>(rate);
    averageBytesPerSecond_ = static_cast<std::int32_t>(average);
    blockAlignment_ = align;
    bitsPerSample_ = static_cast<std::int16_t>(bits);
    extraSize_ = size >= 18 ? static_cast<std::int16_t>(ReadLittleEndian16(chunk + 16)) : 0;
    if (tag == kTagPcm) {
        formatKind_ = 1;
        validBitsPerSample_ = 0;
        channelMask_ = 0;
        std::memset(subFormat_, 0, sizeof subFormat_);
    } else {
        formatKind_ = 2;
        validBitsPerSample_ = static_cast<std::int16_t>(ReadLittleEndian16(chunk + 18));
        channelMask_ = ReadLittleEndian32(chunk + 20);
        std::memcpy(subFormat_, chunk + 24, sizeof subFormat_);
    }
    return kOk;
}

int SoundBuffer::OpenWave(const Core::String& name) {
    wave_ = OpenSoundFile(name);
    if (!wave_) return kCannotOpen;

    auto refuse = [this](int code, const char* why) {
        if (code == kUnsupported && !refusal_) refusal_ = why;
        ClearFormat();
        return code;
    };

    std::uint8_t header[12];
    if (std::fread(header, 1, sizeof header, wave_) != sizeof header || !SameIgnoringCase(header, "RIFF", 4) ||
        !SameIgnoringCase(header + 8, "WAVE", 4))
        return refuse(kUnsupported, IsEmptyFile(wave_) ? "is empty" : "is not a RIFF WAVE file");

    std::uint64_t fileSize = 0;
    if (!FileSize(wave_, fileSize)) return refuse(kUnsupported, "cannot be read");

    bool sawFormat = false, sawData = false;
    std::uint32_t claimedData = 0;
    std::uint64_t dataOffset = 0;
    std::uint8_t chunk[8];
    while (std::fread(chunk, 1, sizeof chunk, wave_) == sizeof chunk) {
        const std::uint32_t size = ReadLittleEndian32(chunk + 4);
        const off_t body = ftello(wave_);
        if (body < 0) return refuse(kUnsupported, "cannot be read");
        // The first format chunk holds, whatever its size: one appended
        // later (a tool that added its own without removing the old) does not
        // describe the samples already written. The first data chunk plays,
        // as other players do; a later one (a file split in two, a tool
        // that appended its samples) is skipped like any other chunk.
        if (SameIgnoringCase(chunk, "fmt ", 4) && !sawFormat) {
            const int result = ReadFormatChunk(size);
            if (result != kOk) return refuse(result, "has a format chunk the engine cannot play");
            sawFormat = true;
        } else if (SameIgnoringCase(chunk, "data", 4) && !sawData) {
            claimedData = size;
            dataOffset = static_cast<std::uint64_t>(body);
            sawData = true;
        }
        // Past the chunk and its pad byte; seeking beyond the end simply ends
        // the loop at the next header read.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        if (fseeko(wave_, static_cast<off_t>(next), SEEK_SET) != 0) break;
    }
    // A format chunk of another tag counts as seen but describes nothing the
    // engine can play.
    if (!sawFormat || !sawData || blockAlignment_ == 0 || dataOffset > 0xFFFFFFFFu)
        return refuse(kUnsupported, !sawData ? "has no data chunk" : "has no PCM format chunk the engine can play");

    // The data size never exceeds what the file really holds, and it covers
    // whole sample frames only.
    std::uint64_t available = fileSize > dataOffset ? fileSize - dataOffset : 0;
    // A data chunk claiming more than the file holds has a size nobody
    // filled in: its samples stop where the chunks written after them begin.
    if (claimedData > available) available = EndOfUnsizedData(wave_, dataOffset, fileSize) - dataOffset;
    std::uint64_t size = std::min<std::uint64_t>(claimedData, available);
    size -= size % blockAlignment_;
    dataSize_ = static_cast<std::uint32_t>(size);
    dataOffset_ = static_cast<std::uint32_t>(dataOffset);
    duration_ = static_cast<double>(dataSize_) / averageBytesPerSecond_;

    if (fseeko(wave_, static_cast<off_t>(dataOffset_), SEEK_SET) != 0) return refuse(kUnsupported, "cannot be read");
    const int format = SelectFormat();
    if (format != kOk) return refuse(format, "has a channel layout the engine cannot play");
    fileName_ = name;
    return kOk;
}

int SoundBuffer::SelectFormat() {
    if (!IsFileOpen()) return kNoFile;
    const char* formatName = nullptr;
    const std::uint16_t c = channels_;
    if (fileType_ == kOggVorbis) {
        switch (c) {
            case 1: formatName = "AL_FORMAT_MONO16"; break;
            case 2: formatName = "AL_FORMAT_STEREO16"; break;
            case 4: formatName = "AL_FORMAT_QUAD16"; break;
            case 6: formatName = "AL_FORMAT_51CHN16"; break;
            default: break;
        }
    } else if (fileType_ == kWave && (bitsPerSample_ == 8 || bitsPerSample_ == 16)) {
        const bool eight = bitsPerSample_ == 8;
        const bool sixteen = bitsPerSample_ == 16;
        if (formatKind_ == 1) {
            if (c == 1) formatName = eight ? "AL_FORMAT_MONO8" : "AL_FORMAT_MONO16";
            else if (c == 2) formatName = eight ? "AL_FORMAT_STEREO8" : "AL_FORMAT_STEREO16";
            else if (c == 4 && sixteen) formatName = "AL_FORMAT_QUAD16";
        } else if (formatKind_ == 2) {
            const std::uint32_t m = channelMask_;
            if (c == 1 && m == 0x4) formatName = eight ? "AL_FORMAT_MONO8" : "AL_FORMAT_MONO16";
            else if (c == 2 && m == 0x3) formatName = eight ? "AL_FORMAT_STEREO8" : "AL_FORMAT_STEREO16";
            else if (c == 2 && m == 0x30 && sixteen) formatName = "AL_FORMAT_REAR16";
            else if (c == 4 && m == 0x33 && sixteen) formatName = "AL_FORMAT_QUAD16";
            else if (c == 6 && m == 0x3F && sixteen) formatName = "AL_FORMAT_51CHN16";
            else if (c == 7 && m == 0x13F && sixteen) formatName = "AL_FORMAT_61CHN16";
            else if (c == 8 && m == 0x63F && sixteen) formatName = "AL_FORMAT_71CHN16";
        }
    }
    if (!formatName) return kUnsupported;
    alFormat_ = alGetEnumValue(formatName);
    return kOk;
}

int SoundBuffer::ReadBlock(std::uint32_t& count) {
    count = 0;
    if (!IsFileOpen()) return kNoFile;
    if (pcm_.size() < blockSize_) pcm_.resize(blockSize_);
    if (fileType_ == kWave) {
        const off_t position = ftello(wave_);
        const std::uint64_t end = static_cast<std::uint64_t>(dataOffset_) + dataSize_;
        std::uint64_t want = blockSize_;
        if (position < 0 || static_cast<std::uint64_t>(position) >= end)
            want = 0;
        else if (static_cast<std::uint64_t>(position) + want > end)
            want = end - static_cast<std::uint64_t>(position);
        if (want == 0) return kOk;
        count = static_cast<std::uint32_t>(std::fread(pcm_.data(), 1, static_cast<std::size_t>(want), wave_));
        return kOk;
    }
    if (fileType_ == kOggVorbis) {
        count = ReadOggSamples(pcm_.data(), blockSize_, channels_);
        if (oggPosition_ > dataSize_) ReportLongerThanAnnounced(true);
        return kOk;
    }
    return kUnsupported;
}

std::uint32_t SoundBuffer::ReadOggSamples(std::uint8_t* area, std::uint32_t length, int channels) {
    if (!oggInfo_ || !g_ogg.read || !area) return 0;
    std::uint32_t filled = 0;
    while (filled < length) {
        int section = 0;
        const std::uint32_t room = std::min<std::uint32_t>(length - filled, 0x7FFFFFFF);
        const long got =
            g_ogg.read(&ogg_, reinterpret_cast<char*>(area + filled), static_cast<int>(room), 0, 2, 1, &section);
        if (got == OV_HOLE) {
            // The decoder has stepped over the hole (each one is reported
            // once, as it passes it): the samples after it follow.
            ReportHole();
            continue;
        }
        if (got < 0) {
            ReportDamagedSound(fileName_, "is damaged: the decoder stopped at a broken part", "it plays up to there");
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::uint32_t>(got);
    }
    oggPosition_ += filled;
    if (channels == 6) {
        // Decoder order: front left, centre, front right, rear left, rear
        // right, LFE. OpenAL's: front left, front right, centre, LFE, rear
        // left, rear right.
        constexpr std::uint32_t kFrame = 12;
        for (std::uint32_t at = 0; at + kFrame <= filled; at += kFrame) {
            std::int16_t s[6];
            std::memcpy(s, area + at, kFrame);
            const std::int16_t ordered[6] = {s[0], s[2], s[1], s[5], s[3], s[4]};
            std::memcpy(area + at, ordered, kFrame);
        }
    }
    return filled;
}

int SoundBuffer::RewindData() { return SeekData(0); }

int SoundBuffer::SeekData(std::uint32_t offset) {
    if (!IsFileOpen()) return kNoFile;
    if (fileType_ == kWave) {
        std::clearerr(wave_);
        fseeko(wave_, static_cast<off_t>(static_cast<std::uint64_t>(dataOffset_) + offset), SEEK_SET);
        return kOk;
    }
    if (!g_ogg.loaded) return kNoDecoder;
    SeekOgg(offset);
    return kOk;
}

int SoundBuffer::DecodeAll(const Core::String& name) {
    const int opened = Open(name);
    if (opened != kOk) return opened;
    return DecodeOpened();
}

int SoundBuffer::DecodeOpened(std::uint32_t limit, bool* tooLong) {
    if (tooLong) *tooLong = false;
    if (!IsFileOpen()) return kNoFile;
    if (fileType_ == kOggVorbis) {
        const std::uint32_t chunkSize = static_cast<std::uint32_t>(averageBytesPerSecond_);
        // The samples go straight into one area of the announced length: they
        // are held once, not once in pieces and again joined. The decoder
        // hands out more when the last page understates the length (a
        // damaged or crafted file); the area then grows, up to the limit.
        const std::uint64_t announced = dataSize_;
        std::uint64_t most = std::max<std::uint64_t>(announced, limit);
        most -= most % blockAlignment_;
        pcm_.assign(static_cast<std::size_t>(announced), 0);
        std::uint64_t total = 0;
        bool more = false;
        for (;;) {
            if (total == pcm_.size()) {
                // Full: one frame (six channels at most) read aside says
                // whether the sound goes on, before the area is grown and
                // copied for samples that may not come (an intact file ends
                // exactly here).
                std::uint8_t frame[12];
                const std::uint32_t extra = ReadOggSamples(frame, blockAlignment_, channels_);
                if (extra == 0) break;
                if (total >= most) {
                    more = true;
                    break;
                }
                // Whole frames only: the decoder hands out no part of one.
                // Reserved first, so that the area takes exactly that size.
                std::uint64_t grown = std::max<std::uint64_t>(total + chunkSize, total + total / 2);
                grown -= grown % blockAlignment_;
                grown = std::min(grown, most);
                pcm_.reserve(static_cast<std::size_t>(grown));
                pcm_.resize(static_cast<std::size_t>(grown));
                std::memcpy(pcm_.data() + total, frame, extra);
                total += extra;
                continue;
            }
            const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunkSize, pcm_.size() - total));
            const std::uint32_t got = ReadOggSamples(pcm_.data() + total, want, channels_);
            total += got;
            if (got < want) break;  // the end of the stream, or damage that ends it
        }
        ClearDecoder();
        if (more) {
            if (tooLong)
                *tooLong = true;
            else
                ReportDamagedSound(fileName_,
                                   "holds more samples than its last page says, more than a whole decode may hold");
            ClearFormat();
            return kUnsupported;
        }
        if (total < pcm_.size()) {
            pcm_.resize(static_cast<std::size_t>(total));
            pcm_.shrink_to_fit();
        }
        if (total > announced) ReportLongerThanAnnounced(false);
        dataSize_ = static_cast<std::uint32_t>(pcm_.size());
        if (dataSize_ != announced) duration_ = static_cast<double>(dataSize_) / averageBytesPerSecond_;
        return kOk;
    }
    pcm_.resize(dataSize_);
    if (dataSize_ > 0 && std::fread(pcm_.data(), 1, dataSize_, wave_) != dataSize_) {
        ReportDamagedSound(fileName_, "is cut short: its samples could not be read");
        ClearFormat();
        return kUnsupported;
    }
    CloseFile();
    return kOk;
}

void SoundBuffer::CloseFile() {
    if (wave_) {
        std::fclose(wave_);
        wave_ = nullptr;
    }
    ClearDecoder();
}

void SoundBuffer::ClearFormat() {
    std::vector<std::uint8_t>().swap(pcm_);
    if (wave_) {
        std::fclose(wave_);
        wave_ = nullptr;
    }
    dataSize_ = 0;
    duration_ = 0.0;
    dataOffset_ = 0;
    formatKind_ = 1;
    formatTag_ = 0;
    channels_ = 0;
    sampleRate_ = 0;
    averageBytesPerSecond_ = 0;
    blockAlignment_ = 0;
    bitsPerSample_ = 0;
    extraSize_ = 0;
    validBitsPerSample_ = 0;
    channelMask_ = 0;
    std::memset(subFormat_, 0, sizeof subFormat_);
}

}  // namespace Audio
