#pragma once
// A small reader for Windows icon files (.ico): the largest image of the file,
// stored either as PNG or as a 32-bit (BGRA) or 24-bit (BGR plus AND mask)
// bitmap. Input is treated as untrusted: every size and offset is checked
// against the data, images above 256 x 256 are refused before they are
// decoded, and a bad file gives false, never a partial image.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PAL {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

// Decodes the largest image in an icon file held in memory.
bool DecodeIcon(const std::uint8_t* data, std::size_t size, IconImage* image);

// Reads and decodes an icon file (engine path). False for anything but a
// regular file.
bool LoadIcon(const char* path, IconImage* image);

}  // namespace PAL
