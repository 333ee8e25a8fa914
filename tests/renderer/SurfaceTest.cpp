// Surfaces from files: image orientation and the transparent-pixel fill, raw
// surface files accepted and refused, the test pattern, the power-of-two
// helpers and the stored texture names of save games.

#include "Renderer_Image.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TextureFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TextureTest::Rgba;
using TestSupport::TempFolder;

TEST(PowerOfTwo, TableOfSizes) {
    struct Case {
        int n;
        bool isPowerOfTwo;
        int nearest;
    };
    const Case cases[] = {
        {0, false, 1},    {1, true, 1},      {2, true, 2},        {3, false, 4},     {5, false, 4},
        {6, false, 8},    {7, false, 8},     {24, false, 32},     {96, false, 128},  {200, false, 256},
        {300, false, 256}, {384, false, 512}, {1024, true, 1024}, {-4, false, 1},    {1 << 30, true, 1 << 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Renderer::IsPowerOfTwo(c.n), c.isPowerOfTwo) << c.n;
        EXPECT_EQ(Renderer::NearestPowerOfTwo(c.n), c.nearest) << c.n;
    }
}

TEST(FillTransparentPixel, AveragesOnlyVisibleNeighbours) {
    // 3 x 3, centre transparent.
    std::vector<std::uint8_t> image(3 * 3 * 4, 0);
    auto at = [&](int x, int y) { return &image[static_cast<std::size_t>(y * 3 + x) * 4]; };
    std::uint8_t out[3];

    // All neighbours transparent: the pixel keeps its own colour.
    at(1, 1)[0] = 7, at(1, 1)[1] = 8, at(1, 1)[2] = 9;
    at(0, 0)[0] = 255;  // a transparent neighbour's colour does not count
    Renderer::FillTransparentPixel(image.data(), 3, 3, 1, 1, out);
    EXPECT_EQ(Rgba(out[0], out[1], out[2], 0), Rgba(7, 8, 9, 0));

    // One opaque red neighbour.
    at(2, 2)[0] = 255, at(2, 2)[3] = 255;
    Renderer::FillTransparentPixel(image.data(), 3, 3, 1, 1, out);
    EXPECT_EQ(Rgba(out[0], out[1], out[2], 0), Rgba(255, 0, 0, 0));

    // Two visible neighbours, averaged and truncated: (255 + 0) / 2 = 127,
    // (0 + 101) / 2 = 50.
    at(0, 1)[1] = 101, at(0, 1)[3] = 1;
    Renderer::FillTransparentPixel(image.data(), 3, 3, 1, 1, out);
    EXPECT_EQ(Rgba(out[0], out[1], out[2], 0), Rgba(127, 50, 0, 0));

    // A corner pixel has three neighbours inside the image.
    Renderer::FillTransparentPixel(image.data(), 3, 3, 0, 0, out);
    // Its visible neighbour is (0, 1) only.
    EXPECT_EQ(Rgba(out[0], out[1], out[2], 0), Rgba(0, 101, 0, 0));
}

// The flip skips the clear pixels that have no visible neighbour (most of a
// picture's clear area): every pixel must still come out as filling each one
// by itself gives, on every edge and corner and in images one pixel wide or
// high.
TEST(FillTransparentPixel, TheWholeImageFillsAsEachPixelByItself) {
    std::mt19937 random(11);
    const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 5}, {17, 13}, {64, 40}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        for (int density : {0, 3, 30, 90}) {  // percent of visible pixels
            SCOPED_TRACE(::testing::Message() << width << " x " << height << ", " << density << " % visible");
            Renderer::DecodedImage image;
            image.width = width;
            image.height = height;
            image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
            for (std::size_t p = 0; p < image.rgba.size(); p += 4) {
                for (int c = 0; c < 3; ++c) image.rgba[p + c] = static_cast<std::uint8_t>(random());
                const bool visible = static_cast<int>(random() % 100) < density;
                image.rgba[p + 3] = visible ? static_cast<std::uint8_t>(1 + random() % 255) : 0;
            }
            std::vector<std::uint8_t> expected(image.rgba.size());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* src = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                    std::uint8_t* dst = &expected[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
                    std::copy(src, src + 4, dst);
                    if (src[3] == 0) Renderer::FillTransparentPixel(image.rgba.data(), width, height, x, y, dst);
                }
            std::vector<std::uint8_t> flipped(image.rgba.size());
            Renderer::ToBottomFirstFilled(image, flipped.data());
            EXPECT_EQ(flipped, expected);
            // The texture levels take the same pixels in blue-green-red order.
            std::vector<Renderer::PictureLevel> levels;
            Renderer::MakePictureLevels(Renderer::DecodedImage(image), width, height, false, levels);
            ASSERT_EQ(levels.size(), 1u);
            for (std::size_t p = 0; p < expected.size(); p += 4) std::swap(expected[p], expected[p + 2]);
            EXPECT_EQ(levels[0].bgra, expected);
        }
    }
}

