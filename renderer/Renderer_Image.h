#pragma once
// Image decoding and scaling behind surfaces and textures: PNG, JPEG and BMP
// files (the bytes choose the decoder, not the name) decoded to
// non-premultiplied RGBA, and resampling with the alpha
// channel taken into account (transparent pixels do not darken their
// neighbours).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Renderer {

// A decoded image as the decoder gives it: R, G, B, A bytes, rows top first.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Files larger than this are not read as images.
inline constexpr std::size_t kMaxImageFileBytes = 96u << 20;

// Decodes the image file `name` (an engine path; it goes through the native
// path conversion). False, with `image` emptied, when the file is missing or
// not a regular file, is not a PNG, JPEG or BMP, is cut short or corrupt, or
// declares a side above kMaxSurfaceSize or more than 4096 x 4096 pixels
// (checked from the header before any pixel memory is allocated).
bool DecodeImageFile(std::string_view name, DecodedImage& image);

// Resamples `source` (width x height, rows top first) to `outWidth` x
// `outHeight` into `out`. Sizes must be positive.
void ScaleImage(const DecodedImage& source, int outWidth, int outHeight, DecodedImage& out);

// Converts rows top first to rows bottom first, giving every fully
// transparent pixel the average colour of its visible neighbours (from the
// source, so earlier replacements do not count). `out` holds width x height x
// 4 bytes.
void ToBottomFirstFilled(const DecodedImage& source, std::uint8_t* out);

}  // namespace Renderer
