#pragma once
// Core::DiskFile: a Core::File over a file on disk, opened in binary mode.
// Paths are the engine's own (backslash-joined); they become native paths at
// the point of opening.
//
// Callers test HasFailed right after construction and skip the whole save or
// load when it is set. Reads are bounded by the file size measured at open:
// asking for more than remains zero-fills the destination and fails the file.

#include "Core_File.h"

#include <cstdint>
#include <fstream>
#include <string_view>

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
    // truncates for writing; any other mode opens nothing (and the file
    // reports failure). Opening clears the failed state of the last file.
    void Open(std::string_view path, int mode);
    // Closes the stream when open, empties the object table and sets the last
    // identifier to 0, so the next file numbers its objects from 1 again.
    void Close();
    bool IsOpen() const { return stream_.is_open(); }

    void Write(const void* data, std::uint32_t length) override;
    void Read(void* destination, std::uint32_t length) override;
    // True when the file is not open, the stream reports an error, or a read
    // or write failed.
    bool HasFailed() const override;
    // Bytes left to read (0 for a file open for writing).
    std::uint64_t GetRemaining() const override;

private:
    std::fstream stream_;
    int mode_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace Core
