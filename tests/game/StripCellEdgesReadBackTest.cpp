// A frame of a generated strip shows nothing of the cells around it (under
// Xvfb). The engine draws a frame as its cell's exact rectangle of the
// picture, and linear filtering reads half a texel past that rectangle
// whenever the frame is drawn at another scale than one texel a pixel or
// between pixels. Each frame of the strips below is drawn through
// Engine::Sprite enlarged, between pixels and shrunk, and must read back the
// same as the frame drawn from a copy of the picture that holds its cell
// alone.
//
// Enlarged or drawn one texel a pixel, a sprite reads the picture itself
// (level 0), mipmaps or not: these draws use the textures as the game loads
// them. Shrunk, the picture is read without mipmaps: a mip level averages
// texels from both sides of a cell border, so a frame drawn from it keeps a
// trace of its neighbour's outermost art wherever that art must lie next to
// the clear rim (a player's feet on the bottom rows), and no clear rim
// inside the cells can take that away.

#include "Engine_SpriteAnimation.h"
#include "GLTestSupport.h"
#include "Renderer_Image.h"
#include "Renderer_TextureCache.h"
#include "StripReadBack.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

// Room for a tile's 500-pixel cell enlarged.
constexpr int kSize = 640;

// The strips and their grids as the manifest gives them: the player's
// (feet on the frame's bottom rows, under the head of the frame above),
// a tile strip (a solid block over a platform), the exit door (its frame
// from top to bottom), the device, an energy path and the rain's drops
// (cells 4 pixels wide).
struct StripRow {
    const char* name;
    int columns, rows, frames;
};
constexpr StripRow kStrips[] = {
    {"PLAYER_SLEEPING", 2, 2, 4}, {"PLAYER_WALKING", 3, 3, 7}, {"LEVEL1", 2, 2, 3},       {"EXITOPEN", 3, 3, 7},
    {"DEVICE", 2, 2, 4},          {"ENERGYPATH11", 3, 3, 8},   {"RAIN", 2, 1, 2},
};

// How a frame is drawn: its scale, and whether the textures have mipmaps.
// Each is drawn at four offsets a quarter of a pixel apart, so that a pixel
// centre lies within a quarter of a pixel inside each edge of the frame.
struct Placement {
    const char* what;
    float scale;
    bool mipmaps;
};
constexpr Placement kPlacements[] = {
    {"enlarged to 1.25", 1.25f, true},
    {"one texel a pixel", 1.0f, true},
    {"shrunk to 0.8", 0.8f, false},
    {"shrunk to 0.35", 0.35f, false},
};
#ifdef GAME_RESOURCE_SAMPLE_ONLY
constexpr const char* kOffsets[] = {"0.35"};  // sanitizer build: one offset
#else
constexpr const char* kOffsets[] = {"0.1", "0.35", "0.6", "0.85"};
#endif

// The largest difference of any channel between two read-back frames, and
// where it is.
struct Difference {
    int amount = 0, x = 0, y = 0;
};
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference most;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        if (d <= most.amount) continue;
        const auto pixel = static_cast<int>(i / 3);
        most = {d, pixel % kSize, pixel / kSize};
    }
    return most;
}

// The picture, or with `frame` not negative the picture with every pixel
// outside that frame's cell cleared, as a texture (one file a texture: the
// cache keeps one texture a name).
SmartPointer<Renderer::ITexture> Texture(const Renderer::DecodedImage& picture, const StripRow& strip, int frame,
                                         bool mipmaps, const TestSupport::TempFolder& folder) {
    const int w = picture.width / strip.columns, h = picture.height / strip.rows;
    const int left = frame % strip.columns * w;
    const int top = (strip.rows - 1 - frame / strip.columns) * h;  // rows count from the bottom
    std::vector<std::uint8_t> rgba(picture.rgba.begin(), picture.rgba.end());
    for (int y = 0; frame >= 0 && y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (x < left || x >= left + w || y < top || y >= top + h)
                std::fill_n(rgba.begin() + (static_cast<std::ptrdiff_t>(y) * picture.width + x) * 4, 4, 0);
    const std::string path = folder / (std::string(strip.name) + "_" + (frame < 0 ? "whole" : std::to_string(frame)) +
                                       (mipmaps ? "_mipmaps" : "") + ".png");
    EXPECT_TRUE(TestSupport::WriteImage(path, picture.width, picture.height, rgba));
    return Renderer::GetTexture(path, mipmaps);
}

// Frame `frame` of the texture cut into the strip's grid, drawn at the
// scale with its centre `offset` pixels right of and above a pixel corner,
// over a grey background; the frame read back.
std::vector<std::uint8_t> Draw(RendererTest::GLWindow& window, const SmartPointer<Renderer::ITexture>& texture,
                               const StripRow& strip, int frame, float scale, float offset) {
    std::vector<Engine::SpriteAnimation::Frame> frames;
    for (int i = 0; i < strip.frames; ++i) frames.push_back({i % strip.columns, i / strip.columns, 1.0f});
    SmartPointer<Engine::SpriteAnimation> animation(ENGINE_NEW Engine::SpriteAnimation(
        texture, texture->GetWidth() / strip.columns, texture->GetHeight() / strip.rows, frames));
    return StripReadBack::DrawFrame(
        window, kSize, animation, frame,
        Math::Matrix4::Translation(offset, offset, 0) * Math::Matrix4::Scaling(scale, scale, 1), {0.5f, 0.5f, 0.5f, 1});
}

TEST(StripCellEdgesReadBack, NoFrameShowsItsNeighbours) {
    RendererTest::GLWindow window(kSize, kSize);
    ASSERT_TRUE(window.Counted());
    TestSupport::TempFolder folder("cell_edges");
    for (const StripRow& strip : kStrips) {
        const std::string path = std::string(GAME_RESOURCES_DIR) + "/Animations/" + strip.name + ".png";
        Renderer::DecodedImage picture;
        ASSERT_TRUE(Renderer::DecodeImageFile(path, picture)) << path;
        for (const bool mipmaps : {true, false}) {
            const auto whole = Texture(picture, strip, -1, mipmaps, folder);
            for (int frame = 0; frame < strip.frames; ++frame) {
                const auto alone = Texture(picture, strip, frame, mipmaps, folder);
                ASSERT_TRUE(whole && alone);
                for (const Placement& placement : kPlacements) {
                    if (placement.mipmaps != mipmaps) continue;
                    for (const char* offset : kOffsets) {
                        const float at = std::stof(offset);
                        const Difference d = Compare(Draw(window, whole, strip, frame, placement.scale, at),
                                                     Draw(window, alone, strip, frame, placement.scale, at));
                        EXPECT_LE(d.amount, 2) << strip.name << " frame " << frame << " drawn " << placement.what
                                               << " at " << offset << " pixel: the neighbouring cells change the "
                                               << "pixel (" << d.x << ", " << d.y << ") by " << d.amount;
                    }
                }
            }
        }
    }
}

}  // namespace
