// Texture levels as the image loader makes them: level 0 exactly the fitted
// image, every further level made from the one above and close to a level
// resampled from the whole image; the 2 x 2 average; and the worker threads
// that prepare pictures ahead (no window needed: these also run under
// ThreadSanitizer).

#include "Renderer_Image.h"
#include "Renderer_PictureLoader.h"
#include "Renderer_Surface.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Renderer::DecodedImage;
using Renderer::PictureLevel;

// Pictures drawn in code, rows top first.
DecodedImage Blank(int width, int height) {
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return image;
}

std::uint8_t* PixelAt(DecodedImage& image, int x, int y) {
    return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

// Smooth colour ramps with soft waves and a little grain, opaque.
DecodedImage PhotoLike(int width, int height) {
    DecodedImage image = Blank(width, height);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = PixelAt(image, x, y);
            const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
            const float wave = 40.0f * std::sin(u * 9.0f) * std::cos(v * 7.0f);
            p[0] = static_cast<std::uint8_t>(std::clamp(40.0f + 170.0f * u + wave + grain(random), 0.0f, 255.0f));
            p[1] = static_cast<std::uint8_t>(std::clamp(200.0f - 120.0f * v - wave + grain(random), 0.0f, 255.0f));
            p[2] = static_cast<std::uint8_t>(std::clamp(90.0f + 80.0f * u * v + grain(random), 0.0f, 255.0f));
            p[3] = 255;
        }
    return image;
}

// A strip of cells, each an opaque shape with hard edges on a clear
// background whose colour is not the shape's (what a fill must not show).
DecodedImage SharpStrip(int cells, int cell) {
    DecodedImage image = Blank(cells * cell, cell);
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cells * cell; ++x) {
            std::uint8_t* p = PixelAt(image, x, y);
            const int c = x / cell, cx = x % cell;
            const float dx = static_cast<float>(cx) - cell / 2.0f, dy = static_cast<float>(y) - cell / 2.0f;
            const bool inside = (c % 2 == 0) ? std::hypot(dx, dy) < cell * 0.4f
                                             : (std::abs(dx) < cell * 0.3f && std::abs(dy) < cell * 0.2f);
            if (inside) {
                p[0] = static_cast<std::uint8_t>(60 * c + 30);
                p[1] = static_cast<std::uint8_t>(255 - cx);
                p[2] = static_cast<std::uint8_t>(y);
                p[3] = 255;
            } else {
                p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 0;
            }
        }
    return image;
}

// An odd size: a ramp with a clear hole and a soft-edged band.
DecodedImage OddSized(int width, int height) {
    DecodedImage image = PhotoLike(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = PixelAt(image, x, y);
            if (x > width / 5 && x < width / 2 && y > height / 3 && y < height * 2 / 3) p[3] = 0;
            if (y > height * 4 / 5) p[3] = static_cast<std::uint8_t>(255 - (y - height * 4 / 5) * 255 / (height / 5 + 1));
        }
    return image;
}

// A level as it was made before levels came from the level above: the whole
// image resampled to the level's size, then filled and turned bottom first,
// in the byte order of PictureLevel.
PictureLevel ResampledFromTheWholeImage(const DecodedImage& source, int width, int height) {
    DecodedImage scaled;
    Renderer::ScaleImage(source, width, height, scaled);
    PictureLevel level;
    level.width = width;
    level.height = height;
    level.bgra.resize(scaled.rgba.size());
    Renderer::ToBottomFirstFilled(scaled, level.bgra.data());
    for (std::size_t p = 0; p + 3 < level.bgra.size(); p += 4) std::swap(level.bgra[p], level.bgra[p + 2]);
    return level;
}

// How far two levels of one size differ as shown: per channel, colours taken
// times their alpha (what blending puts on the screen), and alpha itself.
struct Difference {
    int largest = 0;
    double mean = 0.0;
};
Difference Compare(const PictureLevel& a, const PictureLevel& b) {
    Difference difference;
    double sum = 0.0;
    for (std::size_t p = 0; p < a.bgra.size(); p += 4) {
        for (int c = 0; c < 4; ++c) {
            int va = a.bgra[p + c], vb = b.bgra[p + c];
            if (c < 3) {
                va = (va * a.bgra[p + 3] + 127) / 255;
                vb = (vb * b.bgra[p + 3] + 127) / 255;
            }
            const int d = std::abs(va - vb);
            difference.largest = std::max(difference.largest, d);
            sum += d;
        }
    }
    difference.mean = a.bgra.empty() ? 0.0 : sum / static_cast<double>(a.bgra.size());
    return difference;
}

