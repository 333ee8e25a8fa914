#pragma once
// Helpers for the font tests: a scratch folder, running fontgen, whole-file
// reads and writes, and hand-made .fbf bytes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace FontTest {

// A folder of its own under the test temp directory, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = testing::TempDir() + "fonttest-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'')
            quoted += "'\\''";
        else
            quoted += ch;
    }
    return quoted + "'";
}

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs fontgen with the arguments (each quoted for the shell).
inline ToolRun RunFontgen(const std::vector<std::string>& args) {
    std::string command = Quote(ENGINE_FONTGEN_PATH);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " 2>&1";
    ToolRun run;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
}

inline void PutLe32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// .fbf bytes: the stated name length n followed by `nameUnits` code units
// (letters), the header, and 96 records whose values derive from the index
// (g1 = i, g2 = 100 + i, g3 = 200 + i, g4 = 300 + i, g5 = 400 + i,
// g6 = i + 0.5, g7 = -i, g8 = 1000 + i).
inline std::vector<unsigned char> MakeFbf(std::uint32_t n, std::uint32_t nameUnits, const std::int32_t (&header)[8]) {
    std::vector<unsigned char> out;
    PutLe32(out, n);
    for (std::uint32_t k = 0; k < nameUnits; ++k) {
        out.push_back(static_cast<unsigned char>('a' + k % 26));
        out.push_back(0);
    }
    for (std::int32_t h : header) PutLe32(out, static_cast<std::uint32_t>(h));
    for (int i = 0; i < 96; ++i) {
        const int code = 32 + i;
        out.push_back(static_cast<unsigned char>(code));
        out.push_back(0);
        for (int g : {i, 100 + i, 200 + i, 300 + i, 400 + i}) PutLe32(out, static_cast<std::uint32_t>(g));
        const float g6 = static_cast<float>(i) + 0.5f;
        std::uint32_t bits;
        std::memcpy(&bits, &g6, 4);
        PutLe32(out, bits);
        PutLe32(out, static_cast<std::uint32_t>(-i));
        PutLe32(out, static_cast<std::uint32_t>(1000 + i));
    }
    return out;
}

}  // namespace FontTest
