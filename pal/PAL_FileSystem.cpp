/*
 * Implements the engine's directory calls on POSIX: each one that touches the disk first turns the
 * engine path into a native one with NativePath, then uses opendir and readdir, stat or mkdir. No
 * state is kept between calls, and every failure comes back as false or as a list left unchanged.
 */
#include "PAL_FileSystem.h"

#include "PAL_NativePath.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace PAL {

void ListDirectory(const char* directory, std::vector<std::string>& names) {
    if (!directory) return;
    const std::string path = NativePath(directory);
    if (path.empty() || path.size() >= PATH_MAX) return;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    // Entries are gathered apart so that only the new names are sorted, never the ones the caller
    // already had in the list.
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) found.emplace_back(entry->d_name);
    closedir(dir);

    // For "b", "A" and "a", strcasecmp puts both spellings of a before "b", and strcmp then puts
    // "A" (0x41) before "a" (0x61), giving "A", "a", "b".
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    names.insert(names.end(), found.begin(), found.end());
}

bool IsDirectory(const char* path) {
    if (!path) return false;
    struct stat info;
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectory(const char* path) {
    if (!path) return false;
    const std::string native = NativePath(path);
    if (native.empty() || native.size() >= PATH_MAX) return false;
    struct stat info;
    if (stat(native.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    // Each folder from the top down; one that exists already (made by someone
    // else meanwhile, say) is fine as long as it is a folder.
    for (std::size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
        // For "a/b/c" the prefixes are "a", "a/b", then the whole path once find returns npos;
        // starting the search at 1 keeps an absolute path from trying the empty prefix before its
        // leading slash.
        const std::string part = native.substr(0, end);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so only this stat shows whether a directory
    // really stands at the path.
    return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSystemFile(const char* path) {
    (void)path;
    return false;
}

}  // namespace PAL
