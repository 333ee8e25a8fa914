// The render queue drawing through the OpenGL renderer, read back from the
// frame: blended items in depth order, and a screen-space sprite landing on
// known window pixels with a texture that had to be fitted to powers of two.

#include "Engine_RenderQueue.h"
#include "GLTestSupport.h"
#include "Renderer_OGLRenderer.h"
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

// A static mesh of two triangles over [x0, x1] x [y0, y1] at z = 0, a colour
// and a texture coordinate per vertex, drawn as one translucent sub-mesh.
Core::SmartPointer<Engine::Mesh> ColouredSquare(float x0, float y0, float x1, float y1) {
    Core::SmartPointer<Engine::Mesh> mesh(ENGINE_NEW Engine::Mesh());
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const Math::Color colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        mesh->AddVertex({corners[i][0], corners[i][1], 0.0f});
        mesh->AddColor(colours[i]);
        mesh->AddTexCoord({i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f});
    }
    for (std::uint32_t index : {0u, 1u, 2u, 2u, 3u, 0u}) mesh->AddIndex(index);
    mesh->AddSubMesh({0, 5, true});
    mesh->SetStatic(true);
    return mesh;
}

// Static geometry drawn from buffer objects gives the very frame the client
// arrays give: a lone screen-space sprite (the unit quad, not batched), a
// unit-quad item of another effect and a static mesh with colours.
TEST_F(RenderQueueDrawTest, StaticGeometryFromBufferObjectsDrawsTheSameFrame) {
    Renderer::OGLRenderer& renderer = window_.Renderer();
    ASSERT_TRUE(renderer.AreBufferObjectsAvailable());  // Mesa has them
    TestSupport::TempFolder folder("queue_buffers");
    std::vector<std::uint8_t> checker(16 * 16 * 4, 255);
    for (std::size_t i = 0; i < checker.size(); i += 4)
        if (((i / 4) % 16 + (i / 4) / 16) % 2) checker[i + 1] = 0;
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("checker.png"), 16, 16, checker));
    auto texture = Renderer::GetTexture(folder.Path("checker.png"), false);
    const auto translucent = Renderer::CreateTranslucentEffect();

    auto draw = [&](bool buffers) {
        renderer.AllowBufferObjects(buffers);
        renderer.Clear({0, 0, 0, 1}, 1.0f, 0);
        renderer.SetProjectionMatrix(Math::Matrix4::Perspective(45.0f, float(kWidth) / kHeight, 0.1f, 100.0f));
        renderer.SetViewMatrix(Math::Matrix4::Translation(0, 0, -10));
        Engine::RenderQueue queue;  // a unit quad of its own, made static
        queue.SetRenderer(&renderer);
        const auto square = ColouredSquare(-3.0f, -2.0f, -0.5f, 1.5f);

        Engine::RenderItem mesh;
        mesh.effect = translucent;
        mesh.mesh = square;
        mesh.subMeshIndex = 0;
        mesh.color = {1, 1, 1, 0.75f};
        queue.Submit(mesh);
        Engine::RenderItem quad;
        quad.effect = translucent;
        quad.mesh = queue.GetUnitQuad();
        quad.subMeshIndex = 0;
        quad.color = {0.2f, 0.6f, 1.0f, 0.5f};
        quad.worldMatrix = Math::Matrix4::Translation(1.5f, 0.5f, 0.5f) * Math::Matrix4::RotationZ(30.0f) *
                           Math::Matrix4::Scaling(3, 2, 1);
        queue.Submit(quad);
        Engine::RenderItem sprite;
        sprite.spriteQuad = true;
        sprite.screenSpace = true;
        sprite.subMeshIndex = 0;
        sprite.texture = texture;
        sprite.color = {1, 0.5f, 1, 1};
        sprite.worldMatrix = Math::Matrix4::Translation(-20, -60, 0) * Math::Matrix4::RotationZ(20.0f) *
                             Math::Matrix4::Scaling(48, 40, 1);
        queue.Submit(sprite);
        queue.Flush();
        queue.Clear();
        EXPECT_EQ(queue.GetUnitQuad()->HasOwnBuffers(), buffers);
        EXPECT_EQ(square->HasOwnBuffers(), buffers);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Frame();
    };
    const auto withBuffers = draw(true);
    const auto withArrays = draw(false);
    renderer.AllowBufferObjects(true);
    EXPECT_TRUE(withBuffers == withArrays);
    // Something of each item is there.
    EXPECT_NE(PixelAt(withArrays, kWidth, kWidth / 2 - 20, kHeight / 2 - 60), (Rgb{0, 0, 0}));
    EXPECT_NE(PixelAt(withArrays, kWidth, kWidth / 2 + 60, kHeight / 2 + 20), (Rgb{0, 0, 0}));
    EXPECT_NE(PixelAt(withArrays, kWidth, kWidth / 2 - 60, kHeight / 2), (Rgb{0, 0, 0}));
    texture = nullptr;
}

