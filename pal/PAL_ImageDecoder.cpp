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

#include <algorithm>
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

// Big-endian fields of PNG and JPEG headers (BMP's little-endian ones are
// read with Core::ReadLittleEndian*).
std::uint32_t ReadBigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) { return ReadBigEndian16(p) << 16 | ReadBigEndian16(p + 2); }

// ---------------------------------------------------------------- PNG ----

// Deflate cannot expand its input by more than about 1032 times.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void PngRead(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at) png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// What libpng read of a PNG's header chunk, wherever it is among the chunks
// before the image data (libpng skips chunks it does not know before it).
struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0;
    int interlace = PNG_INTERLACE_NONE;

    // The simplified reader merges the passes of such a file from stale rows
    // when it scales them to 8 bits; the full reader combines them itself.
    bool NeedsFullReader() const { return bitDepth == 16 && interlace == PNG_INTERLACE_ADAM7; }
};

// Reads a PNG with libpng's full reader: the chunks up to the image data into
// `header` and, when `rgba` is given (width x height x 4 bytes of the header
// an earlier call read), the pixels of a file that NeedsFullReader. The
// transforms are the ones the simplified reader sets up for 8-bit RGBA output
// with the 16-bit sRGB choice: palette and transparency expanded, grey made
// RGB, an opaque alpha added where there is none, the file's gamma (sRGB when
// it gives none) corrected to sRGB with straight alpha, and 16 bits scaled to
// 8. Kept apart from DecodePng so that no object with a destructor lives in
// the frame that longjmp returns to.
bool ReadPngWithFullReader(const std::uint8_t* data, std::size_t size, PngHeader& header, std::uint8_t* rgba) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFail, &PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    png_set_read_fn(png, &source, &PngRead);
    png_read_info(png, info);
    const std::uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (rgba) {
        if (width != header.width || height != header.height) png_error(png, "size");
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
        png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
        png_set_scale_16(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "row size");
        // Each pass fills in its pixels of rows that keep the earlier passes'.
        for (int pass = 0; pass < passes; ++pass)
            for (std::uint32_t y = 0; y < height; ++y)
                png_read_row(png, rgba + static_cast<std::size_t>(y) * width * 4, nullptr);
    } else {
        header = {width, height, png_get_bit_depth(png, info), png_get_interlace_type(png, info)};
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---------------------------------------------------------------- JPEG ---

// Each 8 x 8 block of an entropy-coded scan takes at least one bit.
constexpr std::uint64_t kJpegMaxPixelsPerByte = 8 * 64;
// A progressive file may split its data into many scans, and every scan goes
// over all the coefficients it refines: the cost of a decode grows with its
// scans. 64 is the most a picture may have: more than the usual scripts
// write (10 for colour, 6 for grey) and as many as a grey picture with a band
// of its own for each coefficient.
constexpr int kJpegMaxScans = 64;
// A file of several scans (every progressive one) keeps all its
// coefficients until the last scan: 64 of 2 bytes for each 8 x 8 block of
// each channel, the channels padded to whole sampling units (up to 32 x 32
// pixels). The largest picture any caller takes (4096 x 4096 pixels, no side
// above 16384) with three channels at full size needs 6 bytes a pixel and
// its padding, about 102 MiB: what may be kept. libjpeg's own rows and tables
// take under a megabyte beside it, even 16384 pixels wide.
constexpr std::uint64_t kJpegBlockBytes = 64 * 2;
constexpr std::uint64_t kJpegMaxCoefficientBytes =
    3 * 2 *
    (kTextureImageLimits.maxPixels + 2 * 31 * static_cast<std::uint64_t>(kTextureImageLimits.maxSide) + 31 * 31);
constexpr long kJpegMaxMemory = static_cast<long>(kJpegMaxCoefficientBytes + (16u << 20));

// One channel's sampling factors, 1 to 4 each.
struct JpegSampling {
    int h = 1;
    int v = 1;
};

// What the coefficients of a file with several scans take; 0 for a file of
// one scan, which libjpeg decodes a row of blocks at a time.
std::uint64_t JpegCoefficientBytes(std::uint64_t width, std::uint64_t height, const JpegSampling* channels, int count,
                                   bool multipleScans) {
    if (!multipleScans) return 0;
    std::uint64_t maxH = 1, maxV = 1;
    for (int i = 0; i < count; ++i) {
        maxH = std::max<std::uint64_t>(maxH, static_cast<std::uint64_t>(channels[i].h));
        maxV = std::max<std::uint64_t>(maxV, static_cast<std::uint64_t>(channels[i].v));
    }
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const auto h = static_cast<std::uint64_t>(channels[i].h), v = static_cast<std::uint64_t>(channels[i].v);
        const std::uint64_t across = (width * h + 8 * maxH - 1) / (8 * maxH);
        const std::uint64_t down = (height * v + 8 * maxV - 1) / (8 * maxV);
        bytes += (across + h - 1) / h * h * ((down + v - 1) / v * v) * kJpegBlockBytes;
    }
    return bytes;
}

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
    // Refused before libjpeg allocates anything for the pixels.
    JpegSampling channels[MAX_COMPONENTS];
    const int channelCount = std::min(info.num_components, MAX_COMPONENTS);
    for (int i = 0; i < channelCount; ++i)
        channels[i] = {info.comp_info[i].h_samp_factor, info.comp_info[i].v_samp_factor};
    if (JpegCoefficientBytes(width, height, channels, channelCount, jpeg_has_multiple_scans(&info)) >
        kJpegMaxCoefficientBytes)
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

