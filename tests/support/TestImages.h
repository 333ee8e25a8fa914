#pragma once
// Image files made for the tests through the stb writer: PNG, BMP or JPG
// files on disk, and PNG bytes in memory.

#include <stb_image_write.h>

#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace TestSupport {

// RGBA pixels, rows top first, as the extension of `path` says (.png, .bmp
// or .jpg, any case).
inline bool WriteImage(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png") return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
    if (extension == ".bmp") return stbi_write_bmp(path.c_str(), width, height, 4, rgba.data()) != 0;
    if (extension == ".jpg") return stbi_write_jpg(path.c_str(), width, height, 4, rgba.data(), 100) != 0;
    return false;
}

// The PNG file of RGBA pixels, rows top first.
inline std::vector<std::uint8_t> EncodePng(int width, int height, const std::uint8_t* rgba) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba, width * 4);
    return out;
}

}  // namespace TestSupport
