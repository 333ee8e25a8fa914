#pragma once
// Image decoding for textures, surfaces and window icons: PNG (libpng's
// simplified reader, and its full reader for 16-bit interlaced files, as
// libpng reads the header chunk), JPEG (libjpeg-turbo: baseline, extended and
// progressive, Huffman or arithmetic coded, grey, YCbCr or RGB, up to 64
// scans) and uncompressed BMP (a small bounded reader of its own). The bytes
// choose the decoder, never a file name; any other format is refused, and so
// are the kinds of JPEG and BMP these do not read (CMYK, lossless,
// hierarchical and 12-bit JPEGs, JPEG-LS, JPEGs of more than 64 scans,
// run-length coded and CMYK BMPs, BMPs that hold a JPEG or PNG, OS/2 BMPs of
// Huffman 1D or RLE24 compression).
//
// Every input is treated as hostile: the declared size is checked against the
// caller's limits and against what the data can possibly hold before any
// pixel memory is allocated, and truncated or corrupt data fails the whole
// decode (no partial image is handed out).

#include "Core_ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace PAL {

enum class ImageFormat { Unknown, Png, Jpeg, Bmp };

// The format the leading bytes announce.
ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size);

struct ImageLimits {
    int maxSide = 16384;                      // widest and tallest accepted
    std::uint64_t maxPixels = 4096u * 4096u;  // width x height
};

// The largest image a texture or surface takes: 4096 x 4096 pixels (64 MiB
// of RGBA), any side up to 16384.
inline constexpr ImageLimits kTextureImageLimits{16384, 4096u * 4096u};
// Window icons are at most 256 x 256.
inline constexpr ImageLimits kIconImageLimits{256, 256u * 256u};

// A decoded image: R, G, B, A bytes (not premultiplied), rows top first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    Core::ByteBuffer rgba;
};

// Decodes a PNG, JPEG or BMP held in memory. False, leaving `image` empty, for
// any other data, a size outside `limits`, or data that is cut short or
// corrupt.
bool DecodeImage(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image);

// Why DecodeImage refused these bytes, for a person to read: "is empty",
// "is not a PNG, JPEG or BMP image", the kind of file it is when the decoders
// do not read that kind ("is a CMYK JPEG, which it does not read", "is an
// RLE-compressed BMP, which it does not read", ...), "is a damaged BMP: ..."
// (its headers point to the wrong place), "declares <w> x <h> pixels, ..."
// (its header asks for more than `limits` allow), "needs <n> MiB to decode
// ..." (a file of several scans whose coefficients take more than the
// largest picture's), "is a JPEG of <n> scans, more than the 64 ..." or "is
// cut short or damaged".
std::string DescribeImageFailure(const std::uint8_t* data, std::size_t size, const ImageLimits& limits);

// The single decoders (DecodeImage picks one of them by the bytes).
bool DecodePng(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image);

// Reads the whole file an engine path names. False for anything but a regular
// file (a folder, a pipe or a device is never opened for reading in a way that
// could block or run without end), for a missing or unreadable file, and for
// one larger than `maxBytes`; `bytes` is then empty.
bool ReadRegularFile(const char* path, std::size_t maxBytes, Core::ByteBuffer& bytes);

// True when the engine path names an existing regular file.
bool IsRegularFile(const char* path);

}  // namespace PAL