// What the markers of a JPEG say.
constexpr int kJpegMaxChannels = 4;
struct JpegFrame {
    std::uint8_t marker = 0;  // of the first start of frame: C0 to CF, or F7 (JPEG-LS)
    int precision = 0;        // bits a sample
    std::uint32_t width = 0, height = 0;
    int channelCount = 0;
    JpegSampling channels[kJpegMaxChannels];
    int scanChannels = 0;  // of the first scan; 0 when the markers end first
    int scanCount = 0;     // the scans before the end of image (or of the bytes)

    bool Progressive() const { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }
    // libjpeg keeps every coefficient of a progressive file, and of one whose
    // first scan holds only some of the channels.
    bool MultipleScans() const { return Progressive() || (scanChannels > 0 && scanChannels < channelCount); }
};

bool IsJpegStartOfFrame(std::uint8_t marker) {
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
           marker == 0xF7;
}

// Where the entropy-coded data that starts at `at` ends: at the first marker
// that is not a restart (D0-D7); a zero after 0xFF is a data byte.
std::size_t SkipJpegEntropyCodedData(const std::uint8_t* data, std::size_t size, std::size_t at) {
    for (; at + 1 < size; ++at) {
        if (data[at] != 0xFF) continue;
        const std::uint8_t next = data[at + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) ++at;
        else if (next != 0xFF) return at;  // 0xFF is a fill byte before a marker
    }
    return size;
}