// Top row red, bottom row blue, written top first as image files are.
std::vector<std::uint8_t> TwoBandImage(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * width + x) * 4];
            const bool top = y < height / 2;
            p[0] = top ? 255 : 0;
            p[1] = 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    }
    return rgba;
}

TEST(SurfaceFromImage, BottomRowFirstForEveryFormat) {
    TempFolder folder("surface_images");
    const int width = 16, height = 16;
    const auto pixels = TwoBandImage(width, height);
    const std::string names[] = {"bands.png", "bands.bmp", "bands.jpg", "BANDS2.PNG"};
    for (const std::string& name : names) {
        const std::string path = folder.Path(name);
        ASSERT_TRUE(TestSupport::WriteImage(path, width, height, pixels)) << name;
        Renderer::Surface surface(path);
        ASSERT_FALSE(surface.IsTestPattern()) << name;
        ASSERT_EQ(surface.GetWidth(), width);
        ASSERT_EQ(surface.GetHeight(), height);
        EXPECT_EQ(surface.GetPitch(), width * 4);
        EXPECT_EQ(surface.GetFormat(), 0);
        // JPG is lossy: compare with a tolerance.
        const int tolerance = name.ends_with(".jpg") ? 24 : 0;
        EXPECT_TRUE(TextureTest::Near(surface.GetPixel(3, 0), Rgba(0, 0, 255, 255), tolerance)) << name;
        EXPECT_TRUE(TextureTest::Near(surface.GetPixel(3, height - 1), Rgba(255, 0, 0, 255), tolerance)) << name;
    }
}

TEST(SurfaceFromImage, TransparentPixelsTakeNeighbourColourFromTheSource) {
    TempFolder folder("surface_fill");
    // 4 x 1: red opaque, clear, clear, green opaque. Each clear pixel sees one
    // opaque neighbour and one clear one (earlier fills do not count).
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 1, 2, 3, 0, 4, 5, 6, 0, 0, 255, 0, 255};
    const std::string path = folder.Path("fill.png");
    ASSERT_TRUE(TestSupport::WriteImage(path, 4, 1, pixels));
    Renderer::Surface surface(path);
    ASSERT_FALSE(surface.IsTestPattern());
    EXPECT_EQ(TextureTest::At(surface, 0, 0), Rgba(255, 0, 0, 255));
    EXPECT_EQ(TextureTest::At(surface, 1, 0), Rgba(255, 0, 0, 0));
    EXPECT_EQ(TextureTest::At(surface, 2, 0), Rgba(0, 255, 0, 0));
    EXPECT_EQ(TextureTest::At(surface, 3, 0), Rgba(0, 255, 0, 255));
}

