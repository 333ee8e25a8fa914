// Wave files through Audio::SoundBuffer: open, decode whole, and stream in
// small blocks with a rewind and a seek, as the sound engine would.

#include "Audio_SoundBuffer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/sound-wave-fuzz-XXXXXX";
        if (!mkdtemp(folder.data())) std::abort();
        static std::string file, dir;
        dir = folder;
        file = folder + "/input.wav";
        std::atexit([] {
            unlink(file.c_str());
            rmdir(dir.c_str());
        });
        return file;
    }();
    return path;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    if (!WriteFile(path, data, size)) return 0;

    {
        Audio::SoundBuffer whole;
        if (whole.DecodeAll(path.c_str()) == 0 && whole.GetPCMSize() != whole.GetDataSize()) std::abort();
    }

    Audio::SoundBuffer stream;
    if (stream.Open(path.c_str()) != 0) return 0;
    if (stream.GetBlockAlignment() == 0 || stream.GetAverageBytesPerSecond() == 0) std::abort();
    stream.SetBlockSize(stream.GetBlockAlignment() * 7u);
    std::uint64_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 64; ++i) {
            std::uint32_t count = 0;
            stream.ReadBlock(count);
            if (count > stream.GetBlockSize()) std::abort();
            total += count;
            if (count == 0) break;
        }
        stream.RewindData();
    }
    stream.SeekData(stream.GetDataSize() / 2);
    std::uint32_t count = 0;
    stream.ReadBlock(count);
    return total > 2ull * stream.GetDataSize() ? (std::abort(), 0) : 0;
}