// Walks the markers of a JPEG from its start of image to its end of image, or
// until the bytes end or something other than a marker is found: each marker
// segment by its length, each scan past its entropy-coded data. The fields
// of the first start of frame, which must come before any scan, are taken
// as far as the bytes hold them. False when no start of frame is found.
bool ReadJpegFrame(const std::uint8_t* data, std::size_t size, JpegFrame& frame) {
    frame = JpegFrame{};
    for (std::size_t at = 2; at + 2 <= size && data[at] == 0xFF;) {
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9) break;  // a start or the end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a segment
            at += 2;
            continue;
        }
        if (at + 4 > size) break;
        const std::uint32_t length = ReadBigEndian16(data + at + 2);
        if (length < 2) break;
        // The segment's bytes that the file holds.
        const std::uint8_t* segment = data + at + 4;
        const std::size_t held = std::min<std::size_t>(length - 2, size - at - 4);
        if (IsJpegStartOfFrame(marker) && frame.marker == 0 && frame.scanCount == 0 && length >= 8 && held >= 5) {
            frame.marker = marker;
            frame.precision = segment[0];
            frame.height = ReadBigEndian16(segment + 1);
            frame.width = ReadBigEndian16(segment + 3);
            frame.channelCount = held >= 6 ? segment[5] : 0;
            for (int i = 0; i < std::min(frame.channelCount, kJpegMaxChannels); ++i) {
                const std::size_t entry = 6 + 3 * static_cast<std::size_t>(i);
                if (entry + 2 > held) break;
                const int factors = segment[entry + 1];
                frame.channels[i] = {std::clamp(factors >> 4, 1, 4), std::clamp(factors & 15, 1, 4)};
            }
        } else if (marker == 0xDA) {
            if (++frame.scanCount == 1 && held >= 1) frame.scanChannels = segment[0];
        }
        if (length > size - at - 2) break;
        at += 2 + length;
        if (marker == 0xDA) at = SkipJpegEntropyCodedData(data, size, at);
    }
    return frame.marker != 0;
}

// Why a JPEG is of a kind the decoder does not read; null for one it reads
// (baseline, extended or progressive, Huffman or arithmetic coded, 8-bit
// samples, grey, YCbCr or RGB).
const char* JpegKindNotRead(const JpegFrame& frame) {
    switch (frame.marker) {
        case 0xF7: return "is a JPEG-LS image, which it does not read";
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF: return "is a lossless JPEG, which it does not read";
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE: return "is a hierarchical JPEG, which it does not read";
        default: break;
    }
    if (frame.precision == 12) return "is a JPEG of 12-bit samples, which it does not read";
    if (frame.channelCount == 4) return "is a CMYK JPEG, which it does not read";
    return nullptr;
}

// ---------------------------------------------------------------- BMP ----

constexpr std::uint32_t kBmpFileHeader = 14;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::uint32_t kBiCmyk = 11;
constexpr std::uint32_t kBiCmykRle8 = 12;
constexpr std::uint32_t kBiCmykRle4 = 13;
// The compressions OS/2 numbers apart from Windows (see IsOs2Bmp).
constexpr std::uint32_t kOs2Huffman1D = 3;
constexpr std::uint32_t kOs2Rle24 = 4;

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

// Where the parts of a BMP are, as its headers say.
struct BmpLayout {
    std::uint32_t pixelOffset = 0;
    std::int64_t width = 0, height = 0;  // height made positive
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha of 16- and 32-bit pixels
    std::size_t paletteOffset = 0;
    std::uint32_t paletteCount = 0;
    std::uint32_t paletteEntryBytes = 4;
};

constexpr const char* kCutOrDamaged = "is cut short or damaged";

// What ReadBmpLayout makes of a BMP: one it reads, one cut short or damaged,
// or one it refuses for a reason worth naming (a kind it does not read, or
// headers that point to the wrong place), as the file may well be whole.
struct BmpVerdict {
    bool damaged = false;
    const char* refusal = nullptr;

    bool Reads() const { return !damaged && !refusal; }
};
constexpr BmpVerdict kBmpReads{};
constexpr BmpVerdict kBmpDamaged{true, nullptr};
constexpr BmpVerdict BmpRefused(const char* why) { return {false, why}; }

// The kinds of info header: the old core header (12 bytes), the Windows ones
// (40, 52, 56, 108, 124) and OS/2's second one, which may stop after any of
// its fields (16 to 64 bytes, a multiple of 4).
bool IsBmpInfoSize(std::uint32_t infoSize) {
    switch (infoSize) {
        case 12:
        case 40:
        case 52:
        case 56:
        case 108:
        case 124: return true;
        default: return infoSize >= 16 && infoSize <= 64 && infoSize % 4 == 0;
    }
}

