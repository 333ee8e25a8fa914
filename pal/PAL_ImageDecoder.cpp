#include "PAL_ImageDecoder.h"

#include "Core_ByteOrder.h"
#include "PAL_NativePath.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace PAL {

namespace {

bool WithinLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
    return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(limits.maxSide) &&
           height <= static_cast<std::uint64_t>(limits.maxSide) && width * height <= limits.maxPixels;
}

// ---------------------------------------------------------------- PNG ----

// Deflate cannot expand its input by more than about 1032 times.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// ---------------------------------------------------------------- JPEG ---

// Each 8 x 8 block of an entropy-coded scan takes at least one bit.
constexpr std::uint64_t kJpegMaxPixelsPerByte = 8 * 64;
// A progressive file may split its data into many scans; more than this many
// is not an image a program wrote but work without end.
constexpr int kJpegMaxScans = 64;
// Memory libjpeg may take for its own buffers (a progressive image keeps all
// its coefficients).
constexpr long kJpegMaxMemory = 64l << 20;

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// A warning means corrupt or truncated data: the decode fails as a whole.
void JpegMessage(j_common_ptr info, int level) {
    if (level < 0) JpegFail(info);
}

void JpegSilent(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kJpegMaxScans)
        JpegFail(info);
}

// Kept apart from DecodeJpeg so that no object with a destructor lives in
// the frame that longjmp returns to.
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, const ImageLimits& limits,
                    Core::ByteBuffer& rgba, int& outWidth, int& outHeight) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &JpegFail;
    errors.base.emit_message = &JpegMessage;
    errors.base.output_message = &JpegSilent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kJpegMaxMemory;
    progress.progress_monitor = &JpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) JpegFail(reinterpret_cast<j_common_ptr>(&info));
    const std::uint64_t width = info.image_width;
    const std::uint64_t height = info.image_height;
    if (!WithinLimits(width, height, limits) || width * height > kJpegMaxPixelsPerByte * size)
        JpegFail(reinterpret_cast<j_common_ptr>(&info));
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4)
        JpegFail(reinterpret_cast<j_common_ptr>(&info));
    rgba.resize(static_cast<std::size_t>(width * height * 4));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + static_cast<std::size_t>(info.output_scanline) * width * 4;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) JpegFail(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    outWidth = static_cast<int>(width);
    outHeight = static_cast<int>(height);
    return true;
}

// ---------------------------------------------------------------- BMP ----

constexpr std::uint32_t kBmpFileHeader = 14;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // False for a mask whose bits are not one contiguous run.
    bool Set(std::uint32_t value) {
        mask = value;
        shift = bits = 0;
        if (value == 0) return true;
        while (!(value & 1u)) {
            value >>= 1;
            ++shift;
        }
        while (value & 1u) {
            value >>= 1;
            ++bits;
        }
        return value == 0;
    }
    std::uint8_t Extract(std::uint32_t pixel, std::uint8_t absent) const {
        if (!mask) return absent;
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        return static_cast<std::uint8_t>(value * 255u / ((1u << bits) - 1u));
    }
};

// The size a header declares, without decoding anything: PNG's IHDR, BMP's
// info header, the first JPEG frame header. False when the bytes end first.
bool ReadDeclaredSize(const std::uint8_t* data, std::size_t size, ImageFormat format, std::uint64_t& width,
                      std::uint64_t& height) {
    const auto be16 = [data](std::size_t at) { return static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]); };
    const auto be32 = [&](std::size_t at) { return be16(at) << 16 | be16(at + 2); };
    switch (format) {
        case ImageFormat::Png:
            if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
            width = be32(16);
            height = be32(20);
            return true;
        case ImageFormat::Bmp: {
            if (size < kBmpFileHeader + 12) return false;
            const std::uint32_t infoSize = Core::ReadLittleEndian32(data + kBmpFileHeader);
            if (infoSize == 12) {
                width = Core::ReadLittleEndian16(data + kBmpFileHeader + 4);
                height = Core::ReadLittleEndian16(data + kBmpFileHeader + 6);
                return true;
            }
            if (infoSize < 40) return false;
            const auto w = static_cast<std::int32_t>(Core::ReadLittleEndian32(data + kBmpFileHeader + 4));
            const auto h = static_cast<std::int32_t>(Core::ReadLittleEndian32(data + kBmpFileHeader + 8));
            width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(w)));
            height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(h)));
            return true;
        }
        case ImageFormat::Jpeg:
            // Markers after the start of image, each with a 16-bit length,
            // until a start of frame (C0-CF but for C4, C8 and CC).
            for (std::size_t at = 2; at + 4 <= size;) {
                if (data[at] != 0xFF) return false;
                const std::uint8_t marker = data[at + 1];
                if (marker == 0xFF) {
                    ++at;
                    continue;
                }
                const std::uint32_t length = be16(at + 2);
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                    if (at + 9 > size) return false;
                    height = be16(at + 5);
                    width = be16(at + 7);
                    return true;
                }
                if (length < 2) return false;
                at += 2 + length;
            }
            return false;
        default: return false;
    }
}

}  // namespace

