#include "PAL_FileSystem.h"

#include "PAL_NativePath.h"

#include <dirent.h>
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
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) found.emplace_back(entry->d_name);
    closedir(dir);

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

bool IsSystemFile(const char* path) {
    (void)path;
    return false;
}

}  // namespace PAL
