/*
 * Reads whole regular files through a 64 KB buffer and writes files by way of a temporary one:
 * Open in write mode creates the temporary next to the target, Write collects bytes in the buffer
 * and flushes it when full, and Close flushes, syncs, renames the temporary over the target and
 * syncs the folder. Once the file is marked failed in write mode, Close removes the temporary and
 * leaves the target as it was. Reads past the recorded size, or of a file that shrank, zero the
 * missing bytes and mark the file failed.
 */
#include "Core_DiskFile.h"

#include "PAL_NativePath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Core {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes all of it, retrying interrupted and partial writes.
bool WriteAll(int descriptor, const unsigned char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (written == 0) return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a new, empty file next to `target` that no one else has opened,
// with the permissions a new file gets (or the target's own, when it exists).
int CreateTemporary(const std::string& target, const struct stat* existing, std::string& name) {
    static std::atomic<unsigned> counter{0};
    // The process id, a shared counter and the clock make names differ between processes and
    // threads; O_EXCL refuses an existing name, which is retried up to 100 times, while any other
    // error ends the search.
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::string suffix = ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)) +
                                   "_" + std::to_string(now.tv_nsec % 100000);
        // A name near the length limit gets a short hidden one in the same
        // folder (the rename is what must stay within one folder).
        const std::size_t slash = target.rfind('/');
        const std::size_t baseLength = slash == std::string::npos ? target.size() : target.size() - slash - 1;
        // A base of 180 characters with a 25-character suffix exceeds 200, so the name becomes the
        // folder plus "/.save" and the suffix.
        name = baseLength + suffix.size() <= 200 ? target + suffix : FolderOf(target) + "/.save" + suffix;
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0) {
            // Copying the permission bits keeps the replaced file's mode; a new file gets 0666
            // less the umask.
            if (existing) ::fchmod(descriptor, existing->st_mode & 07777);
            return descriptor;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

}  // namespace

// Nothing is open, so the object starts failed.
DiskFile::DiskFile() { failed_ = true; }

DiskFile::DiskFile(std::string_view path, int mode) { Open(path, mode); }

DiskFile::~DiskFile() { Close(); }

void DiskFile::Open(std::string_view path, int mode) {
    Close();
    // The file stays failed unless every step below succeeds; mode_ is set only then.
    failed_ = true;
    const std::string native = PAL::NativePath(std::string(path));
    if (native.empty()) return;

    if (mode == kRead) {
        // Non-blocking, so that a FIFO or a device cannot hold the open; only
        // regular files are read.
        const int descriptor = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) return;
        struct stat info;
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
            ::close(descriptor);
            return;
        }
        descriptor_ = descriptor;
        // The size taken here bounds every read through GetRemaining.
        size_ = static_cast<std::uint64_t>(info.st_size);
    } else if (mode == kWrite) {
        // Never replace something that is not a regular file (a folder, a
        // device, a FIFO a save name happens to point at).
        struct stat info;
        const bool exists = ::stat(native.c_str(), &info) == 0;
        if (exists && !S_ISREG(info.st_mode)) return;
        const int descriptor = CreateTemporary(native, exists ? &info : nullptr, temporary_);
        if (descriptor < 0) return;
        descriptor_ = descriptor;
        target_ = native;
    } else {
        return;
    }
    mode_ = mode;
    failed_ = false;
}

bool DiskFile::Flush() {
    if (mode_ != kWrite || buffer_.empty()) return true;
    const bool ok = WriteAll(descriptor_, buffer_.data(), buffer_.size());
    // The buffer is emptied even when the write fails; the caller marks the failure.
    buffer_.clear();
    return ok;
}

void DiskFile::Discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
}

void DiskFile::Close() {
    if (descriptor_ >= 0) {
        if (mode_ == kWrite) {
            // When already failed, Flush and fsync are skipped and the temporary is discarded,
            // leaving the target untouched.
            bool ok = !failed_ && Flush() && ::fsync(descriptor_) == 0;
            if (::close(descriptor_) != 0) ok = false;
            // The rename swaps the new file in whole, so a reader sees either the old contents or
            // the new.
            if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) ok = false;
            if (ok) {
                // The rename itself reaches the disk with the folder.
                const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (folder >= 0) {
                    ::fsync(folder);
                    ::close(folder);
                }
                temporary_.clear();
                target_.clear();
            } else {
                Discard();
                SetFailed();
            }
        } else {
            ::close(descriptor_);
        }
    }
    // Every field is reset, so the object can be opened again.
    descriptor_ = -1;
    mode_ = -1;
    size_ = 0;
    position_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferStart_ = 0;
    ClearObjectTable();
}

bool DiskFile::HasFailed() const { return failed_; }

void DiskFile::Write(const void* data, std::uint32_t length) {
    if (length == 0) return;
    if (!data || mode_ != kWrite || failed_) {
        SetFailed();
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 60 KB buffered, a 10 KB write flushes the 60 KB and buffers the 10 KB; a 100 KB write
    // flushes and then goes straight to the descriptor.
    if (buffer_.size() + length > kBufferSize) {
        if (!Flush()) {
            SetFailed();
            return;
        }
        if (length >= kBufferSize) {
            if (!WriteAll(descriptor_, bytes, length)) SetFailed();
            return;
        }
    }
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

void DiskFile::Read(void* destination, std::uint32_t length) {
    if (length == 0) return;
    if (!destination) {
        SetFailed();
        return;
    }
    auto* bytes = static_cast<unsigned char*>(destination);
    // A read past the remaining bytes reads nothing: the destination is zeroed and the position
    // stays where it was.
    if (mode_ != kRead || failed_ || length > GetRemaining()) {
        std::memset(bytes, 0, length);
        SetFailed();
        return;
    }
    std::uint32_t copied = 0;
    while (copied < length) {
        // The buffer is refilled only once its bytes are all handed out; a short read shrinks it
        // to what arrived.
        if (bufferStart_ >= buffer_.size()) {
            buffer_.resize(kBufferSize);
            ssize_t got;
            do {
                got = ::read(descriptor_, buffer_.data(), buffer_.size());
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                // The file shrank under us, or the disk failed.
                buffer_.clear();
                bufferStart_ = 0;
                std::memset(bytes + copied, 0, length - copied);
                position_ += copied;
                SetFailed();
                return;
            }
            buffer_.resize(static_cast<std::size_t>(got));
            bufferStart_ = 0;
        }
        const std::size_t take = std::min<std::size_t>(buffer_.size() - bufferStart_, length - copied);
        std::memcpy(bytes + copied, buffer_.data() + bufferStart_, take);
        bufferStart_ += take;
        copied += static_cast<std::uint32_t>(take);
    }
    position_ += copied;
}

std::uint64_t DiskFile::GetRemaining() const {
    // Write mode has no remaining bytes.
    if (mode_ != kRead || position_ >= size_) return 0;
    return size_ - position_;
}

}  // namespace Core
