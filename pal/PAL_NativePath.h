#pragma once
// The one place where the engine's backslash-joined paths (the executable's
// directory followed by "\Resources\Fonts\x.fbf" and the like) become native
// paths. Engine code keeps its paths as they are
// (names, cache keys and saved data depend on them) and every file entry point
// converts here, at the operating-system boundary.

#include <string>

namespace PAL {

// Backslashes become slashes and repeated slashes collapse. When that path
// does not exist, it is resolved component by component ignoring case, using
// a match only where it is unique. A last component that matches nothing (a
// file about to be created) is kept as given inside the folder resolved so
// far; when a folder on the way matches nothing, the converted path is
// returned so that opening it fails as usual. Folder listings are cached, and
// a cached listing is read again when a name is not found in it.
std::string NativePath(const char* path);
inline std::string NativePath(const std::string& path) { return NativePath(path.c_str()); }

// Forgets the cached directory listings used by the case-insensitive lookup.
void ClearNativePathCache();

}  // namespace PAL
