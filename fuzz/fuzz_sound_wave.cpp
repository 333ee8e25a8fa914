// Wave files through Audio::SoundBuffer: open, decode whole, and stream in
// small blocks with a rewind and a seek, as the sound engine would.

#include "Audio_SoundBuffer.h"
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The reader opens files by name: each input goes to one scratch file,
// removed at exit.
const std::string& ScratchPath() {
    static const std::string path = [] {
        static std::string file;
        file = FuzzSupport::ScratchFolder() + "/input.wav";
        std::atexit([] { unlink(file.c_str()); });
        return file;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;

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