// The size an info header (`info`, of at least 12 bytes) gives: in 16-bit
// fields in the old core header, in signed 32-bit ones (a negative height
// meaning rows top first) in the headers of 40 bytes and more, which all
// start alike. False for OS/2's short headers (16 to 36 bytes).
bool ReadBmpSize(const std::uint8_t* info, std::uint32_t infoSize, std::int64_t& width, std::int64_t& height) {
    if (infoSize == 12) {
        width = Core::ReadLittleEndian16(info + 4);
        height = Core::ReadLittleEndian16(info + 6);
        return true;
    }
    if (infoSize < 40) return false;
    width = Core::ReadLittleEndianInt32(info + 4);
    height = Core::ReadLittleEndianInt32(info + 8);
    return true;
}

// OS/2's second info header starts as Windows' 40-byte one, but numbers its
// compressions apart from the first three (none, RLE8, RLE4) otherwise:
// 3 is Huffman 1D (1-bit fax coding) where Windows has bit fields, 4 is RLE24
// (runs of 24-bit pixels) where Windows has a JPEG inside. A header of a size
// only OS/2 writes is OS/2's; so is one of the sizes both write whose pixel
// size fits only OS/2's meaning of its compression (bit fields are of 16- or
// 32-bit pixels, a JPEG inside gives none).
bool IsOs2Bmp(std::uint32_t infoSize, std::uint32_t bitCount, std::uint32_t compression) {
    if (infoSize < 16 || infoSize > 64) return false;
    if (infoSize != 40 && infoSize != 52 && infoSize != 56) return true;
    return (compression == kOs2Huffman1D && bitCount == 1) || (compression == kOs2Rle24 && bitCount == 24);
}

// Reads the headers, palette and bit fields of a BMP (whose first two bytes
// are "BM") and checks that they fit in the file and lie before the pixels.
BmpVerdict ReadBmpLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout) {
    layout = BmpLayout{};
    if (size < kBmpFileHeader + 12) return kBmpDamaged;
    layout.pixelOffset = Core::ReadLittleEndian32(data + 10);
    const std::uint8_t* info = data + kBmpFileHeader;
    const std::size_t infoRoom = size - kBmpFileHeader;
    const std::uint32_t infoSize = Core::ReadLittleEndian32(info);
    if (!IsBmpInfoSize(infoSize))
        return BmpRefused("is a damaged BMP: the size its header gives is of no known kind");
    if (infoSize > infoRoom) return kBmpDamaged;
    if (!ReadBmpSize(info, infoSize, layout.width, layout.height))
        return BmpRefused("is an OS/2 BMP with a short header, which it does not read");

    std::uint32_t compression = kBiRgb, paletteUsed = 0;
    if (infoSize == 12) {  // the old core header
        layout.bitCount = Core::ReadLittleEndian16(info + 10);
        layout.paletteEntryBytes = 3;
    } else {
        layout.bitCount = Core::ReadLittleEndian16(info + 14);
        compression = Core::ReadLittleEndian32(info + 16);
        paletteUsed = Core::ReadLittleEndian32(info + 32);
    }
    layout.topDown = layout.height < 0;
    if (layout.topDown) layout.height = -layout.height;
    if (layout.width <= 0 || layout.height == 0) return kBmpDamaged;

    const std::uint32_t bitCount = layout.bitCount;
    std::size_t paletteOffset = kBmpFileHeader + infoSize;
    if (IsOs2Bmp(infoSize, bitCount, compression)) {
        switch (compression) {
            case kBiRgb:
            case kBiRle8:
            case kBiRle4: break;  // as Windows numbers them
            case kOs2Huffman1D: return BmpRefused("is an OS/2 BMP of Huffman 1D compression, which it does not read");
            case kOs2Rle24: return BmpRefused("is an OS/2 BMP of RLE24 compression, which it does not read");
            default: return kBmpDamaged;
        }
    }
    switch (compression) {
        case kBiRgb:
        case kBiBitfields:
        case kBiAlphaBitfields: break;
        case kBiRle8:
        case kBiRle4: return BmpRefused("is an RLE-compressed BMP, which it does not read");
        case kBiJpeg:
        case kBiPng: return BmpRefused("is a BMP that holds a JPEG or PNG image, which it does not read");
        case kBiCmyk:
        case kBiCmykRle8:
        case kBiCmykRle4: return BmpRefused("is a CMYK BMP, which it does not read");
        default: return kBmpDamaged;
    }
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
            if (compression != kBiRgb) return kBmpDamaged;
            break;
        case 16:
        case 32: {
            std::uint32_t* masks = layout.masks;
            if (compression == kBiRgb) {
                if (bitCount == 16) {
                    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
                } else {
                    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
                }
            } else {
                // The masks sit in the larger headers, or follow the 40-byte one.
                const int count = compression == kBiAlphaBitfields || infoSize >= 56 ? 4 : 3;
                std::size_t at = kBmpFileHeader + 40;
                if (infoSize == 40) paletteOffset += 4 * count;
                if (at + 4u * count > size) return kBmpDamaged;
                for (int i = 0; i < count; ++i) masks[i] = Core::ReadLittleEndian32(data + at + 4 * i);
            }
            if (bitCount == 16)
                for (int i = 0; i < 4; ++i) masks[i] &= 0xFFFF;
            break;
        }
        case 2:
        case 64: return BmpRefused("is a BMP of a pixel size it does not read (2 or 64 bits)");
        default: return kBmpDamaged;
    }

    // The palette of indexed images.
    std::size_t paletteEnd = paletteOffset;
    if (bitCount <= 8) {
        layout.paletteCount = paletteUsed ? paletteUsed : (1u << bitCount);
        if (layout.paletteCount > 256) return kBmpDamaged;
        if (paletteOffset > size ||
            static_cast<std::uint64_t>(layout.paletteCount) * layout.paletteEntryBytes > size - paletteOffset)
            return kBmpDamaged;
        paletteEnd = paletteOffset + layout.paletteCount * layout.paletteEntryBytes;
    }
    layout.paletteOffset = paletteOffset;
    // Pixels that would start inside the headers, the masks or the palette
    // mean a damaged offset: they would be read from the wrong place.
    if (layout.pixelOffset < paletteEnd)
        return BmpRefused("is a damaged BMP: its pixels would start inside its headers or palette");
    return kBmpReads;
}

