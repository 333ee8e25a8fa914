// What a texture's alpha lets a sprite batch leave out. The shapes are
// checked against the sampler itself: every bilinear, clamped-to-edge sample
// inside an opaque core must read only texels of alpha 255, and every sample
// outside the visible box only texels of alpha 0; and they must not be empty
// where the pixels plainly allow them.

#include "Renderer_TextureCoverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Box = Renderer::TextureCoverage::Box;

struct Texture {
    int width, height;
    std::vector<std::uint8_t> rgba;
    std::uint8_t Alpha(int i, int j) const {
        i = std::clamp(i, 0, width - 1);
        j = std::clamp(j, 0, height - 1);
        return rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(i)) * 4 + 3];
    }
};

Texture Make(int width, int height, std::uint8_t alpha = 0) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 4, alpha)};
}

void SetAlpha(Texture& t, int i, int j, std::uint8_t alpha) {
    t.rgba[(static_cast<std::size_t>(j) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(i)) * 4 + 3] =
        alpha;
}

// The alphas of the four texels a bilinear sample at (x, y) reads.
std::array<std::uint8_t, 4> Footprint(const Texture& t, float x, float y) {
    const int i = static_cast<int>(std::floor(x - 0.5f)), j = static_cast<int>(std::floor(y - 0.5f));
    return {t.Alpha(i, j), t.Alpha(i + 1, j), t.Alpha(i, j + 1), t.Alpha(i + 1, j + 1)};
}

bool Inside(const Box& box, float x, float y) { return x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1; }

// Every sample of `region` on a fine grid agrees with the shapes.
void ExpectShapesHold(const Texture& t, const Box& region) {
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
    const Renderer::TextureCoverage::Shapes shapes = coverage.GetShapes(region);
    for (float y = region.y0; y <= region.y1; y += 1.0f / 16.0f)
        for (float x = region.x0; x <= region.x1; x += 1.0f / 16.0f) {
            const auto alphas = Footprint(t, x, y);
            if (Inside(shapes.core, x, y)) {
                for (std::uint8_t a : alphas) ASSERT_EQ(a, 255) << "core sample " << x << "," << y;
            }
            if (!Inside(shapes.visible, x, y) && !(x > shapes.visible.x0 - 0.01f && x < shapes.visible.x1 + 0.01f &&
                                                   y > shapes.visible.y0 - 0.01f && y < shapes.visible.y1 + 0.01f)) {
                for (std::uint8_t a : alphas) ASSERT_EQ(a, 0) << "outside sample " << x << "," << y;
            }
        }
}

TEST(TextureCoverage, ShapesOfKnownCells) {
    // A 16 x 8 sheet of two 8 x 8 cells: a 4 x 4 opaque block at texels
    // 2..5 of the left cell with a half-transparent rim around it; the
    // right cell empty.
    Texture t = Make(16, 8);
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) SetAlpha(t, i, j, (i >= 2 && i <= 5 && j >= 2 && j <= 5) ? 255 : 128);
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());

    const auto left = coverage.GetShapes({0, 0, 8, 8});
    // Samples reach texels 1..6 from 0.5 to 7.5.
    EXPECT_NEAR(left.visible.x0, 0.5f, 0.05f);
    EXPECT_NEAR(left.visible.x1, 7.5f, 0.05f);
    EXPECT_NEAR(left.visible.y0, 0.5f, 0.05f);
    EXPECT_NEAR(left.visible.y1, 7.5f, 0.05f);
    // Samples read only the block from 2.5 to 5.5.
    EXPECT_NEAR(left.core.x0, 2.5f, 0.05f);
    EXPECT_NEAR(left.core.x1, 5.5f, 0.05f);
    EXPECT_NEAR(left.core.y0, 2.5f, 0.05f);
    EXPECT_NEAR(left.core.y1, 5.5f, 0.05f);

    const auto right = coverage.GetShapes({8, 0, 16, 8});
    EXPECT_TRUE(right.visible.IsEmpty());
    EXPECT_TRUE(right.core.IsEmpty());

    ExpectShapesHold(t, {0, 0, 8, 8});
    ExpectShapesHold(t, {8, 0, 16, 8});
}

TEST(TextureCoverage, NeighbourAndEdgeTexelsCount) {
    // A cell whose own texels are clear but whose neighbour is opaque right
    // at the shared border: bilinear samples at the border read it, so the
    // visible box reaches the border.
    Texture t = Make(16, 8);
    for (int j = 0; j < 8; ++j) SetAlpha(t, 8, j, 255);
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
    const auto cell = coverage.GetShapes({0, 0, 8, 8});
    ASSERT_FALSE(cell.visible.IsEmpty());
    EXPECT_FLOAT_EQ(cell.visible.x1, 8.0f);
    EXPECT_TRUE(cell.core.IsEmpty());
    ExpectShapesHold(t, {0, 0, 8, 8});

    // A texel on the texture's edge is repeated past it by the clamp: the
    // visible box keeps the whole edge of the region.
    Texture edge = Make(8, 8);
    SetAlpha(edge, 0, 3, 255);
    Renderer::TextureCoverage edgeCoverage(edge.width, edge.height, edge.rgba.data());
    EXPECT_FLOAT_EQ(edgeCoverage.GetShapes({0, 0, 8, 8}).visible.x0, 0.0f);
    ExpectShapesHold(edge, {0, 0, 8, 8});
}

