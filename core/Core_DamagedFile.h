#pragma once
// Damaged content said aloud: a picture, a sound or another file that exists
// but cannot be used is replaced by its stand-in (the grey test pattern,
// silence), and whoever edits the content learns on stderr which file it was
// and why, once per file, however often the file is loaded again.

#include <cstdint>
#include <string_view>

namespace Core {

// Why the file at `path` (an engine path) could not be read whole: null when
// nothing is there (a missing file is no damaged one), "is not a regular
// file", "is larger than <maxBytes> bytes" or "cannot be read".
const char* DescribeUnreadableFile(std::string_view path, std::uint64_t maxBytes);

// Writes "<kind> <path>: <why>; <instead>." to stderr, the path in its native
// form (PAL::NativePath), the first time `path` is reported under `kind` in
// this process; later reports of it are silent, and so is a null `why`. Safe
// from any thread.
void ReportDamagedFile(std::string_view kind, std::string_view path, const char* why, std::string_view instead);

}  // namespace Core
