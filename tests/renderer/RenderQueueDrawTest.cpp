// The render queue drawing through the OpenGL renderer, read back from the
// frame: blended items in depth order, and a screen-space sprite landing on
// known window pixels with a texture that had to be fitted to powers of two.

#include "Engine_RenderQueue.h"
#include "GLTestSupport.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_States.h"
#include "Renderer_TextureCache.h"
#include "TextureFixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using RendererTest::PixelAt;
using RendererTest::Rgb;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class RenderQueueDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Counted());
        queue_.SetRenderer(window_.Counted().Get());
        Renderer::IRenderer& renderer = window_.Renderer();
        renderer.Clear({0, 0, 0, 1}, 1.0f, 0);
    }

    std::vector<std::uint8_t> Frame() { return window_.Renderer().ReadPixels(); }

    RendererTest::GLWindow window_{kWidth, kHeight};
    Engine::RenderQueue queue_;
};

TEST_F(RenderQueueDrawTest, NearerBlendedItemDrawnOverTheFartherOne) {
    Renderer::IRenderer& renderer = window_.Renderer();
    renderer.SetProjectionMatrix(Math::Matrix4::Perspective(45.0f, float(kWidth) / kHeight, 0.1f, 100.0f));
    renderer.SetViewMatrix(Math::Matrix4::Translation(0, 0, -10));

    auto effect = Renderer::CreateTranslucentEffect();
    auto quad = [&](float z, float size, const Math::Color& color) {
        Engine::RenderItem item;
        item.effect = effect;
        item.mesh = queue_.GetUnitQuad();
        item.subMeshIndex = 0;
        item.color = color;
        item.worldMatrix = Math::Matrix4::Translation(0, 0, z) * Math::Matrix4::Scaling(size, size, 1);
        return item;
    };
    // The nearer (z = 2) quad is submitted first; its depth puts it last.
    Engine::RenderItem nearer = quad(2.0f, 2.0f, {0, 1, 0, 1});
    Engine::RenderItem farther = quad(1.0f, 6.0f, {1, 0, 0, 1});
    queue_.Submit(nearer);
    queue_.Submit(farther);
    ASSERT_EQ(queue_.GetBlendedItems().size(), 2u);
    queue_.Flush();
    queue_.Clear();

    const auto frame = Frame();
    EXPECT_EQ(PixelAt(frame, kWidth, kWidth / 2, kHeight / 2), (Rgb{0, 255, 0}));
    // Covered by the larger, farther quad only.
    EXPECT_EQ(PixelAt(frame, kWidth, kWidth / 2 + 50, kHeight / 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(frame, kWidth, 2, 2), (Rgb{0, 0, 0}));
}

// Sprites test depth without writing it. Where an opaque item nearer the
// camera has written depth, a farther sprite stays hidden behind it, in a
// run of sprites drawn together; once depth is cleared again, the same
// sprites show everywhere.
TEST_F(RenderQueueDrawTest, SpritesBehindWrittenDepthStayHiddenUntilDepthIsCleared) {
    Renderer::IRenderer& renderer = window_.Renderer();
    renderer.SetProjectionMatrix(Math::Matrix4::Perspective(45.0f, float(kWidth) / kHeight, 0.1f, 100.0f));
    renderer.SetViewMatrix(Math::Matrix4::Translation(0, 0, -10));
    TestSupport::TempFolder folder("queue_depth");
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("white.png"), 8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255)));
    auto white = Renderer::GetTexture(folder.Path("white.png"), false);

    // An opaque effect that tests and writes depth.
    Core::SmartPointer<Renderer::Effect> writer(ENGINE_NEW Renderer::Effect());
    Core::SmartPointer<Renderer::Pass> pass(ENGINE_NEW Renderer::Pass());
    pass->AddState(Core::SmartPointer<Renderer::State>(ENGINE_NEW Renderer::DepthBufferState()));
    Core::SmartPointer<Renderer::Technique> technique(ENGINE_NEW Renderer::Technique());
    technique->AddPass(pass);
    technique->CollectStates();
    writer->AddTechnique(technique);

    auto frame = [&](bool withWall) {
        if (withWall) {
            Engine::RenderItem wall;
            wall.effect = writer;
            wall.mesh = queue_.GetUnitQuad();
            wall.subMeshIndex = 0;
            wall.color = {0, 1, 0, 1};
            wall.worldMatrix = Math::Matrix4::Translation(0, 0, 2) * Math::Matrix4::Scaling(2, 2, 1);
            queue_.Submit(wall);
        }
        std::vector<Engine::RenderItem> sprites(3);
        for (int i = 0; i < 3; ++i) {
            Engine::RenderItem& sprite = sprites[static_cast<std::size_t>(i)];
            sprite.spriteQuad = true;
            sprite.subMeshIndex = 0;
            sprite.texture = white;
            sprite.color = {1, 0, 0, 1};
            sprite.worldMatrix = Math::Matrix4::Translation(-3.0f + 3.0f * i, 0, 1) * Math::Matrix4::Scaling(2, 2, 1);
            queue_.Submit(sprite);
        }
        queue_.Flush();
        queue_.Clear();
        return Frame();
    };
    // The wall is opaque, drawn first, and in front of the middle sprite.
    auto pixels = frame(true);
    EXPECT_EQ(PixelAt(pixels, kWidth, kWidth / 2, kHeight / 2), (Rgb{0, 255, 0}));
    const int side = kWidth / 2 - 96;  // the first sprite's centre
    EXPECT_EQ(PixelAt(pixels, kWidth, side, kHeight / 2), (Rgb{255, 0, 0}));

    renderer.Clear({0, 0, 0, 1}, 1.0f, 0);
    pixels = frame(false);
    EXPECT_EQ(PixelAt(pixels, kWidth, kWidth / 2, kHeight / 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(pixels, kWidth, side, kHeight / 2), (Rgb{255, 0, 0}));
    white = nullptr;
}