TEST(TextureCoverage, OneTranslucentTexelSplitsTheCore) {
    // Fully opaque but for one texel: the core is the largest block beside
    // it, never across it.
    Texture t = Make(12, 12, 255);
    SetAlpha(t, 4, 6, 254);
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
    const auto shapes = coverage.GetShapes({0, 0, 12, 12});
    ASSERT_FALSE(shapes.core.IsEmpty());
    EXPECT_GE((shapes.core.x1 - shapes.core.x0) * (shapes.core.y1 - shapes.core.y0), 6.0f * 10.0f);
    ExpectShapesHold(t, {0, 0, 12, 12});
}

// A texture of up to `largest` x `largest` texels, blobs of opaque texels in
// a sea of clear and half-clear ones, and a region somewhere inside it.
struct RandomCase {
    Texture texture;
    Box region;
};
RandomCase RandomBlobs(std::mt19937& random, int largest) {
    std::uniform_int_distribution<int> pick(0, 9), size(1, largest);
    const int w = size(random), h = size(random);
    Texture t = Make(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int p = pick(random);
            SetAlpha(t, i, j, p < 5 ? 255 : (p < 8 ? 0 : 100));
        }
    std::uniform_real_distribution<float> x(0.0f, static_cast<float>(w)), y(0.0f, static_cast<float>(h));
    float x0 = x(random), x1 = x(random), y0 = y(random), y1 = y(random);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return {std::move(t), {x0, y0, x1, y1}};
}

Box Whole(const Texture& t) { return {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)}; }

TEST(TextureCoverage, RandomTexturesAndRegionsNeverCrossTheirBounds) {
    std::mt19937 random(15);
    for (int round = 0; round < 60; ++round) {
        const RandomCase c = RandomBlobs(random, 20);
        ExpectShapesHold(c.texture, c.region);
        ExpectShapesHold(c.texture, Whole(c.texture));
    }
}

TEST(TextureCoverage, AFullCacheStartsAgainWithoutWrongAnswers) {
    // More regions than the cache keeps: every answer is still the one a
    // fresh coverage gives.
    Texture t = Make(64, 64);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) SetAlpha(t, i, j, ((i * 7 + j * 3) % 5) ? 255 : 0);
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 3000; ++k) {
            const Box region{static_cast<float>(k % 50), static_cast<float>((k / 50) % 50),
                             static_cast<float>(k % 50 + 1 + k % 13), static_cast<float>((k / 50) % 50 + 2)};
            Renderer::TextureCoverage fresh(t.width, t.height, t.rgba.data());
            const auto expected = fresh.GetShapes(region), actual = coverage.GetShapes(region);
            ASSERT_EQ(actual.core.x0, expected.core.x0) << k;
            ASSERT_EQ(actual.core.x1, expected.core.x1) << k;
            ASSERT_EQ(actual.visible.y0, expected.visible.y0) << k;
            ASSERT_EQ(actual.visible.y1, expected.visible.y1) << k;
        }
}

// The visible box asked for alone is the one GetShapes gives, and a region
// first asked for its visible box alone still gets its core later.
TEST(TextureCoverage, VisibleBoxAloneThenTheCore) {
    std::mt19937 random(23);
    for (int round = 0; round < 60; ++round) {
        const RandomCase c = RandomBlobs(random, 40);
        const Texture& t = c.texture;
        for (const Box region : {c.region, Whole(t)}) {
            Renderer::TextureCoverage fresh(t.width, t.height, t.rgba.data());
            Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
            const auto expected = fresh.GetShapes(region);
            const Box visible = coverage.GetVisibleBox(region);
            EXPECT_EQ(visible.x0, expected.visible.x0);
            EXPECT_EQ(visible.y0, expected.visible.y0);
            EXPECT_EQ(visible.x1, expected.visible.x1);
            EXPECT_EQ(visible.y1, expected.visible.y1);
            const auto later = coverage.GetShapes(region);
            EXPECT_EQ(later.core.x0, expected.core.x0);
            EXPECT_EQ(later.core.y0, expected.core.y0);
            EXPECT_EQ(later.core.x1, expected.core.x1);
            EXPECT_EQ(later.core.y1, expected.core.y1);
        }
    }
}

TEST(TextureCoverage, EmptyAndDegenerateRegions) {
    Texture t = Make(4, 4, 255);
    Renderer::TextureCoverage coverage(t.width, t.height, t.rgba.data());
    EXPECT_TRUE(coverage.GetShapes({2, 2, 2, 3}).visible.IsEmpty());
    EXPECT_TRUE(coverage.GetShapes({3, 1, 1, 3}).core.IsEmpty());
    Renderer::TextureCoverage none(0, 0, nullptr);
    EXPECT_TRUE(none.GetShapes({0, 0, 1, 1}).visible.IsEmpty());
}

}  // namespace
