#pragma once
// Core::DiskFile: a Core::File over a file on disk, opened in binary mode.
// Paths are the engine's own (backslash-joined); they become native paths at
// the point of opening.
//
// Callers test HasFailed right after construction and skip the whole save or
// load when it is set. Reads are bounded by the file size measured at open:
// asking for more than remains zero-fills the destination and fails the file.
//
// Only regular files open: a folder, FIFO, socket or device fails at once
// (and opening never blocks on one).
//
// Saves are atomic. A file opened for writing writes to a temporary file in
// the same folder; Close (or the destructor) flushes it, syncs it to disk and
// only then renames it over the target. Any write, flush, sync or rename
// error fails the file, removes the temporary file and leaves the previous
// file as it was. HasFailed after Close tells whether the save landed.

#include "Core_File.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

class DiskFile : public File {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;

    DiskFile();
    // Opens at once (see Open).
    DiskFile(std::string_view path, int mode);
    ~DiskFile() override;

    // Closes an open file first. Mode 0 opens for reading, mode 1 creates or
    // replaces for writing; any other mode opens nothing (and the file
    // reports failure). Opening clears the failed state of the last file.
    void Open(std::string_view path, int mode);
    // Closes the file when open (committing a save, see above), empties the
    // object table and sets the last identifier to 0, so the next file
    // numbers its objects from 1 again. A file that was good stays not
    // failed; a save that could not be completed fails.
    void Close();
    bool IsOpen() const { return descriptor_ >= 0; }

    void Write(const void* data, std::uint32_t length) override;
    void Read(void* destination, std::uint32_t length) override;
    // True when the file could not be opened, or a read, write or the closing
    // save failed. Stays readable after Close.
    bool HasFailed() const override;
    // Bytes left to read (0 for a file open for writing).
    std::uint64_t GetRemaining() const override;

private:
    bool Flush();
    void Discard();

    int descriptor_ = -1;
    int mode_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::string target_;     // the file a save replaces
    std::string temporary_;  // where the save is written until it is complete
    std::vector<unsigned char> buffer_;
    std::size_t bufferStart_ = 0;  // reading: next unread byte in the buffer
};

}  // namespace Core
