#pragma once
// Checked file writes for the command-line tools: a write counts only when
// every byte reached the file and the file closed cleanly, so a full disk, a
// read-only folder or a special file (/dev/full) is reported with the file's
// name and the system's reason instead of passing for success.
//
// Header-only; the PNG helper needs stb_image_write.h's declarations and its
// implementation linked in.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Tools {

// Writes `size` bytes to `path` (created or truncated). False with
// "cannot write PATH: REASON" in `error` on any failure.
inline bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    auto fail = [&](int code) {
        error = "cannot write " + path + ": " + std::strerror(code ? code : EIO);
        return false;
    };
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(errno);
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    int code = written ? 0 : errno;
    if (std::fflush(file) != 0 && code == 0) code = errno ? errno : EIO;
    const bool flushed = written && code == 0;
    if (std::fclose(file) != 0 && flushed) return fail(errno);
    if (!flushed) return fail(code);
    return true;
}

inline bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}

#ifdef INCLUDE_STB_IMAGE_WRITE_H
// Encodes the picture as PNG in memory, then writes it as above.
inline bool WritePngFile(const std::string& path, int width, int height, int channels, const void* pixels,
                         int stride, std::string& error) {
    std::vector<std::uint8_t> encoded;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &encoded, width, height, channels, pixels, stride) || encoded.empty()) {
        error = "cannot encode " + path + " as PNG";
        return false;
    }
    return WriteWholeFile(path, encoded, error);
}
#endif

}  // namespace Tools
