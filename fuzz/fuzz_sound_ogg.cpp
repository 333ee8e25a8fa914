// Ogg Vorbis files through Audio::SoundBuffer and libvorbisfile: open, decode
// whole, and stream in blocks with a rewind, as the sound engine would.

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
        std::string folder = std::string(base && *base ? base : "/tmp") + "/sound-ogg-fuzz-XXXXXX";
        if (!mkdtemp(folder.data())) std::abort();
        static std::string file, dir;
        dir = folder;
        file = folder + "/input.ogg";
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Audio::LoadOggVorbisFunctions();  // what a sound engine does when it is made
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    if (!WriteFile(path, data, size)) return 0;

    {
        Audio::SoundBuffer whole;
        whole.DecodeAll(path.c_str());
    }

    Audio::SoundBuffer stream;
    if (stream.Open(path.c_str()) != 0) return 0;
    // Half a second per block, as a streamed sound reads it.
    stream.SetBlockSize(static_cast<std::uint32_t>(stream.GetAverageBytesPerSecond() / 2) /
                        stream.GetBlockAlignment() * stream.GetBlockAlignment());
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 16; ++i) {
            std::uint32_t count = 0;
            stream.ReadBlock(count);
            if (count > stream.GetBlockSize()) std::abort();
            if (count == 0) break;
        }
        stream.RewindData();
    }
    return 0;
}
