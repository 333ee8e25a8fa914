#pragma once
// Directory listing and file attributes. Paths are engine paths (backslashes
// allowed); each function converts through PAL::NativePath.

#include <string>
#include <vector>

namespace PAL {

// Appends the name of every entry of the directory, "." and ".." included,
// sorted ignoring case (byte order breaks ties) so that the order does not
// depend on the file system. A directory that cannot be opened, or a path
// longer than the system accepts, leaves the list unchanged.
void ListDirectory(const char* directory, std::vector<std::string>& names);

// True for an existing directory; false for anything else, missing paths
// included.
bool IsDirectory(const char* path);

// Makes the directory, and any missing folder above it, with the usual
// permissions (0777 less the umask). True when the path is a directory
// afterwards (also when it already was one); false when something else is in
// the way, the path is empty or the system refuses.
bool CreateDirectory(const char* path);

// Linux has no system attribute: always false (and false for missing paths).
bool IsSystemFile(const char* path);

}  // namespace PAL
