// Image decoding: PNG, JPEG and BMP chosen by their bytes, every other format
// refused; declared sizes checked before any pixels are decoded; cut or
// corrupt data failing as a whole; and whole-file reads that never open a
// pipe, a folder or a device as an image.

#include "PAL_ImageDecoder.h"
#include "TestFiles.h"
#include "TestImages.h"

#include "LibImageWriters.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(int width, int height) {
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 29 + 7);
    return rgba;
}

Bytes Opaque(Bytes rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

void AppendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

Bytes Jpeg(int width, int height, const Bytes& rgba) {
    Bytes out;
    stbi_write_jpg_to_func(&AppendTo, &out, width, height, 4, rgba.data(), 100);
    return out;
}

Bytes Bmp(int width, int height, int channels, const Bytes& rgba) {
    Bytes pixels;
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (channels == 4 || i % 4 != 3) pixels.push_back(rgba[i]);
    Bytes out;
    stbi_write_bmp_to_func(&AppendTo, &out, width, height, channels, pixels.data());
    return out;
}

void Put(Bytes& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP with a 40-byte header and `extra` (palette or masks) before the rows.
// A larger `infoSize` adds fields of zeros to the header: 64 makes the whole
// header of OS/2's second kind, which starts as the 40-byte one of Windows.
Bytes HandBmp(int width, int height, int bits, std::uint32_t compression, const Bytes& extra, const Bytes& rows,
              std::uint32_t infoSize = 40) {
    Bytes b = {'B', 'M'};
    const std::uint32_t offset = 14 + infoSize + static_cast<std::uint32_t>(extra.size());
    Put(b, offset + static_cast<std::uint32_t>(rows.size()), 4);
    Put(b, 0, 4);
    Put(b, offset, 4);
    Put(b, infoSize, 4);
    Put(b, static_cast<std::uint32_t>(width), 4);
    Put(b, static_cast<std::uint32_t>(height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(bits), 2);
    Put(b, compression, 4);
    for (int i = 0; i < 5; ++i) Put(b, 0, 4);
    b.resize(14 + infoSize, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header is rewritten to claim width x height (with a
// correct checksum, so only the size is wrong).
Bytes PngClaiming(Bytes png, std::uint32_t width, std::uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// A PNG with a chunk of `type` put before its header chunk (IHDR), which
// libpng reads when the chunk is one it does not know.
Bytes WithChunkBeforeHeader(const Bytes& png, const char* type, const Bytes& body) {
    Bytes chunk;
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(body.size() >> (24 - 8 * i)));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    const std::uint32_t crc = Crc32(chunk.data() + 4, chunk.size() - 4);
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    Bytes out(png.begin(), png.begin() + 8);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 8, png.end());
    return out;
}

// A JPEG whose frame header is rewritten to claim width x height.
Bytes JpegClaiming(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Samples that take every value, changing from pixel to pixel.
std::vector<std::uint16_t> Samples16(std::size_t count) {
    std::vector<std::uint16_t> samples(count);
    std::uint32_t state = 12345;
    for (std::uint16_t& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::uint16_t>(state >> 8);
    }
    return samples;
}

// The writers of libpng and libjpeg, under this file's names.
Bytes Png16(int width, int height, int channels, const std::vector<std::uint16_t>& samples, bool interlaced,
            double gamma = 0, bool transparent = false, const char* chunkFirst = nullptr) {
    return TestSupport::WritePng16(width, height, channels, samples, interlaced, gamma, transparent, chunkFirst);
}
using TestSupport::JpegOptions;
Bytes Jpeg(int width, int height, const Bytes& samples, const JpegOptions& options) {
    return TestSupport::WriteJpeg(width, height, samples, options);
}

// Smooth colours, as a photograph or a painted background has.
Bytes Gradient(int width, int height) {
    Bytes rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>(128 + (x + y) % 64);
        }
    return rgb;
}

bool Decode(const Bytes& bytes, PAL::RgbaImage& image, const PAL::ImageLimits& limits = PAL::kTextureImageLimits) {
    return PAL::DecodeImage(bytes.data(), bytes.size(), limits, image);
}

TEST(ImageDecoder, DecodesEachFormatTopRowFirst) {
    const Bytes rgba = Pattern(5, 3);
    struct Case {
        const char* what;
        Bytes file;
        Bytes expected;
        int tolerance;
    };
    const Case cases[] = {
        {"png", TestSupport::EncodePng(5, 3, rgba.data()), rgba, 0},
        {"32-bit bmp", Bmp(5, 3, 4, rgba), rgba, 0},
        {"24-bit bmp", Bmp(5, 3, 3, rgba), Opaque(rgba), 0},
        {"jpeg", Jpeg(5, 3, Opaque(Pattern(5, 3))), Opaque(rgba), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAL::RgbaImage image;
        ASSERT_TRUE(Decode(c.file, image));
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        ASSERT_EQ(image.rgba.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            ASSERT_NEAR(image.rgba[i], c.expected[i], c.tolerance) << "byte " << i;
    }
}

TEST(ImageDecoder, ReadsPalettesAndBitFieldsOfBmp) {
    // 1-bit, 3 wide, two rows bottom-up (row stride 4 bytes); palette blue,
    // white (as B, G, R, 0).
    const Bytes palette = {255, 0, 0, 0, 255, 255, 255, 0};
    const Bytes rows1 = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0};
    PAL::RgbaImage image;
    ASSERT_TRUE(Decode(HandBmp(3, 2, 1, 0, palette, rows1), image));
    const Bytes blue = {0, 0, 255, 255}, white = {255, 255, 255, 255};
    const Bytes top[] = {blue, white, blue}, bottom[] = {white, blue, white};
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Bytes(image.rgba.begin() + x * 4, image.rgba.begin() + x * 4 + 4), top[x]) << x;
        EXPECT_EQ(Bytes(image.rgba.begin() + 12 + x * 4, image.rgba.begin() + 16 + x * 4), bottom[x]) << x;
    }
    // 16-bit 5-6-5 bit fields: pure red, pure green, and an index past the
    // palette of a 4-bit image reads as black.
    Bytes masks;
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) Put(masks, mask, 4);
    ASSERT_TRUE(Decode(HandBmp(2, 1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x07}), image));
    EXPECT_EQ(image.rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 255}));
    ASSERT_TRUE(Decode(HandBmp(1, 1, 4, 0, Bytes(16 * 4, 0x80), {0xF0, 0, 0, 0}), image));
    EXPECT_EQ(image.rgba, (Bytes{0x80, 0x80, 0x80, 255}));
    Bytes shortPalette;
    Put(shortPalette, 0x112233, 4);
    Bytes withCount = HandBmp(1, 1, 4, 0, shortPalette, {0x30, 0, 0, 0});
    withCount[14 + 32] = 1;  // one palette entry used
    ASSERT_TRUE(Decode(withCount, image));
    EXPECT_EQ(image.rgba, (Bytes{0, 0, 0, 255}));
}