TEST(SurfaceFromFile, TestPatternForEveryUnusableFile) {
    TempFolder folder("surface_refused");
    // A corrupt image whose bytes would make a valid raw header: still the
    // pattern, never a raw parse.
    std::vector<std::uint8_t> rawLooking = TextureTest::RawSurfaceBytes(0, 1, 1, 4, {9, 9, 9, 9});
    TestSupport::WriteBytes(folder.Path("corrupt.png"), rawLooking);
    TestSupport::WriteBytes(folder.Path("huge.surf"), TextureTest::RawSurfaceBytes(0, 1 << 20, 1 << 20, 0, {}));
    TestSupport::WriteBytes(folder.Path("overflow.surf"),
                            TextureTest::RawSurfaceBytes(0, 0x40000000, 0x40000000, 0, {1, 2, 3, 4}));
    TestSupport::WriteBytes(folder.Path("negative.surf"), TextureTest::RawSurfaceBytes(0, -2, 2, 0, {}));
    TestSupport::WriteBytes(folder.Path("zero.surf"), TextureTest::RawSurfaceBytes(0, 0, 5, 0, {}));
    TestSupport::WriteBytes(folder.Path("short.surf"),
                            TextureTest::RawSurfaceBytes(0, 2, 2, 8, std::vector<std::uint8_t>(15, 1)));
    TestSupport::WriteBytes(folder.Path("header.surf"), {1, 0, 0, 0, 2, 0, 0});
    TestSupport::WriteBytes(folder.Path("toolarge.png"), TextureTest::PngHeaderClaiming(100000, 4));

    const std::string names[] = {"",
                                 folder.Path("missing.tga"),
                                 folder.Path("missing.png"),
                                 folder.Path("corrupt.png"),
                                 folder.Path("huge.surf"),
                                 folder.Path("overflow.surf"),
                                 folder.Path("negative.surf"),
                                 folder.Path("zero.surf"),
                                 folder.Path("short.surf"),
                                 folder.Path("header.surf"),
                                 folder.Path("toolarge.png")};
    for (const std::string& name : names) {
        Renderer::Surface surface(name);
        EXPECT_TRUE(surface.IsTestPattern()) << name;
        ASSERT_EQ(surface.GetWidth(), 256) << name;
        ASSERT_EQ(surface.GetHeight(), 256) << name;
        EXPECT_EQ(surface.GetPitch(), 1024);
        EXPECT_EQ(surface.GetPixelBytes(), 256u * 256u * 4u);
        EXPECT_EQ(TextureTest::At(surface, 0, 0), Rgba(0, 0, 0, 255));
        EXPECT_EQ(TextureTest::At(surface, 5, 3), Rgba(6, 6, 6, 255));
        EXPECT_EQ(TextureTest::At(surface, 255, 1), Rgba(254, 254, 254, 255));
    }
}