// The size a PNG's header chunk declares, without decoding anything: from
// the first chunk, where it belongs, or else from libpng's reading of the
// chunks before the image data. False when there is none to read.
bool ReadPngDeclaredSize(const std::uint8_t* data, std::size_t size, std::uint64_t& width, std::uint64_t& height) {
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        width = ReadBigEndian32(data + 16);
        height = ReadBigEndian32(data + 20);
        return true;
    }
    PngHeader header;
    if (!ReadPngWithFullReader(data, size, header, nullptr)) return false;
    width = header.width;
    height = header.height;
    return true;
}

}  // namespace

std::string DescribeImageFailure(const std::uint8_t* data, std::size_t size, const ImageLimits& limits) {
    if (!data || size == 0) return "is empty";
    const ImageFormat format = DetectImageFormat(data, size);
    if (format == ImageFormat::Unknown) return "is not a PNG, JPEG or BMP image";
    // A kind of file the decoders do not read, or a BMP whose headers point
    // to the wrong place, is named as such: it may well be whole. Then the
    // size its header declares, without decoding anything.
    JpegFrame frame;
    bool declared = false;
    std::uint64_t width = 0, height = 0;
    switch (format) {
        case ImageFormat::Png: declared = ReadPngDeclaredSize(data, size, width, height); break;
        case ImageFormat::Jpeg:
            declared = ReadJpegFrame(data, size, frame);
            if (!declared) break;
            if (const char* why = JpegKindNotRead(frame)) return why;
            width = frame.width;
            height = frame.height;
            break;
        case ImageFormat::Bmp: {
            BmpLayout layout;
            const BmpVerdict verdict = ReadBmpLayout(data, size, layout);
            if (verdict.refusal) return verdict.refusal;
            std::int64_t w = 0, h = 0;
            declared = size >= kBmpFileHeader + 12 &&
                       ReadBmpSize(data + kBmpFileHeader, Core::ReadLittleEndian32(data + kBmpFileHeader), w, h);
            width = static_cast<std::uint64_t>(std::abs(w));
            height = static_cast<std::uint64_t>(std::abs(h));
            break;
        }
        default: break;
    }
    if (declared && width > 0 && height > 0 && !WithinLimits(width, height, limits)) {
        const std::uint64_t side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(limits.maxPixels)));
        return "declares " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than a picture may have (" + std::to_string(side) + " x " + std::to_string(side) +
               ", no side above " + std::to_string(limits.maxSide) + ")";
    }
    if (format == ImageFormat::Jpeg && declared) {
        const std::uint64_t bytes = JpegCoefficientBytes(frame.width, frame.height, frame.channels,
                                                         std::min(frame.channelCount, kJpegMaxChannels),
                                                         frame.MultipleScans());
        if (bytes > kJpegMaxCoefficientBytes)
            return "needs " + std::to_string((bytes + (1u << 20) - 1) >> 20) +
                   " MiB to decode (it is progressive or of several scans), more than the " +
                   std::to_string(kJpegMaxCoefficientBytes >> 20) + " MiB a picture may take";
        if (frame.scanCount > kJpegMaxScans)
            return "is a JPEG of " + std::to_string(frame.scanCount) + " scans, more than the " +
                   std::to_string(kJpegMaxScans) + " a picture may have";
    }
    return kCutOrDamaged;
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
    // The reader is chosen by what libpng read of the header.
    PngHeader header;
    if (!ReadPngWithFullReader(data, size, header, nullptr)) return false;
    const std::uint64_t width = header.width;
    const std::uint64_t height = header.height;
    // Even at one bit per pixel the rows (each with its filter byte) must fit
    // in what the compressed data can expand to.
    const std::uint64_t leastRowBytes = height * (1 + (width + 7) / 8);
    if (!WithinLimits(width, height, limits) || leastRowBytes > kDeflateMaxRatio * size) return false;
    Core::ByteBuffer rgba(static_cast<std::size_t>(width * height * 4));
    if (header.NeedsFullReader()) {
        if (!ReadPngWithFullReader(data, size, header, rgba.data())) return false;
    } else {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, data, size)) return false;
        if (png.width != width || png.height != height) {
            png_image_free(&png);
            return false;
        }
        png.format = PNG_FORMAT_RGBA;
        // 16-bit files without gamma information are taken as sRGB like the
        // 8-bit ones (the libpng default would take them as linear).
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
        // On failure libpng frees its own state.
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return false;
    }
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
    if (DetectImageFormat(data, size) != ImageFormat::Bmp) return false;
    BmpLayout layout;
    if (!ReadBmpLayout(data, size, layout).Reads()) return false;
    const std::int64_t width = layout.width, height = layout.height;
    const bool topDown = layout.topDown;
    const std::uint32_t bitCount = layout.bitCount, pixelOffset = layout.pixelOffset;
    if (!WithinLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits)) return false;
    Channel red, green, blue, alpha;
    bool alphaFromFile = false;
    if (bitCount == 16 || bitCount == 32) {
        if (!red.Set(layout.masks[0]) || !green.Set(layout.masks[1]) || !blue.Set(layout.masks[2]) ||
            !alpha.Set(layout.masks[3]))
            return false;
        alphaFromFile = layout.masks[3] != 0;
    }

    // The palette of indexed images.
    std::uint8_t palette[256][4] = {};
    const std::uint32_t paletteCount = layout.paletteCount;
    for (std::uint32_t i = 0; i < paletteCount; ++i) {
        const std::uint8_t* entry = data + layout.paletteOffset + i * layout.paletteEntryBytes;
        palette[i][0] = entry[2];
        palette[i][1] = entry[1];
        palette[i][2] = entry[0];
        palette[i][3] = 255;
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
