/*
 * Finds the executable's path once by reading /proc/self/exe and splits it into a directory and a
 * name, which a function-local static keeps. A test override, guarded by a mutex, replaces only
 * the directory. HoldClosedStandardStreams reopens any of descriptors 0-2 that are closed, on
 * /dev/null or on a pipe's read end.
 */
#include "PAL_Process.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <mutex>
#include <vector>

namespace PAL {

namespace {

struct ModulePath {
    std::string directory;
    std::string name;
};

std::string ReadExecutablePath() {
    // The link's length is not known in advance: grow until it fits.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            std::perror("readlink(/proc/self/exe)");
            return std::string();
        }
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

const ModulePath& Module() {
    // Built once, on the first call. When readlink fails, both the directory and the name are
    // empty.
    static const ModulePath module = [] {
        ModulePath result;
        SplitModulePath(ReadExecutablePath(), &result.directory, &result.name);
        return result;
    }();
    return module;
}

std::mutex g_overrideMutex;
bool g_hasOverride = false;
std::string g_override;

}  // namespace

void SplitModulePath(const std::string& path, std::string* directory, std::string* name) {
    const std::size_t slash = path.find_last_of("/\\");
    // A path with no separator gives the whole path as both parts ("game" gives "game" and
    // "game"); an empty path gives two empty strings.
    if (slash == std::string::npos) {
        *directory = path;
        *name = path;
        return;
    }
    *directory = path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// The test override does not change the name.
const char* GetExecutableName() { return Module().name.c_str(); }

const char* GetExecutableDirectory() {
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        if (g_hasOverride) return g_override.c_str();
    }
    return Module().directory.c_str();
}

void SetExecutableDirectoryForTesting(const char* directory) {
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    // A null directory removes the override.
    g_hasOverride = directory != nullptr;
    g_override = directory ? directory : "";
}

void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // A descriptor counts as closed only when F_GETFD fails with EBADF. Working through 0, 1,
        // 2 in order keeps the lowest-free assumption below true.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower numbers are open, so this one is the lowest free.
        int held = open("/dev/null", O_RDWR);
        if (held < 0) {
            int ends[2] = {-1, -1};
            if (pipe(ends) != 0) continue;  // nothing else can be opened either
            close(ends[1]);
            held = ends[0];
        }
        // When the descriptor that was opened is not the closed one, it is moved onto that number
        // with dup2.
        if (held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

}  // namespace PAL
