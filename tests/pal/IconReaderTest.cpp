/*
 * Builds ICO files in memory byte by byte: a header, 16-byte directory entries, then uncompressed
 * bitmap or PNG payloads. It checks that PAL::DecodeIcon and PAL::LoadIcon turn them into
 * top-row-first RGBA. Transparency comes from the AND mask when the bitmap has no usable alpha,
 * and the largest entry is the one decoded. Truncated, corrupt, oversized, cursor and
 * non-regular-file inputs must return false and leave the image empty. Every multi-byte field is
 * written little-endian through Put16 and Put32.
 */
#include "PAL_IconReader.h"
#include "PalTestSupport.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

struct Entry {
    int width, height, bits;
    Bytes payload;
};

// Header fields are: reserved 0, the type (1 here, 2 makes a cursor), and the entry count. A
// dimension of 256 is stored as the byte 0. Payload offsets start after the header and directory,
// so a single entry begins at 6 + 16 = 22, and each later payload follows the previous one.
Bytes MakeIco(const std::vector<Entry>& entries, unsigned type = 1) {
    Bytes b;
    Put16(b, 0);
    Put16(b, type);
    Put16(b, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const Entry& e : entries) {
        b.push_back(e.width >= 256 ? 0 : e.width);
        b.push_back(e.height >= 256 ? 0 : e.height);
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, e.bits);
        Put32(b, static_cast<std::uint32_t>(e.payload.size()));
        Put32(b, offset);
        offset += static_cast<std::uint32_t>(e.payload.size());
    }
    for (const Entry& e : entries) b.insert(b.end(), e.payload.begin(), e.payload.end());
    return b;
}