TEST_F(RenderQueueDrawTest, ScreenSpaceSpriteCoversItsPixelsFromTheWindowCentre) {
    // A white 300 x 200 image, fitted to 256 x 256 with non-power-of-two
    // textures treated as missing, tinted red by the item colour.
    TestSupport::TempFolder folder("queue_draw");
    const std::string path = folder.Path("white.png");
    ASSERT_TRUE(TestSupport::WriteImage(path, 300, 200, std::vector<std::uint8_t>(300 * 200 * 4, 255)));
    Renderer::TextureCache* cache = Renderer::TextureCache::GetCurrent();
    ASSERT_NE(cache, nullptr);
    cache->SetPowerOfTwoForced(true);
    auto texture = Renderer::GetTexture(path, false);
    GLint uploadedWidth = 0;
    glBindTexture(GL_TEXTURE_2D, texture->GetHandle());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &uploadedWidth);
    EXPECT_EQ(uploadedWidth, 256);
    EXPECT_EQ(texture->GetWidth(), 300);

    Engine::RenderItem sprite;
    sprite.spriteQuad = true;
    sprite.screenSpace = true;
    sprite.subMeshIndex = 0;
    sprite.texture = texture;
    sprite.color = {1, 0, 0, 1};
    sprite.worldMatrix = Math::Matrix4::Translation(100, 50, 0) * Math::Matrix4::Scaling(32, 32, 1);
    queue_.Submit(sprite);
    queue_.Flush();
    queue_.Clear();

    // 32 x 32 pixels from (160 + 100 - 16, 120 + 50 - 16) = (244, 154): the
    // edge pixels inside, their neighbours outside.
    const auto frame = Frame();
    const Rgb red{255, 0, 0}, black{0, 0, 0};
    for (int y : {154, 170, 185})
        for (int x : {244, 260, 275}) EXPECT_EQ(PixelAt(frame, kWidth, x, y), red) << x << ", " << y;
    for (auto [x, y] : {std::pair{243, 170}, {276, 170}, {260, 153}, {260, 186}})
        EXPECT_EQ(PixelAt(frame, kWidth, x, y), black) << x << ", " << y;
    texture = nullptr;
}

}  // namespace
