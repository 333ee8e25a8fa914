#pragma once
// Files for the tests to work on: a temporary folder of their own, whole-file
// reads and writes, and a stand-in executable directory, so that resource
// paths resolve under a tree the test made.

#include "PAL_Process.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

// A fresh folder under the system temp folder, its name starting with
// `name`, removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& name = "scratch") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("cogsley_" + name + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) root_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Str() const { return root_.string(); }
    // `name` inside the folder (the folder with a trailing slash for "").
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    std::string operator/(const std::string& name) const { return Path(name); }

private:
    std::filesystem::path root_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the first `length` bytes (a truncated copy when short of the size).
inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, bytes, bytes.size());
}

// Makes `directory` the executable directory while it lives.
class ExecutableDirectory {
public:
    explicit ExecutableDirectory(const std::string& directory) {
        PAL::SetExecutableDirectoryForTesting(directory.c_str());
    }
    ~ExecutableDirectory() { PAL::SetExecutableDirectoryForTesting(nullptr); }
    ExecutableDirectory(const ExecutableDirectory&) = delete;
    ExecutableDirectory& operator=(const ExecutableDirectory&) = delete;
};

}  // namespace TestSupport
