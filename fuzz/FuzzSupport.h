#pragma once
// Small helpers shared by the fuzz harnesses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace FuzzSupport {

// A private scratch folder for harnesses that must hand a reader a real file
// (made once per process, removed at exit when empty).
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] { rmdir(removeAtExit.c_str()); });
        return pattern;
    }();
    return folder;
}

// Writes `size` bytes to `path` (replacing it). False when that fails.
inline bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// A seed that chooses its reader by its first byte: `selector`, then the
// record's bytes.
inline std::vector<std::uint8_t> SelectorRecord(std::uint8_t selector, const unsigned char* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1 + size);
    bytes.push_back(selector);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

// Writes each {name, bytes} seed into `folder` and ends the process: 0 when
// all were written, 1 (with a message) at the first that was not.
[[noreturn]] inline void WriteSeedsAndExit(const std::string& folder,
                                           const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& seeds) {
    for (const auto& [name, bytes] : seeds) {
        if (!WriteWholeFile(folder + "/" + name, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
            std::exit(1);
        }
    }
    std::exit(0);
}

// Takes bytes off the front of the input, as a harness's choices.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return size_ == 0; }
    std::size_t Remaining() const { return size_; }
    const std::uint8_t* Data() const { return data_; }
    std::uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace FuzzSupport
