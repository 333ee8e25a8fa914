#pragma once
// Helpers for the font tests: running fontgen and hand-made .fbf bytes
// (folders and whole files come from TestFiles.h).

#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace FontTest {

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