TEST(PictureLevels, LevelZeroUnchangedAndTheOthersCloseToResamplingTheWholeImage) {
    TestSupport::TempFolder folder("picture_levels");
    struct Case {
        const char* name;
        DecodedImage image;
        bool npot;
    };
    Case cases[] = {
        {"photo.png", PhotoLike(640, 480), true},
        {"strip.png", SharpStrip(4, 256), true},
        {"odd.png", OddSized(707, 783), true},
        {"odd_fitted.png", OddSized(707, 783), false},  // level 0 scaled to 512 x 1024
    };
    // Levels 1 to 3 (a pixel standing for up to 8 x 8 of level 0) must match
    // closely: on average within one step of 255, and the largest
    // differences (a sharp clear edge, where the resampler's kernel rings
    // and the 2 x 2 average does not) within a quarter of the range. On the
    // coarser levels a resample of the whole image weighted each pixel by a
    // kernel spread over the whole level (the centre counting most), while
    // a chain of averages weighs the covered area evenly: they differ by
    // that, and the 1 x 1 level is checked against the plain alpha-weighted
    // average below instead.
    constexpr int kLargest = 64;
    constexpr double kFineMean = 1.0, kCoarseMean = 24.0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        ASSERT_TRUE(TestSupport::WriteImage(path, c.image.width, c.image.height, c.image.rgba));
        Renderer::PreparedPicture picture;
        ASSERT_TRUE(Renderer::PreparePicture(path, c.npot, 16384, true, picture));
        EXPECT_EQ(picture.width, c.image.width);
        EXPECT_EQ(picture.height, c.image.height);
        const int fittedWidth = c.npot ? c.image.width : Renderer::NearestPowerOfTwo(c.image.width);
        const int fittedHeight = c.npot ? c.image.height : Renderer::NearestPowerOfTwo(c.image.height);
        ASSERT_FALSE(picture.levels.empty());
        for (std::size_t l = 0; l < picture.levels.size(); ++l) {
            const PictureLevel& level = picture.levels[l];
            const int width = std::max(1, fittedWidth >> l), height = std::max(1, fittedHeight >> l);
            ASSERT_EQ(level.width, width) << "level " << l;
            ASSERT_EQ(level.height, height) << "level " << l;
            const PictureLevel reference = ResampledFromTheWholeImage(c.image, width, height);
            if (l == 0) {
                EXPECT_TRUE(level.bgra == reference.bgra) << "level 0 must be byte for byte what it was";
                continue;
            }
            const Difference difference = Compare(level, reference);
            EXPECT_LE(difference.largest, kLargest) << "level " << l;
            EXPECT_LE(difference.mean, l <= 3 ? kFineMean : kCoarseMean) << "level " << l;
        }
        const PictureLevel& last = picture.levels.back();
        ASSERT_EQ(std::make_pair(last.width, last.height), std::make_pair(1, 1));
        if (c.npot && Renderer::IsPowerOfTwo(c.image.width) && Renderer::IsPowerOfTwo(c.image.height)) {
            // Sides that halve all the way: the last level is the image's
            // alpha-weighted average (up to the rounding of each step).
            double alpha = 0.0, colour[3] = {0.0, 0.0, 0.0}, plain[3] = {0.0, 0.0, 0.0};
            for (std::size_t p = 0; p < c.image.rgba.size(); p += 4) {
                alpha += c.image.rgba[p + 3];
                for (int k = 0; k < 3; ++k) {
                    colour[k] += static_cast<double>(c.image.rgba[p + k]) * c.image.rgba[p + 3];
                    plain[k] += c.image.rgba[p + k];
                }
            }
            const double pixels = static_cast<double>(c.image.rgba.size() / 4);
            const int bgr[3] = {2, 1, 0};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(last.bgra[static_cast<std::size_t>(bgr[k])],
                            alpha > 0 ? colour[k] / alpha : plain[k] / pixels, 3.0)
                    << "channel " << k;
            EXPECT_NEAR(last.bgra[3], alpha / pixels, 3.0);
        }

        // Without mipmaps: level 0 alone, the same bytes.
        Renderer::PreparedPicture single;
        ASSERT_TRUE(Renderer::PreparePicture(path, c.npot, 16384, false, single));
        ASSERT_EQ(single.levels.size(), 1u);
        EXPECT_TRUE(single.levels[0].bgra == picture.levels[0].bgra);
    }
}