// Editing a static mesh after its upload draws the new geometry; buffers
// made under a renderer that is gone are made again under the next.
TEST(StaticMeshTest, EditsAfterUploadAndANewRendererDrawTheMeshAsItIs) {
    const auto square = ColouredSquare(-1.0f, -1.0f, 1.0f, 1.0f);
    auto frame = [&](RendererTest::GLWindow& window) {
        Renderer::OGLRenderer& renderer = window.Renderer();
        renderer.Clear({0, 0, 0, 1}, 1.0f, 0);
        renderer.SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, kWidth, 0.0f, kHeight));
        renderer.SetViewMatrix(Math::Matrix4());
        Engine::RenderQueue queue;
        queue.SetRenderer(&renderer);
        Engine::RenderItem item;
        item.effect = Renderer::CreateTranslucentEffect();
        item.mesh = square;
        item.subMeshIndex = 0;
        item.worldMatrix = Math::Matrix4::Translation(50, 40, 0) * Math::Matrix4::Scaling(10, 10, 1);
        queue.Submit(item);
        queue.Flush();
        queue.Clear();
        return renderer.ReadPixels();
    };
    const Rgb black{0, 0, 0};
    {
        RendererTest::GLWindow window(kWidth, kHeight);
        auto pixels = frame(window);
        EXPECT_TRUE(square->HasOwnBuffers());
        EXPECT_NE(PixelAt(pixels, kWidth, 45, 35), black);
        EXPECT_EQ(PixelAt(pixels, kWidth, 75, 65), black);

        // The far corner moves out to (3, 3): the upper triangle grows.
        square->SetVertex(2, {3.0f, 3.0f, 0.0f});
        EXPECT_FALSE(square->HasOwnBuffers());
        pixels = frame(window);
        EXPECT_TRUE(square->HasOwnBuffers());
        EXPECT_NE(PixelAt(pixels, kWidth, 75, 65), black);
        EXPECT_NE(PixelAt(pixels, kWidth, 45, 35), black);

        // Recoloured: the corner at (-1, -1) turns from red to white.
        square->SetColor(0, {1, 1, 1, 1});
        pixels = frame(window);
        EXPECT_TRUE(RendererTest::Near(PixelAt(pixels, kWidth, 40, 30), {255, 255, 255}, 8));
    }
    // The buffers' renderer is gone: they are not drawn from, nor deleted in
    // another context, and the next renderer gets buffers of its own.
    ASSERT_TRUE(square->GetVertexBuffer());
    EXPECT_FALSE(square->GetVertexBuffer()->IsUsable());
    RendererTest::GLWindow window(kWidth, kHeight);
    const auto pixels = frame(window);
    ASSERT_TRUE(square->GetVertexBuffer());
    EXPECT_TRUE(square->GetVertexBuffer()->IsUsable());
    EXPECT_TRUE(RendererTest::Near(PixelAt(pixels, kWidth, 40, 30), {255, 255, 255}, 8));
    EXPECT_NE(PixelAt(pixels, kWidth, 75, 65), black);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
