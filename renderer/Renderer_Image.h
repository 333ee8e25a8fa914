#pragma once
// Image decoding and scaling behind surfaces and textures: PNG, JPEG and BMP
// files (the bytes choose the decoder, not the name) decoded to
// non-premultiplied RGBA, and resampling with the alpha
// channel taken into account (transparent pixels do not darken their
// neighbours).

#include "Core_ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Renderer {

// A decoded image as the decoder gives it: R, G, B, A bytes, rows top first.
struct DecodedImage {
    int width = 0;
    int height = 0;
    Core::ByteBuffer rgba;
};

// Files larger than this are not read as images.
inline constexpr std::size_t kMaxImageFileBytes = 96u << 20;

// Decodes the image file `name` (an engine path; it goes through the native
// path conversion). False, with `image` emptied, when the file is missing or
// not a regular file, is not a PNG, JPEG or BMP, is cut short or corrupt, or
// declares a side above kMaxSurfaceSize or more than 4096 x 4096 pixels
// (checked from the header before any pixel memory is allocated). A file
// that exists but does not decode is named on stderr with the reason, once
// per file (ReportDamagedPicture).
bool DecodeImageFile(std::string_view name, DecodedImage& image);

// Says once per file on stderr that the picture `name` cannot be used and
// why (nothing when `why` is null), and that the test pattern stands in.
void ReportDamagedPicture(std::string_view name, const char* why);

// Resamples `source` (width x height, rows top first) to `outWidth` x
// `outHeight` into `out`. Sizes must be positive.
void ScaleImage(const DecodedImage& source, int outWidth, int outHeight, DecodedImage& out);

// Converts rows top first to rows bottom first, giving every fully
// transparent pixel the average colour of its visible neighbours (from the
// source, so earlier replacements do not count). `out` holds width x height x
// 4 bytes.
void ToBottomFirstFilled(const DecodedImage& source, std::uint8_t* out);

// Halves `source` where a side is even-sized into a 2 x 2 (or 2 x 1, 1 x 2)
// average, a side of 1 staying 1: the output is max(1, width / 2) x max(1,
// height / 2) and each side of the source must be twice the output's or 1.
// Colours are weighted by alpha, as ScaleImage weights them; a block whose
// pixels are all clear takes their plain average.
void HalveImage(const DecodedImage& source, DecodedImage& out);

// One level of a texture as uploaded: width x height pixels, rows bottom
// first, blue, green, red, alpha bytes.
struct PictureLevel {
    int width = 0;
    int height = 0;
    Core::ByteBuffer bgra;
};

// An image file made ready for upload: the file's own size and the levels.
struct PreparedPicture {
    int width = 0;
    int height = 0;
    std::vector<PictureLevel> levels;
};

// The levels of `source` fitted to `fittedWidth` x `fittedHeight` (level 0:
// ScaleImage of the whole image, transparent pixels filled from their
// neighbours). With mipmaps the chain goes on down to 1 x 1, level l being
// max(1, floor(fitted / 2^l)) on each side, each made from the level above
// (HalveImage where the sides halve exactly, ScaleImage otherwise) before its
// transparent pixels are filled. Consumes `source`.
void MakePictureLevels(DecodedImage&& source, int fittedWidth, int fittedHeight, bool mipmaps,
                       std::vector<PictureLevel>& levels);

// Decodes the image file `name` and makes its levels, fitted to powers of two
// unless `npot`, each side limited to `maxSize`. False, `picture` emptied,
// when the file does not decode (see DecodeImageFile). Touches no state but
// its arguments: pictures are prepared on worker threads.
bool PreparePicture(std::string_view name, bool npot, int maxSize, bool mipmaps, PreparedPicture& picture);

}  // namespace Renderer