// rgba is top row first; `transparent` marks AND-mask bits, top row first.
Bytes MakeDib(int width, int height, int bits, const Bytes& rgba, const std::vector<bool>& transparent) {
    Bytes b;
    // This is a 40-byte info header. The height is doubled because the payload holds the colour
    // rows followed by the mask rows.
    Put32(b, 40);
    Put32(b, width);
    Put32(b, 2 * height);
    Put16(b, 1);
    Put16(b, bits);
    // These six zero fields include compression at header offset 16, so the bitmap is stored
    // uncompressed.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    const int bpp = bits / 8;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits is 9 bytes, stored as 12.
    const int stride = (width * bpp + 3) & ~3;
    // Rows are written bottom row first, with channels swapped to blue, green, red and then alpha.
    // The decoder must undo both.
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgba[(y * width + x) * 4];
            row[x * bpp + 0] = p[2];
            row[x * bpp + 1] = p[1];
            row[x * bpp + 2] = p[0];
            if (bpp == 4) row[x * bpp + 3] = p[3];
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    // The mask uses one bit per pixel, with the most significant bit as the leftmost pixel. Rows
    // are padded to 32 bits, so a width of 3 takes 4 bytes.
    const int maskStride = ((width + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < width; ++x) {
            if (transparent[y * width + x]) row[x / 8] |= 0x80 >> (x % 8);
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

Bytes MakePng(int width, int height, const Bytes& rgba) { return TestSupport::EncodePng(width, height, rgba.data()); }

Bytes Pattern(int width, int height, int seed) {
    Bytes rgba(width * height * 4);
    // Bytes vary with index and seed, so images made with different seeds differ.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + seed);
    return rgba;
}

bool Decode(const Bytes& bytes, PAL::IconImage* image) { return PAL::DecodeIcon(bytes.data(), bytes.size(), image); }

TEST(IconReaderTest, Decodes32BitBitmapsTopRowFirst) {
    // Red, half-transparent green / blue, fully transparent white.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
    PAL::IconImage image;
    // All mask bits are clear, so the alpha stored in the pixels must pass through unchanged. That
    // includes 128 and 0.
    ASSERT_TRUE(Decode(MakeIco({{2, 2, 32, MakeDib(2, 2, 32, rgba, {false, false, false, false})}}), &image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba, rgba);
}

TEST(IconReaderTest, TakesTransparencyFromTheAndMaskWithoutAlpha) {
    // 24-bit, 3 wide (rows padded to 12 bytes): the mask decides.
    Bytes rgba = Pattern(3, 2, 1);
    const std::vector<bool> mask = {false, true, false, true, false, false};
    PAL::IconImage image;
    ASSERT_TRUE(Decode(MakeIco({{3, 2, 24, MakeDib(3, 2, 24, rgba, mask)}}), &image));
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(image.rgba[i * 4 + c], rgba[i * 4 + c]) << i;
        EXPECT_EQ(image.rgba[i * 4 + 3], mask[i] ? 0 : 255) << i;
    }
    // An old 32-bit icon whose alpha is all zero does the same.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    ASSERT_TRUE(Decode(MakeIco({{3, 2, 32, MakeDib(3, 2, 32, rgba, mask)}}), &image));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.rgba[i * 4 + 3], mask[i] ? 0 : 255) << i;
}

TEST(IconReaderTest, PicksTheLargestEntryIncludingPng) {
    const Bytes big = Pattern(32, 32, 5);
    // The 32 x 32 PNG is the middle entry, so the choice must come from size, not from position.
    const Bytes ico = MakeIco({{16, 16, 32, MakeDib(16, 16, 32, Pattern(16, 16, 2), std::vector<bool>(256))},
                               {32, 32, 32, MakePng(32, 32, big)},
                               {24, 24, 24, MakeDib(24, 24, 24, Pattern(24, 24, 3), std::vector<bool>(576))}});
    PAL::IconImage image;
    ASSERT_TRUE(Decode(ico, &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.rgba, big);
}

TEST(IconReaderTest, TruncatedOrCorruptFilesFailCleanly) {
    const std::vector<Bytes> valid = {
        MakeIco({{2, 2, 32, MakeDib(2, 2, 32, Pattern(2, 2, 9), {false, true, false, true})}}),
        MakeIco({{5, 3, 24, MakeDib(5, 3, 24, Pattern(5, 3, 4), std::vector<bool>(15))}}),
        MakeIco({{4, 4, 32, MakePng(4, 4, Pattern(4, 4, 7))}}),
    };
    PAL::IconImage image;
    for (const Bytes& file : valid) {
        ASSERT_TRUE(Decode(file, &image));
        // Every strict prefix: the directory promises more than is there.
        for (std::size_t size = 0; size < file.size(); ++size) {
            // Reset before each call so that leftovers from the successful decode cannot hide a
            // failure.
            image = PAL::IconImage();
            Bytes cut(file.begin(), file.begin() + size);
            EXPECT_FALSE(Decode(cut, &image)) << size << " of " << file.size();
            EXPECT_EQ(image.width, 0);
            EXPECT_TRUE(image.rgba.empty());
        }
    }

    auto corrupt = [&](std::size_t at, std::uint8_t value) {
        Bytes b = valid[0];
        b[at] = value;
        return b;
    };
    // The offset of the only payload in valid[0]. The corrupt offsets below are counted from here
    // and from the directory entry at 6.
    const std::size_t dib = 6 + 16;
    // The field offsets work out as follows. Byte 4 is the count. Entry bytes 11 and 15 are the
    // top bytes of size and offset. Payload byte 14 is the bit count. Bytes 7 and 11 are the top
    // bytes of width and height. Setting byte 5 makes the width 0x13 * 256 + 2 = 4866.
    const Bytes bad[] = {
        MakeIco({{2, 2, 32, MakeDib(2, 2, 32, Pattern(2, 2, 9), std::vector<bool>(4))}}, 2),  // a cursor
        MakeIco({}),                                                                          // no entries
        corrupt(4, 200),              // more entries than the file holds
        corrupt(6 + 15, 0x7F),        // image offset far past the end
        corrupt(6 + 11, 0x7F),        // image size far past the end
        corrupt(dib + 14, 8),         // 8-bit palette images are not read
        corrupt(dib + 16, 1),         // compressed
        corrupt(dib + 7, 0x80),       // negative width
        corrupt(dib + 11, 0x80),      // negative height
        corrupt(dib + 5, 0x13),       // width 4866
        corrupt(dib + 0, 0xFF),       // header size larger than the image
        Bytes{0x89, 'P', 'N', 'G'},
    };
    for (const Bytes& b : bad) {
        image = PAL::IconImage();
        EXPECT_FALSE(Decode(b, &image));
        EXPECT_TRUE(image.rgba.empty());
    }
    // A null buffer must fail even when a nonzero size is given.
    EXPECT_FALSE(PAL::DecodeIcon(nullptr, 100, &image));
}

// Icons are at most 256 x 256: larger entries are refused from their headers.
TEST(IconReaderTest, ImagesAbove256AreRefused) {
    struct Case {
        const char* what;
        Bytes ico;
        bool accepted;
    };
    // The directory byte reads 0 for both 256 and 257, so only the PNG or bitmap header can tell
    // the two sizes apart.
    const Case cases[] = {
        {"png 256 x 256", MakeIco({{256, 256, 32, MakePng(256, 256, Pattern(256, 256, 1))}}), true},
        {"png 257 x 1", MakeIco({{0, 1, 32, MakePng(257, 1, Pattern(257, 1, 1))}}), false},
        {"bitmap 257 x 1", MakeIco({{0, 1, 32, MakeDib(257, 1, 32, Pattern(257, 1, 1), std::vector<bool>(257))}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAL::IconImage image;
        EXPECT_EQ(Decode(c.ico, &image), c.accepted);
    }
}

TEST(IconReaderTest, LoadsFromAnEnginePath) {
    TestSupport::TempFolder tree("pal_icon");
    std::filesystem::create_directories(tree.Root() / "Resources" / "GameIcon");
    const Bytes ico = MakeIco({{4, 4, 32, MakePng(4, 4, Pattern(4, 4, 1))}});
    // Binary mode keeps the bytes exactly as built.
    std::ofstream(tree.Root() / "Resources" / "GameIcon" / "GameIcon.ico", std::ios::binary)
        .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    PAL::IconImage image;
    // The path uses engine form with backslashes and must resolve onto the native tree.
    EXPECT_TRUE(PAL::LoadIcon((tree.Str() + "\\Resources\\GameIcon\\GameIcon.ico").c_str(), &image));
    EXPECT_EQ(image.width, 4);
    EXPECT_FALSE(PAL::LoadIcon((tree.Str() + "\\Resources\\GameIcon\\Missing.ico").c_str(), &image));
    EXPECT_FALSE(PAL::LoadIcon(nullptr, &image));
    // A pipe under the icon's name is not opened (it would block).
    ASSERT_EQ(mkfifo((tree.Root() / "Resources" / "GameIcon" / "Pipe.ico").c_str(), 0600), 0);
    EXPECT_FALSE(PAL::LoadIcon((tree.Str() + "\\Resources\\GameIcon\\Pipe.ico").c_str(), &image));
}

}  // namespace
