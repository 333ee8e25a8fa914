#include "PAL_NativePath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

namespace PAL {

namespace {

std::mutex g_cacheMutex;
std::map<std::string, std::vector<std::string>>* g_listings = nullptr;

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

const std::vector<std::string>& ListingOf(const std::string& directory) {
    if (!g_listings) g_listings = new std::map<std::string, std::vector<std::string>>;
    auto found = g_listings->find(directory);
    if (found != g_listings->end()) return found->second;
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.empty() ? "." : directory.c_str())) {
        while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return g_listings->emplace(directory, std::move(names)).first->second;
}

std::string Join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

}  // namespace

std::string NativePath(const char* path) {
    if (!path) return std::string();
    std::string converted;
    for (const char* p = path; *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        if (c == '/' && !converted.empty() && converted.back() == '/') continue;
        converted.push_back(c);
    }
    if (converted.empty() || Exists(converted)) return converted;

    // Resolve ignoring case, one component at a time.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    std::string resolved = converted.front() == '/' ? "/" : "";
    std::size_t start = resolved.size();
    while (start <= converted.size()) {
        std::size_t end = converted.find('/', start);
        if (end == std::string::npos) end = converted.size();
        const std::string component = converted.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;

        std::string candidate = Join(resolved, component);
        if (component != "." && component != ".." && !Exists(candidate)) {
            const std::string* match = nullptr;
            bool unique = true;
            for (const std::string& name : ListingOf(resolved)) {
                if (strcasecmp(name.c_str(), component.c_str()) != 0) continue;
                if (match) unique = false;
                match = &name;
            }
            if (!match || !unique) return converted;
            candidate = Join(resolved, *match);
        }
        resolved = candidate;
    }
    return resolved;
}

void ClearNativePathCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_listings) g_listings->clear();
}

}  // namespace PAL
