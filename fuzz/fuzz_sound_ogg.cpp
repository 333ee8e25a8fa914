// Ogg Vorbis files through Audio::SoundBuffer and libvorbisfile: open, decode
// whole, and stream in blocks with a rewind, as the sound engine would. The
// blocks streamed must be the samples the whole decode gave, damage or not.

#include "Audio_SoundBuffer.h"
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The reader opens files by name: each input goes to one scratch file,
// removed at exit.
const std::string& ScratchPath() {
    static const std::string path = [] {
        static std::string file;
        file = FuzzSupport::ScratchFolder() + "/input.ogg";
        std::atexit([] { unlink(file.c_str()); });
        return file;
    }();
    return path;
}

}  // namespace

// libvorbisfile 1.3.7 loses the list of a chained part's serial numbers (8
// bytes a part) when that part's headers are cut short and the open fails;
// the buffer's refusal of the file is right, the leak is the library's. The
// sanitizer build's sound tests, which have no such suppression (they hold
// the leak check off only while opening the files that meet this), keep
// checking that the buffer clears every decoder it opened.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Audio::LoadOggVorbisFunctions();  // what a sound engine does when it is made
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ScratchPath();
    if (!FuzzSupport::WriteWholeFile(path, data, size)) return 0;

    std::vector<std::uint8_t> decoded;
    bool wholeDecoded = false;
    {
        Audio::SoundBuffer whole;
        if (whole.DecodeAll(path.c_str()) == 0) {
            wholeDecoded = true;
            if (whole.GetPCMSize() != whole.GetDataSize()) std::abort();
            if (whole.GetPCM()) decoded.assign(whole.GetPCM(), whole.GetPCM() + whole.GetPCMSize());
        }
    }

    Audio::SoundBuffer stream;
    if (stream.Open(path.c_str()) != 0) return 0;
    // Half a second per block, as a streamed sound reads it.
    stream.SetBlockSize(static_cast<std::uint32_t>(stream.GetAverageBytesPerSecond() / 2) /
                        stream.GetBlockAlignment() * stream.GetBlockAlignment());
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t at = 0;
        bool ended = false;
        for (int i = 0; i < 16; ++i) {
            std::uint32_t count = 0;
            stream.ReadBlock(count);
            if (count > stream.GetBlockSize()) std::abort();
            if (count == 0) {
                ended = true;
                break;
            }
            if (pass == 0 && wholeDecoded &&
                (at + count > decoded.size() || std::memcmp(stream.GetPCM(), decoded.data() + at, count) != 0))
                std::abort();
            at += count;
        }
        if (pass == 0 && wholeDecoded && ended && at != decoded.size()) std::abort();
        stream.RewindData();
    }
    return 0;
}