// A pipe, a folder or a device under an image or raw name gives the test
// pattern at once: nothing is opened that could block or never end.
TEST(SurfaceFromFile, TestPatternForWhatIsNotARegularFile) {
    TempFolder folder("surface_special");
    ASSERT_EQ(mkfifo(folder.Path("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.Path("pipe.surf").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path("folder.png"));
    std::filesystem::create_directory(folder.Path("folder.surf"));
    for (const std::string& name : {folder.Path("pipe.png"), folder.Path("pipe.surf"), folder.Path("folder.png"),
                                    folder.Path("folder.surf"), std::string("/dev/zero")}) {
        std::atomic<bool> done{false};
        // Should the load block on the pipe, a writer comes along to free it
        // and the test fails instead of hanging.
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) {
                ADD_FAILURE() << name << " blocked";
                const int fd = open(name.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
        });
        Renderer::Surface surface(name);
        done = true;
        watchdog.join();
        EXPECT_TRUE(surface.IsTestPattern()) << name;
    }
}

// A picture that is there but unusable is named on stderr with the reason,
// once however often it is loaded; a missing one is not (nothing to edit).
TEST(SurfaceFromFile, DamagedFileNamedOnceWithItsReason) {
    TempFolder folder("surface_named");
    const int side = 8;
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("good.png"), side, side, TwoBandImage(side, side)));
    std::vector<std::uint8_t> cut = TestSupport::ReadBytes(folder.Path("good.png"));
    cut.resize(cut.size() / 2);
    // A JPEG whose frame header claims 20000 x 20000 pixels, and nothing after.
    const std::vector<std::uint8_t> hugeJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x4E, 0x20, 0x4E, 0x20,
                                                0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    std::filesystem::create_directory(folder.Path("folder.png"));
    const struct {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* why;  // null: no line
    } rows[] = {
        {"garbage.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, "is not a PNG, JPEG or BMP image"},
        {"empty.png", {}, "is empty"},
        {"huge.png", TextureTest::PngHeaderClaiming(20000, 20000), "declares 20000 x 20000 pixels"},
        {"huge.jpg", hugeJpeg, "declares 20000 x 20000 pixels"},
        {"cut.png", cut, "is cut short or damaged"},
        {"folder.png", {}, "is not a regular file"},
        {"short.surf", TextureTest::RawSurfaceBytes(0, 2, 2, 8, std::vector<std::uint8_t>(15, 1)), "is cut short"},
        {"absurd.surf", TextureTest::RawSurfaceBytes(0, 20000, 20000, 0, {}), "declares 20000 x 20000 pixels"},
        {"missing.png", {}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = folder.Path(row.file);
        if (row.why && std::string(row.file) != "folder.png") TestSupport::WriteBytes(path, row.bytes);
        testing::internal::CaptureStderr();
        for (int load = 0; load < 3; ++load) EXPECT_TRUE(Renderer::Surface(path).IsTestPattern());
        const std::string said = testing::internal::GetCapturedStderr();
        if (!row.why) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(said.rfind("Picture " + path + ": ", 0), 0u) << said;
        EXPECT_NE(said.find(row.why), std::string::npos) << said;
        EXPECT_NE(said.find("; the grey test pattern is shown instead.\n"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(SurfaceFromFile, RawSurfaceReadAsStored) {
    TempFolder folder("surface_raw");
    // 2 x 2, bottom row first; a format and pitch that are kept as read, and
    // trailing bytes that are ignored.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99};
    TestSupport::WriteBytes(folder.Path("tile.surf"), TextureTest::RawSurfaceBytes(3, 2, 2, 12, pixels));
    Renderer::Surface surface(folder.Path("tile.surf"));
    ASSERT_FALSE(surface.IsTestPattern());
    EXPECT_EQ(surface.GetFormat(), 3);
    EXPECT_EQ(surface.GetWidth(), 2);
    EXPECT_EQ(surface.GetHeight(), 2);
    EXPECT_EQ(surface.GetPitch(), 12);
    ASSERT_EQ(surface.GetPixelBytes(), 16u);
    EXPECT_EQ(TextureTest::At(surface, 0, 0), Rgba(1, 2, 3, 4));
    EXPECT_EQ(TextureTest::At(surface, 1, 1), Rgba(13, 14, 15, 16));
}

TEST(SurfaceBlank, ZeroedWithPitchFromWidth) {
    Renderer::Surface surface(3, 2, 0);
    EXPECT_EQ(surface.GetPitch(), 12);
    ASSERT_EQ(surface.GetPixelBytes(), 24u);
    for (std::size_t i = 0; i < surface.GetPixelBytes(); ++i) EXPECT_EQ(surface.GetPixels()[i], 0);
    EXPECT_EQ(surface.GetPixel(3, 0), nullptr);
    EXPECT_EQ(surface.GetPixel(0, -1), nullptr);

    Renderer::Surface absurd(-1, 1 << 30, 0);
    EXPECT_EQ(absurd.GetWidth(), 0);
    EXPECT_EQ(absurd.GetPixelBytes(), 0u);
}

TEST(StoredTexturePath, ResolvedUnderTheResourcesFolderOnly) {
    TestSupport::ExecutableDirectory executableDirectory("/games/cogsley");
    struct Case {
        const char* stored;
        bool accepted;
        const char* full;
    };
    const Case cases[] = {
        {"Sprites\\Player.png", true, "/games/cogsley\\Resources\\Sprites\\Player.png"},
        {"Sprites/Player.png", true, "/games/cogsley\\Resources\\Sprites/Player.png"},
        {"a..b.png", true, "/games/cogsley\\Resources\\a..b.png"},
        {"", false, ""},
        {"\\Sprites\\Player.png", false, ""},
        {"/etc/passwd", false, ""},
        {"C:\\Windows\\x.png", false, ""},
        {"..\\..\\secret.png", false, ""},
        {"Sprites\\..\\..\\x.png", false, ""},
        {"Sprites/../x.png", false, ""},
        {"Sprites\\..", false, ""},
    };
    for (const Case& c : cases) {
        Core::String full("unchanged");
        EXPECT_EQ(Renderer::ResolveStoredTexturePath(c.stored, full), c.accepted) << c.stored;
        EXPECT_EQ(full.ToStdString(), c.accepted ? c.full : "unchanged") << c.stored;
    }
    Core::String ignored;
    EXPECT_FALSE(Renderer::ResolveStoredTexturePath(std::string_view("a\0b.png", 7), ignored));

    // Saving strips the install folder; a name outside it stays as it is
    // (and is refused when read back).
    EXPECT_EQ(Renderer::MakeStoredTexturePath("/games/cogsley\\Resources\\Sprites\\Player.png").ToStdString(),
              "Sprites\\Player.png");
    EXPECT_EQ(Renderer::MakeStoredTexturePath("/games/cogsley/Resources/Fonts/a.png").ToStdString(), "Fonts/a.png");
    EXPECT_EQ(Renderer::MakeStoredTexturePath("/elsewhere/x.png").ToStdString(), "/elsewhere/x.png");
}

}  // namespace