// Pictures are made in recycled blocks that still hold an earlier picture's
// bytes: every byte of every level is written again, so the levels are the
// same as those made in fresh memory.
TEST(PictureLevels, LevelsMadeInRecycledBlocksAreTheSameAsInFreshOnes) {
    TestSupport::TempFolder folder("picture_recycled");
    struct Case {
        const char* name;
        DecodedImage image;
        bool npot;
    };
    Case cases[] = {
        {"odd.png", OddSized(301, 217), true},
        {"odd_fitted.png", OddSized(301, 217), false},
        {"strip.bmp", SharpStrip(3, 128), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        ASSERT_TRUE(TestSupport::WriteImage(path, c.image.width, c.image.height, c.image.rgba));
        Core::ReleaseRecycledBlocks();
        Renderer::PreparedPicture fresh;
        ASSERT_TRUE(Renderer::PreparePicture(path, c.npot, 16384, true, fresh));

        // Blocks of every size the picture takes, full of another picture's
        // bytes, some with clear alpha, in the store.
        std::vector<std::size_t> sizes{static_cast<std::size_t>(c.image.width) * c.image.height * 4};
        for (const PictureLevel& level : fresh.levels) sizes.push_back(level.bgra.size());
        std::vector<const std::uint8_t*> junkBlocks;
        for (int round = 0; round < 2; ++round) {
            std::vector<Core::ByteBuffer> junk;
            for (std::size_t size : sizes) {
                Core::ByteBuffer& block = junk.emplace_back(size);
                for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<std::uint8_t>(i % 4 == 3 ? i % 2 : 0xA5 + i);
                junkBlocks.push_back(block.data());
            }
        }
        ASSERT_GT(Core::GetRecycledBlockCount(), 0u);

        Renderer::PreparedPicture again;
        ASSERT_TRUE(Renderer::PreparePicture(path, c.npot, 16384, true, again));
        ASSERT_EQ(again.levels.size(), fresh.levels.size());
        EXPECT_NE(std::find(junkBlocks.begin(), junkBlocks.end(), again.levels[0].bgra.data()), junkBlocks.end())
            << "level 0 was not made in a block from the store";
        for (std::size_t l = 0; l < fresh.levels.size(); ++l) {
            EXPECT_EQ(again.levels[l].width, fresh.levels[l].width) << "level " << l;
            EXPECT_EQ(again.levels[l].height, fresh.levels[l].height) << "level " << l;
            EXPECT_TRUE(again.levels[l].bgra == fresh.levels[l].bgra) << "level " << l;
        }
    }
    Core::ReleaseRecycledBlocks();
}

TEST(PictureLevels, SidesLimitedToTheLargestSizeAndUndecodableFilesRefused) {
    TestSupport::TempFolder folder("picture_limits");
    const std::string path = folder.Path("wide.png");
    const DecodedImage image = PhotoLike(300, 40);
    ASSERT_TRUE(TestSupport::WriteImage(path, image.width, image.height, image.rgba));
    Renderer::PreparedPicture picture;
    ASSERT_TRUE(Renderer::PreparePicture(path, true, 64, true, picture));
    EXPECT_EQ(picture.width, 300);  // the file's own size
    ASSERT_EQ(picture.levels.size(), 7u);  // 64 x 40, 32 x 20, 16 x 10, 8 x 5, 4 x 2, 2 x 1, 1 x 1
    EXPECT_EQ(std::make_pair(picture.levels[0].width, picture.levels[0].height), std::make_pair(64, 40));
    EXPECT_EQ(std::make_pair(picture.levels[3].width, picture.levels[3].height), std::make_pair(8, 5));
    EXPECT_EQ(std::make_pair(picture.levels[4].width, picture.levels[4].height), std::make_pair(4, 2));

    TestSupport::WriteBytes(folder.Path("cut.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    for (const std::string& name : {folder.Path("missing.png"), folder.Path("cut.png"), std::string()}) {
        EXPECT_FALSE(Renderer::PreparePicture(name, true, 4096, true, picture)) << name;
        EXPECT_TRUE(picture.levels.empty()) << name;
    }
}

TEST(PictureLevels, HalvingAveragesByAlpha) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::uint8_t> rgba;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"opaque block: plain average, rounded", 2, 2,
         {10, 20, 30, 255, 11, 20, 30, 255, 10, 21, 30, 255, 10, 20, 31, 255}, {10, 20, 30, 255}},
        {"clear pixels lend no colour", 2, 2, {200, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0},
         {200, 0, 0, 64}},
        {"weighted by alpha", 2, 2, {100, 0, 0, 192, 0, 100, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0}, {75, 25, 0, 64}},
        {"all clear: their own average", 2, 2, {8, 0, 0, 0, 0, 8, 0, 0, 0, 0, 8, 0, 4, 4, 4, 0}, {3, 3, 3, 0}},
        {"a side of 1 stays", 4, 1, {0, 0, 0, 255, 100, 100, 100, 255, 50, 0, 0, 0, 0, 0, 0, 0},
         {50, 50, 50, 255, 25, 0, 0, 0}},
        {"a column", 1, 2, {0, 0, 0, 255, 255, 255, 255, 255}, {128, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        DecodedImage source;
        source.width = c.width;
        source.height = c.height;
        source.rgba.assign(c.rgba.data(), c.rgba.data() + c.rgba.size());
        DecodedImage out;
        Renderer::HalveImage(source, out);
        EXPECT_EQ(out.width, std::max(1, c.width / 2)) << c.what;
        EXPECT_EQ(out.height, std::max(1, c.height / 2)) << c.what;
        EXPECT_EQ(out.rgba, c.expected) << c.what;
    }
}

// Many pictures prepared by the workers, waited for in another order than
// asked (some before a worker took them), equal to preparing them here; a
// loader destroyed with work queued and running neither hangs nor leaks.
TEST(PictureLoader, WorkersPrepareWhatPreparingHereGives) {
    TestSupport::TempFolder folder("picture_loader");
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        const std::string path = folder.Path("p" + std::to_string(i) + ".png");
        const DecodedImage image = i % 2 ? PhotoLike(200 + i * 13, 150 + i * 7) : SharpStrip(2, 64 + i * 8);
        ASSERT_TRUE(TestSupport::WriteImage(path, image.width, image.height, image.rgba));
        names.push_back(path);
    }
    names.push_back(folder.Path("missing.png"));
    names.push_back(names[3]);  // twice

    Renderer::PictureLoader loader(4);
    std::vector<std::shared_ptr<Renderer::PictureLoader::Job>> jobs;
    for (std::size_t i = 0; i < names.size(); ++i) jobs.push_back(loader.Submit(names[i], i % 3 != 0, 4096, i % 2 == 0));
    EXPECT_GE(loader.GetWorkerCount(), 1);
    for (std::size_t i = names.size(); i-- > 0;) {
        Renderer::PictureLoader::Job& job = *jobs[i];
        loader.Wait(job);
        loader.Wait(job);  // waiting again returns at once
        Renderer::PreparedPicture here;
        const bool decoded = Renderer::PreparePicture(names[i], i % 3 != 0, 4096, i % 2 == 0, here);
        EXPECT_EQ(job.decoded, decoded) << names[i];
        EXPECT_EQ(job.picture.width, here.width) << names[i];
        ASSERT_EQ(job.picture.levels.size(), here.levels.size()) << names[i];
        for (std::size_t l = 0; l < here.levels.size(); ++l)
            EXPECT_TRUE(job.picture.levels[l].bgra == here.levels[l].bgra) << names[i] << " level " << l;
    }
    EXPECT_FALSE(jobs[10]->decoded);

    auto busy = std::make_unique<Renderer::PictureLoader>(2);
    for (int round = 0; round < 3; ++round)
        for (const std::string& name : names) busy->Submit(name, true, 4096, true);
    busy.reset();
}

}  // namespace
