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

// The cached listing of a folder; `refresh` reads it again (a name looked for
// may have been created since it was cached).
const std::vector<std::string>& ListingOf(const std::string& directory, bool refresh) {
    if (!g_listings) g_listings = new std::map<std::string, std::vector<std::string>>;
    auto found = g_listings->find(directory);
    if (found != g_listings->end() && !refresh) return found->second;
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.empty() ? "." : directory.c_str())) {
        while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    if (found != g_listings->end()) {
        found->second = std::move(names);
        return found->second;
    }
    return g_listings->emplace(directory, std::move(names)).first->second;
}

// The unique entry of `directory` equal to `component` ignoring case: 1 and
// the name when there is one, 0 when there is none, -1 when several match.
int MatchIn(const std::string& directory, const std::string& component, bool refresh, std::string& match) {
    const std::string* found = nullptr;
    for (const std::string& name : ListingOf(directory, refresh)) {
        if (strcasecmp(name.c_str(), component.c_str()) != 0) continue;
        if (found) return -1;
        found = &name;
    }
    if (!found) return 0;
    match = *found;
    return 1;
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
            std::string match;
            int result = MatchIn(resolved, component, false, match);
            // A miss in a cached listing may be a file made since: look again.
            if (result == 0) result = MatchIn(resolved, component, true, match);
            if (result < 0) return converted;
            if (result == 0) {
                // A name that does not exist yet (a new save) keeps its case
                // inside the folder found so far; a missing folder on the way
                // leaves the path as given, so opening it fails as usual.
                return start > converted.size() ? candidate : converted;
            }
            candidate = Join(resolved, match);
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
