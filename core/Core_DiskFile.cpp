#include "Core_DiskFile.h"

#include "PAL_NativePath.h"

#include <cstring>
#include <string>

namespace Core {

DiskFile::DiskFile() = default;

DiskFile::DiskFile(std::string_view path, int mode) { Open(path, mode); }

DiskFile::~DiskFile() { Close(); }

void DiskFile::Open(std::string_view path, int mode) {
    Close();
    failed_ = false;
    mode_ = -1;
    size_ = 0;
    position_ = 0;
    const std::string native = PAL::NativePath(std::string(path));
    if (mode == kRead) {
        stream_.open(native, std::ios::in | std::ios::binary);
        if (!stream_.is_open()) return;
        stream_.seekg(0, std::ios::end);
        const std::streamoff end = stream_.tellg();
        stream_.seekg(0, std::ios::beg);
        if (end < 0 || stream_.fail()) {
            SetFailed();
            return;
        }
        size_ = static_cast<std::uint64_t>(end);
    } else if (mode == kWrite) {
        stream_.open(native, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!stream_.is_open()) return;
    } else {
        return;
    }
    mode_ = mode;
}

void DiskFile::Close() {
    if (stream_.is_open()) {
        stream_.close();
        if (stream_.fail()) SetFailed();
    }
    mode_ = -1;
    size_ = 0;
    position_ = 0;
    ClearObjectTable();
}

bool DiskFile::HasFailed() const { return failed_ || !stream_.is_open() || stream_.fail(); }

void DiskFile::Write(const void* data, std::uint32_t length) {
    if (length == 0) return;
    if (!data || mode_ != kWrite || HasFailed()) {
        SetFailed();
        return;
    }
    stream_.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (stream_.fail()) SetFailed();
}

void DiskFile::Read(void* destination, std::uint32_t length) {
    if (length == 0) return;
    if (!destination) {
        SetFailed();
        return;
    }
    if (mode_ != kRead || HasFailed() || length > GetRemaining()) {
        std::memset(destination, 0, length);
        SetFailed();
        return;
    }
    auto* bytes = static_cast<char*>(destination);
    stream_.read(bytes, static_cast<std::streamsize>(length));
    const auto got = static_cast<std::uint32_t>(stream_.gcount());
    position_ += got;
    if (got < length) {
        // The file shrank under us.
        std::memset(bytes + got, 0, length - got);
        SetFailed();
    }
}

std::uint64_t DiskFile::GetRemaining() const {
    if (mode_ != kRead || position_ >= size_) return 0;
    return size_ - position_;
}

}  // namespace Core
