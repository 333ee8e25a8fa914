/*
 * Explains why an existing file could not be read, and reports each kind-and-path pair to stderr
 * once per process, using a mutex-guarded set of keys.
 */
#include "Core_DamagedFile.h"

#include "PAL_NativePath.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace Core {

const char* DescribeUnreadableFile(std::string_view path, std::uint64_t maxBytes) {
    if (path.empty()) return nullptr;
    struct stat info {};
    if (stat(PAL::NativePath(std::string(path)).c_str(), &info) != 0) return nullptr;
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        // thread_local keeps the returned text valid on this thread until its next too-large
        // result.
        static thread_local std::string tooLarge;
        tooLarge = "is larger than " + std::to_string(maxBytes) + " bytes";
        return tooLarge.c_str();
    }
    // A regular file within the limit gets this answer without any further check.
    return "cannot be read";
}

void ReportDamagedFile(std::string_view kind, std::string_view path, const char* why, std::string_view instead) {
    if (!why) return;
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::string key(kind);
    // The newline separator keeps kind "ab" with path "c" apart from kind "a" with path "bc".
    key += '\n';
    key += path;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(std::move(key)).second) return;
    const std::string shown = PAL::NativePath(std::string(path));
    // The print stays inside the lock, so two first reports cannot interleave their lines; %.*s
    // prints the views, which need not end in a null.
    std::fprintf(stderr, "%.*s %s: %s; %.*s.\n", static_cast<int>(kind.size()), kind.data(), shown.c_str(), why,
                 static_cast<int>(instead.size()), instead.data());
}

}  // namespace Core