std::string DescribeImageFailure(const std::uint8_t* data, std::size_t size, const ImageLimits& limits) {
    if (!data || size == 0) return "is empty";
    const ImageFormat format = DetectImageFormat(data, size);
    if (format == ImageFormat::Unknown) return "is not a PNG, JPEG or BMP image";
    std::uint64_t width = 0, height = 0;
    if (ReadDeclaredSize(data, size, format, width, height) && width > 0 && height > 0 &&
        !WithinLimits(width, height, limits)) {
        const std::uint64_t side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(limits.maxPixels)));
        return "declares " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than a picture may have (" + std::to_string(side) + " x " + std::to_string(side) +
               ", no side above " + std::to_string(limits.maxSide) + ")";
    }
    return "is cut short or damaged";
}

ImageFormat DetectImageFormat(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data) return ImageFormat::Unknown;
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image) {
    switch (DetectImageFormat(data, size)) {
        case ImageFormat::Png: return DecodePng(data, size, limits, image);
        case ImageFormat::Jpeg: return DecodeJpeg(data, size, limits, image);
        case ImageFormat::Bmp: return DecodeBmp(data, size, limits, image);
        default: image = RgbaImage{}; return false;
    }
}

bool DecodePng(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image) {
    image = RgbaImage{};
    if (DetectImageFormat(data, size) != ImageFormat::Png) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return false;
    const std::uint64_t width = png.width;
    const std::uint64_t height = png.height;
    // Even at one bit per pixel the rows (each with its filter byte) must fit
    // in what the compressed data can expand to.
    const std::uint64_t leastRowBytes = height * (1 + (width + 7) / 8);
    if (!WithinLimits(width, height, limits) || leastRowBytes > kDeflateMaxRatio * size) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    // 16-bit files without gamma information are taken as sRGB like the
    // 8-bit ones (the libpng default would take them as linear).
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Core::ByteBuffer rgba(static_cast<std::size_t>(width * height * 4));
    // On failure libpng frees its own state.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba = std::move(rgba);
    return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image) {
    image = RgbaImage{};
    if (DetectImageFormat(data, size) != ImageFormat::Jpeg) return false;
    Core::ByteBuffer rgba;
    int width = 0, height = 0;
    if (!DecodeJpegInto(data, size, limits, rgba, width, height)) return false;
    image.width = width;
    image.height = height;
    image.rgba = std::move(rgba);
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, RgbaImage& image) {
    image = RgbaImage{};
    if (DetectImageFormat(data, size) != ImageFormat::Bmp || size < kBmpFileHeader + 12) return false;
    const std::uint32_t pixelOffset = Core::ReadLittleEndian32(data + 10);
    const std::uint8_t* info = data + kBmpFileHeader;
    const std::size_t infoRoom = size - kBmpFileHeader;
    const std::uint32_t infoSize = Core::ReadLittleEndian32(info);
    if (infoSize < 12 || infoSize > infoRoom) return false;

    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = kBiRgb, paletteUsed = 0;
    std::uint32_t paletteEntryBytes = 4;
    if (infoSize == 12) {  // the old core header
        width = Core::ReadLittleEndian16(info + 4);
        height = Core::ReadLittleEndian16(info + 6);
        bitCount = Core::ReadLittleEndian16(info + 10);
        paletteEntryBytes = 3;
    } else if (infoSize >= 40) {
        width = static_cast<std::int32_t>(Core::ReadLittleEndian32(info + 4));
        height = static_cast<std::int32_t>(Core::ReadLittleEndian32(info + 8));
        bitCount = Core::ReadLittleEndian16(info + 14);
        compression = Core::ReadLittleEndian32(info + 16);
        paletteUsed = Core::ReadLittleEndian32(info + 32);
    } else {
        return false;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || !WithinLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits))
        return false;

    Channel red, green, blue, alpha;
    bool alphaFromFile = false;
    std::size_t paletteOffset = kBmpFileHeader + infoSize;
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            if (compression != kBiRgb) return false;
            break;
        case 16:
        case 32: {
            std::uint32_t masks[4] = {};
            if (compression == kBiRgb) {
                if (bitCount == 16) {
                    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
                } else {
                    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
                }
            } else if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
                // The masks sit in the larger headers, or follow the 40-byte one.
                const int count = compression == kBiAlphaBitfields || infoSize >= 56 ? 4 : 3;
                std::size_t at = kBmpFileHeader + 40;
                if (infoSize == 40) paletteOffset += 4 * count;
                if (at + 4u * count > size) return false;
                for (int i = 0; i < count; ++i) masks[i] = Core::ReadLittleEndian32(data + at + 4 * i);
            } else {
                return false;
            }
            if (bitCount == 16)
                for (std::uint32_t& mask : masks) mask &= 0xFFFF;
            if (!red.Set(masks[0]) || !green.Set(masks[1]) || !blue.Set(masks[2]) || !alpha.Set(masks[3]))
                return false;
            alphaFromFile = masks[3] != 0;
            break;
        }
        case 24:
            if (compression != kBiRgb) return false;
            break;
        default:
            return false;
    }

    // The palette of indexed images.
    std::uint8_t palette[256][4] = {};
    std::uint32_t paletteCount = 0;
    if (bitCount <= 8) {
        paletteCount = paletteUsed ? paletteUsed : (1u << bitCount);
        if (paletteCount > 256) return false;
        if (paletteOffset > size || static_cast<std::uint64_t>(paletteCount) * paletteEntryBytes > size - paletteOffset)
            return false;
        for (std::uint32_t i = 0; i < paletteCount; ++i) {
            const std::uint8_t* entry = data + paletteOffset + i * paletteEntryBytes;
            palette[i][0] = entry[2];
            palette[i][1] = entry[1];
            palette[i][2] = entry[0];
            palette[i][3] = 255;
        }
    }

    // Every row, padded to four bytes, must be in the file before anything
    // is allocated.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(height);
    if (pixelOffset > size || stride * rows > size - pixelOffset) return false;

    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    Core::ByteBuffer rgba(static_cast<std::size_t>(w) * h * 4);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = data + pixelOffset + stride * static_cast<std::uint64_t>(topDown ? y : h - 1 - y);
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, out += 4) {
            if (bitCount <= 8) {
                const int perByte = 8 / static_cast<int>(bitCount);
                const int shift = 8 - static_cast<int>(bitCount) * (1 + x % perByte);
                const std::uint32_t index = (row[x / perByte] >> shift) & ((1u << bitCount) - 1);
                if (index < paletteCount) {
                    std::memcpy(out, palette[index], 4);
                } else {
                    out[0] = out[1] = out[2] = 0;
                    out[3] = 255;
                }
            } else if (bitCount == 24) {
                const std::uint8_t* p = row + x * 3;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
            } else {
                const std::uint8_t* p = row + x * (bitCount / 8);
                const std::uint32_t pixel = bitCount == 16 ? Core::ReadLittleEndian16(p) : Core::ReadLittleEndian32(p);
                out[0] = red.Extract(pixel, 0);
                out[1] = green.Extract(pixel, 0);
                out[2] = blue.Extract(pixel, 0);
                out[3] = alpha.Extract(pixel, 255);
                anyAlpha = anyAlpha || out[3] != 0;
            }
        }
    }
    // Writers that leave the alpha byte at zero mean an opaque image.
    if (alphaFromFile && !anyAlpha)
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    image.width = w;
    image.height = h;
    image.rgba = std::move(rgba);
    return true;
}

bool ReadRegularFile(const char* path, std::size_t maxBytes, Core::ByteBuffer& bytes) {
    bytes.clear();
    if (!path || !*path) return false;
    const std::string native = NativePath(path);
    // Non-blocking, so that opening a pipe never waits for a writer; the type
    // is then checked on what was opened, not on the name.
    const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<std::uint64_t>(info.st_size) <= maxBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        // A file that shrank while it was read is not trusted either.
        ok = done == bytes.size();
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool IsRegularFile(const char* path) {
    if (!path || !*path) return false;
    struct stat info {};
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace PAL