// The bytes choose the decoder; formats the content does not use are
// refused, whatever a file is called.
TEST(ImageDecoder, OnlyPngJpegAndBmpAreDecoded) {
    const Bytes rgba = Pattern(2, 2);
    EXPECT_EQ(PAL::DetectImageFormat(TestSupport::EncodePng(2, 2, rgba.data()).data(), 60), PAL::ImageFormat::Png);
    const Bytes refused[] = {
        // A TGA of a few bytes that declares 16384 x 16384 (run-length coded).
        {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 32, 8, 0xFF},
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
        {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3},
        {},
    };
    for (const Bytes& file : refused) {
        PAL::RgbaImage image;
        EXPECT_FALSE(Decode(file, image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.rgba.empty());
    }
    EXPECT_EQ(PAL::DetectImageFormat(nullptr, 8), PAL::ImageFormat::Unknown);
}

// A header that claims more than the limits, or more than the file's bytes
// could hold, is refused from the header alone: quickly, whatever it claims.
TEST(ImageDecoder, DeclaredSizesAreCheckedBeforeDecoding) {
    const Bytes rgba = Opaque(Pattern(8, 8));
    const Bytes png = TestSupport::EncodePng(8, 8, rgba.data());
    const Bytes jpeg = Jpeg(8, 8, rgba);
    Bytes bmp = Bmp(8, 8, 4, rgba);
    auto bmpClaiming = [&](std::uint32_t width, std::uint32_t height) {
        Bytes b = bmp;
        for (int i = 0; i < 4; ++i) {
            b[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
            b[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        PAL::ImageLimits limits;
    };
    const Case cases[] = {
        {"png side above the limit", PngClaiming(png, 16385, 1), PAL::kTextureImageLimits},
        {"png 16384 x 16384", PngClaiming(png, 16384, 16384), PAL::kTextureImageLimits},
        {"png more pixels than its bytes can hold", PngClaiming(png, 4096, 4096), PAL::kTextureImageLimits},
        {"png above an icon's size", PngClaiming(png, 257, 1), PAL::kIconImageLimits},
        {"jpeg 16384 x 16384", JpegClaiming(jpeg, 16384, 16384), PAL::kTextureImageLimits},
        {"jpeg more pixels than its bytes can hold", JpegClaiming(jpeg, 4000, 4000), PAL::kTextureImageLimits},
        {"bmp 16384 x 16384", bmpClaiming(16384, 16384), PAL::kTextureImageLimits},
        {"bmp rows beyond the file", bmpClaiming(64, 64), PAL::kTextureImageLimits},
        {"bmp negative width", bmpClaiming(0xFFFFFFF8u, 8), PAL::kTextureImageLimits},
        {"bmp height of INT_MIN", bmpClaiming(8, 0x80000000u), PAL::kTextureImageLimits},
        {"any format over a caller's pixel budget", png, PAL::ImageLimits{64, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAL::RgbaImage image;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Decode(c.file, image, c.limits));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_TRUE(image.rgba.empty());
    }
    PAL::RgbaImage image;
    EXPECT_TRUE(Decode(PngClaiming(png, 8, 8), image, PAL::ImageLimits{8, 64}));
}

// A file cut anywhere, or with its compressed data damaged, gives no image.
TEST(ImageDecoder, TruncatedOrCorruptDataFails) {
    const Bytes rgba = Opaque(Pattern(9, 7));
    const Bytes files[] = {TestSupport::EncodePng(9, 7, rgba.data()), Jpeg(9, 7, rgba), Bmp(9, 7, 3, rgba),
                           Png16(9, 7, 4, Samples16(9 * 7 * 4), true)};
    for (const Bytes& file : files) {
        PAL::RgbaImage image;
        ASSERT_TRUE(Decode(file, image));
        // Every cut short of the end marker (PNG, JPEG) or the last row.
        const std::size_t tail = file[0] == 'B' ? 0 : (file[0] == 0xFF ? 2 : 12);
        for (std::size_t size = 0; size + tail < file.size(); ++size) {
            image = PAL::RgbaImage{};
            EXPECT_FALSE(Decode(Bytes(file.begin(), file.begin() + size), image)) << size << " of " << file.size();
            EXPECT_TRUE(image.rgba.empty());
        }
    }
    // Damage inside the compressed data of the PNGs (their checksums then
    // fail) and of the JPEG (a marker where entropy-coded data belongs).
    Bytes png = files[0], png16 = files[3];
    png[png.size() - 20] ^= 0x55;
    png16[png16.size() - 20] ^= 0x55;
    Bytes jpeg = files[1];
    jpeg[jpeg.size() - 10] = 0xFF;
    jpeg[jpeg.size() - 9] = 0xD9;
    for (const Bytes& damaged : {png, png16, jpeg}) {
        PAL::RgbaImage image;
        EXPECT_FALSE(Decode(damaged, image));
    }
}

// Files other programs write: the kinds the decoders read give the same
// pixels as their plainest twin (a 16-bit interlaced PNG as the same picture
// not interlaced, a progressive JPEG as the baseline one, up to the largest
// picture allowed); the kinds they do not read, and BMP headers that point to
// the wrong place, are refused with the true reason, not as damage.
TEST(ImageDecoder, FilesOfOtherProgramsReadOrRefusedWithTheirReason) {
    const auto samples = [](int width, int height, int channels) {
        return Samples16(static_cast<std::size_t>(width) * height * channels);
    };
    const std::vector<std::uint16_t> rgbA = samples(37, 29, 3), rgbaA = samples(37, 29, 4),
                                     greyAlphaA = samples(23, 17, 2);
    const Bytes large = Gradient(3400, 3400);
    Bytes cmyk(20 * 12 * 4);
    for (std::size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<std::uint8_t>(i * 7);

    // An 8-bit BMP of 4 x 2 pixels and one with 5-6-5 bit fields, as the
    // tests above write them, and damage of a few header bytes.
    Bytes palette;
    for (std::uint32_t i = 0; i < 256; ++i) Put(palette, i * 0x010203u, 4);
    const Bytes indexed = HandBmp(4, 2, 8, 0, palette, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes masks;
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) Put(masks, mask, 4);
    const Bytes fields = HandBmp(2, 1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x07});
    const auto withOffset = [](Bytes bmp, std::uint32_t offset) {
        for (int i = 0; i < 4; ++i) bmp[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        return bmp;
    };
    // A 24-bit BMP whose info header size, 40, reads 215.
    Bytes oddHeader = Bmp(16, 8, 3, Pattern(16, 8));
    ASSERT_EQ(oddHeader[14], 40);
    oddHeader[14] = 215;
    // Run-length coded rows: a run of four of one index, end of row, a run
    // of four of another, end of picture.
    const Bytes rle8 = HandBmp(4, 2, 8, 1, palette, {4, 1, 0, 0, 4, 2, 0, 1});
    const Bytes rle4 =
        HandBmp(4, 2, 4, 2, Bytes(palette.begin(), palette.begin() + 64), {4, 0x12, 0, 0, 4, 0x21, 0, 1});
    // A lossless JPEG (start of frame 3) and a JPEG-LS image (start of frame
    // 55) of 2 x 2 grey pixels: headers, a Huffman table, one scan.
    const Bytes lossless = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 2, 0, 2, 1, 1, 0x11, 0, 0xFF, 0xC4, 0, 20, 0x00,
                            1,    0,    0,    0,    0, 0,  0, 0, 0, 0, 0, 0, 0, 0,    0, 0,    0,    0, 0,  0,
                            0xFF, 0xDA, 0,    8,    1, 1,  0, 1, 0, 0, 0x0F, 0xFF, 0xD9};
    const Bytes jpegLs = {0xFF, 0xD8, 0xFF, 0xF7, 0, 11, 8, 0, 2, 0, 2, 1, 1, 0x11, 0,
                          0xFF, 0xDA, 0,    8,    1, 1,  0, 0, 0, 0, 0x00, 0x0F, 0xFF, 0xD9};
    // The frame and scan headers alone of a progressive picture of 8192 x
    // 8192 pixels without subsampling, for a caller whose limits take it.
    const Bytes hugeProgressive = {0xFF, 0xD8, 0xFF, 0xC2, 0,    17, 8, 0x20, 0, 0x20, 0, 3, 1,    0x11,
                                   0,    2,    0x11, 0,    3,    0x11, 0, 0xFF, 0xDA, 0, 12, 3, 1, 0,
                                   2,    0,    3,    0,    0,    0,    1, 0xFF, 0xD9};
    const PAL::ImageLimits hugeLimits{16384, 16384u * 16384u};
    // A scan before any frame header, which libjpeg refuses as damage; the
    // frame header after it (of 16384 x 16384 pixels) is not the file's.
    const Bytes scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0, 0x12, 0x34, 0xFF, 0xC0, 0, 11, 8,
                             0x40, 0,    0x40, 0,    1, 1, 0x11, 0, 0xFF, 0xD9};
    // An editor's own chunk (ancillary, private) before the header chunk;
    // libpng skips it, and takes the header from where it is.
    const auto chunkFirst = [](const Bytes& png) { return WithChunkBeforeHeader(png, "edIt", {'c', 'o', 'g', 's'}); };
    const std::vector<std::uint16_t> greyAlpha8 = samples(8, 8, 2);
    const std::vector<std::uint16_t> rgb8 = samples(8, 8, 3);
    const Bytes rgba8 = Pattern(8, 8);
    // Grey progressive JPEGs of as many scans as given, and their baseline
    // twin: every scan refines to full precision, so the pixels are the same.
    Bytes grey(16 * 16);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 37 + i / 16 * 11);
    const auto scans = [&grey](int count) {
        JpegOptions options{true, 1, 1};
        options.scans = count;
        return Jpeg(16, 16, grey, options);
    };
    // OS/2 BMPs of the second kind (a 64-byte info header, or one cut after
    // its first 40 bytes): an indexed one that reads, and the two
    // compressions OS/2 gives numbers that Windows uses for others: Huffman
    // 1D (3, 1-bit fax coding; Windows' 3 is bit fields) and RLE24 (4, runs
    // of 24-bit pixels; Windows' 4 is a JPEG inside).
    const Bytes os2Indexed = HandBmp(4, 2, 8, 0, palette, {1, 2, 3, 4, 5, 6, 7, 8}, 64);
    const Bytes mono = {0, 0, 0, 0, 255, 255, 255, 0};
    // Huffman 1D rows: a white run of 4 (1011), an end of line (000000000001).
    const Bytes huffmanRows = {0xB0, 0x01, 0xB0, 0x01};
    const Bytes rle24Rows = {4, 10, 20, 30, 0, 0, 4, 40, 50, 60, 0, 1};

    struct Row {
        const char* what;
        Bytes file;
        Bytes twin;       // decodes to the same pixels, within one level
        const char* why;  // or the refusal's reason
        PAL::ImageLimits limits = PAL::kTextureImageLimits;
    };
    const Row rows[] = {
        {"16-bit interlaced RGB png", Png16(37, 29, 3, rgbA, true), Png16(37, 29, 3, rgbA, false), nullptr},
        {"16-bit interlaced RGBA png", Png16(37, 29, 4, rgbaA, true), Png16(37, 29, 4, rgbaA, false), nullptr},
        {"16-bit interlaced grey and alpha png of linear gamma", Png16(23, 17, 2, greyAlphaA, true, 1.0),
         Png16(23, 17, 2, greyAlphaA, false, 1.0), nullptr},
        {"16-bit interlaced RGB png with a transparent colour", Png16(37, 29, 3, rgbA, true, 0, true),
         Png16(37, 29, 3, rgbA, false, 0, true), nullptr},
        {"16-bit interlaced RGB png with a private chunk before its header",
         Png16(37, 29, 3, rgbA, true, 0, false, "edIt"), Png16(37, 29, 3, rgbA, false), nullptr},
        {"16-bit interlaced 8 x 8 RGB png with a private chunk before its header",
         Png16(8, 8, 3, rgb8, true, 0, false, "edIt"), Png16(8, 8, 3, rgb8, false), nullptr},
        {"16-bit interlaced grey and alpha png of linear gamma with a private chunk before its header",
         Png16(8, 8, 2, greyAlpha8, true, 1.0, false, "edIt"), Png16(8, 8, 2, greyAlpha8, false, 1.0), nullptr},
        {"8-bit png with a private chunk before its header", chunkFirst(TestSupport::EncodePng(8, 8, rgba8.data())),
         TestSupport::EncodePng(8, 8, rgba8.data()), nullptr},
        {"png with a private chunk before a header that declares too many pixels",
         chunkFirst(PngClaiming(TestSupport::EncodePng(8, 8, rgba8.data()), 16385, 1)), {},
         "declares 16385 x 1 pixels, more than a picture may have"},
        {"jpeg whose scan comes before its frame header", scanFirst, {}, "is cut short or damaged"},
        {"progressive grey jpeg of 63 scans", scans(63), Jpeg(16, 16, grey, {false, 1, 1}), nullptr},
        {"progressive grey jpeg of 64 scans", scans(64), Jpeg(16, 16, grey, {false, 1, 1}), nullptr},
        {"progressive grey jpeg of 65 scans", scans(65), {}, "is a JPEG of 65 scans, more than the 64 a picture may have"},
        {"OS/2 bmp of 8-bit pixels", os2Indexed, indexed, nullptr},
        {"OS/2 bmp of Huffman 1D compression", HandBmp(4, 2, 1, 3, mono, huffmanRows, 64), {},
         "is an OS/2 BMP of Huffman 1D compression, which it does not read"},
        {"OS/2 bmp of RLE24 compression", HandBmp(4, 2, 24, 4, {}, rle24Rows, 64), {},
         "is an OS/2 BMP of RLE24 compression, which it does not read"},
        {"OS/2 bmp of Huffman 1D compression with a 40-byte header", HandBmp(4, 2, 1, 3, mono, huffmanRows), {},
         "is an OS/2 BMP of Huffman 1D compression, which it does not read"},
        {"OS/2 bmp of RLE24 compression with a 40-byte header", HandBmp(4, 2, 24, 4, {}, rle24Rows), {},
         "is an OS/2 BMP of RLE24 compression, which it does not read"},
        {"progressive jpeg of 3400 x 3400 without subsampling", Jpeg(3400, 3400, large, {true, 3, 1}),
         Jpeg(3400, 3400, large, {false, 3, 1}), nullptr},
        {"bmp pixels at offset 0", withOffset(indexed, 0), {}, "its pixels would start inside its headers or palette"},
        {"bmp pixels inside the palette", withOffset(indexed, 14 + 40 + 1020), {},
         "its pixels would start inside its headers or palette"},
        {"bmp pixels inside the bit fields", withOffset(fields, 14 + 40), {},
         "its pixels would start inside its headers or palette"},
        {"bmp info header of no known size", oddHeader, {}, "the size its header gives is of no known kind"},
        {"RLE8 bmp", rle8, {}, "is an RLE-compressed BMP, which it does not read"},
        {"RLE4 bmp", rle4, {}, "is an RLE-compressed BMP, which it does not read"},
        {"CMYK jpeg", Jpeg(20, 12, cmyk, {false, 4, 1}), {}, "is a CMYK JPEG, which it does not read"},
        {"progressive CMYK jpeg", Jpeg(20, 12, cmyk, {true, 4, 1}), {}, "is a CMYK JPEG, which it does not read"},
        {"lossless jpeg", lossless, {}, "is a lossless JPEG, which it does not read"},
        {"JPEG-LS image", jpegLs, {}, "is a JPEG-LS image, which it does not read"},
        {"progressive jpeg needing more memory than any picture", hugeProgressive, {},
         "needs 384 MiB to decode (it is progressive or of several scans), more than the 101 MiB a picture may take",
         hugeLimits},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PAL::RgbaImage image;
        const bool decoded = Decode(row.file, image, row.limits);
        if (row.why) {
            EXPECT_FALSE(decoded);
            EXPECT_TRUE(image.rgba.empty());
            const std::string said = PAL::DescribeImageFailure(row.file.data(), row.file.size(), row.limits);
            EXPECT_NE(said.find(row.why), std::string::npos) << said;
            continue;
        }
        PAL::RgbaImage twin;
        ASSERT_TRUE(Decode(row.twin, twin, row.limits));
        EXPECT_TRUE(decoded) << PAL::DescribeImageFailure(row.file.data(), row.file.size(), row.limits);
        EXPECT_EQ(image.width, twin.width);
        EXPECT_EQ(image.height, twin.height);
        if (image.rgba.size() != twin.rgba.size()) continue;
        std::size_t off = 0;
        int worst = 0;
        for (std::size_t i = 0; i < twin.rgba.size(); ++i) {
            const int difference = std::abs(image.rgba[i] - twin.rgba[i]);
            off += difference > 1;
            worst = std::max(worst, difference);
        }
        EXPECT_EQ(off, 0u) << "bytes more than one level off; the worst by " << worst;
    }
    // The same pictures, read right, each as a BMP that reads.
    PAL::RgbaImage image;
    EXPECT_TRUE(Decode(indexed, image));
    EXPECT_TRUE(Decode(fields, image));
}

TEST(ReadRegularFile, OnlyRegularFilesWithinTheSizeAreRead) {
    TestSupport::TempFolder folder("pal_read");
    TestSupport::WriteBytes(folder.Path("file.png"), {1, 2, 3, 4, 5});
    ASSERT_EQ(mkfifo(folder.Path("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path("folder.png"));

    Core::ByteBuffer bytes;
    EXPECT_TRUE(PAL::ReadRegularFile(folder.Path("file.png").c_str(), 5, bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_TRUE(PAL::IsRegularFile(folder.Path("file.png").c_str()));
    // A pipe without a writer would block an ordinary open for ever.
    for (const char* name : {"pipe.png", "folder.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PAL::ReadRegularFile(folder.Path(name).c_str(), 1 << 20, bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(PAL::IsRegularFile(folder.Path(name).c_str()));
    }
    EXPECT_FALSE(PAL::ReadRegularFile("/dev/zero", 1 << 20, bytes));
    EXPECT_FALSE(PAL::ReadRegularFile(folder.Path("file.png").c_str(), 4, bytes));
    EXPECT_FALSE(PAL::ReadRegularFile(nullptr, 4, bytes));
}

}  // namespace
