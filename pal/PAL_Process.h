#pragma once
// The executable's own path. Every resource and save path of the program is
// the executable's directory followed by a relative path that begins with a
// backslash (see PAL_NativePath.h for how those reach the file system).

#include <string>

namespace PAL {

// The executable's file name: the path after its last separator (the whole
// path when it has none). The text stays valid for the life of the process.
const char* GetExecutableName();

// The directory holding the executable, without a trailing separator (the
// whole path when it has no separator), or the directory set for testing.
// The text stays valid until the testing override changes.
const char* GetExecutableDirectory();

// Makes GetExecutableDirectory return `directory` so that tests can supply a
// resource tree; null goes back to the real directory.
void SetExecutableDirectoryForTesting(const char* directory);

// Splits a module path at its last '/' or '\'. Without a separator both parts
// are the whole path.
void SplitModulePath(const std::string& path, std::string* directory, std::string* name);

// Gives each of the standard descriptors 0, 1 and 2 the process was started
// without (`2>&-`) /dev/null, so that no file opened later takes its number
// and receives what is meant for the stream. Called first thing in main,
// before anything can open a file. Where /dev/null cannot be opened the
// number is held by the read end of an emptied pipe (reads end at once,
// writes fail).
void HoldClosedStandardStreams();

}  // namespace PAL
