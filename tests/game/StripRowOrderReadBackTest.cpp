// The resource generator and the sprite engine agree on where a strip's
// frames lie (under Xvfb): the generator's row-order strip (3 x 3 cells, 7
// frames, each frame one flat colour, written with the same layout as every
// strip) is drawn through Engine::Sprite frame by frame, with frame i at
// column i mod 3 and row i div 3 as the game's strips are cut, and the read
// back colour is frame i's. Frame 0 is the bottom-left cell of the picture.

#include "Engine_SpriteAnimation.h"
#include "GLTestSupport.h"
#include "Renderer_TextureCache.h"
#include "StripReadBack.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kSize = 128;
constexpr int kColumns = 3, kFrames = 7, kCell = 32;

// The generator's colour of frame i (resgen_pictures.row_order_colour).
RendererTest::Rgb FrameColour(int i) { return {30 + 25 * i, 220 - 20 * i, i % 2 ? 200 : 50}; }

TEST(StripRowOrderReadBack, FrameIIsTheCellTheEngineCuts) {
    RendererTest::GLWindow window(kSize, kSize);
    ASSERT_TRUE(window.Counted());
    auto texture = Renderer::GetTexture(std::string(GAME_REVIEW_DIR) + "/row_order_strip.png", false);
    ASSERT_TRUE(texture);
    std::vector<Engine::SpriteAnimation::Frame> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back({i % kColumns, i / kColumns, 1.0f});
    SmartPointer<Engine::SpriteAnimation> animation(
        ENGINE_NEW Engine::SpriteAnimation(texture, kCell, kCell, frames));
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto pixels = StripReadBack::DrawFrame(window, kSize, animation, i, Math::Matrix4(), {0, 0, 0, 1});
        EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(pixels, kSize, kSize / 2, kSize / 2), FrameColour(i), 3));
    }
}

}  // namespace
