// The renderer's helpers for sprite batches, on the real renderer (under
// Xvfb): depth layers are lent only while the depth and stencil buffers hold
// nothing a later draw could see, hand out fresh depths below the ones lent
// before, and the depth buffer is put back before any other draw can see it;
// level-0 filtering swaps a mipmap filter for its plain kind while set; a
// clear leaves depth and stencil that are still clean as they are.

#include "GLTestSupport.h"
#include "Renderer_States.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int kSize = 64;

class DepthLayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Counted());
        renderer_ = window_.Counted().Get();
        renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
        renderer_->SetProjectionMatrix(Math::Matrix4::Orthographic(0, kSize, 0, kSize));
        renderer_->SetViewMatrix(Math::Matrix4::Identity());
        renderer_->SetWorldMatrix(Math::Matrix4::Identity());
    }

    // A quad over the left half of the window at window depth `depth`
    // (orthographic: z_ndc = -z_eye), drawn with the depth state given.
    void DrawLeftHalf(float depth, bool test, bool write) {
        Renderer::DepthBufferState state;
        state.compareFunction = Renderer::kCompareLess;
        state.testEnabled = test;
        state.writeEnabled = write;
        renderer_->SetDepthBuffer(state);
        const float z = 1.0f - 2.0f * depth;
        const float quad[] = {0, 0, z, kSize / 2, 0, z, kSize / 2, kSize, z, 0, kSize, z};
        renderer_->SetPrimitiveType(Renderer::kPrimitiveTriangleFan);
        renderer_->SetVertexPointer(quad);
        renderer_->Draw(4);
        renderer_->SetVertexPointer(nullptr);
    }

    static float DepthAt(int x, int y) {
        float value = -1.0f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
        return value;
    }

    RendererTest::GLWindow window_{kSize, kSize};
    Renderer::IRenderer* renderer_ = nullptr;
};

TEST_F(DepthLayers, LentWhileCleanAndPutBackBeforeAnyOtherDraw) {
    float first = 0.0f, step = 0.0f;
    ASSERT_TRUE(renderer_->BeginDepthLayers(3, first, step));
    EXPECT_LT(first, 1.0f);
    EXPECT_GT(step, 0.0f);
    EXPECT_GT(first - 2.0f * step, 0.5f);
    // Not twice at once.
    float again = 0.0f, againStep = 0.0f;
    EXPECT_FALSE(renderer_->BeginDepthLayers(1, again, againStep));
    DrawLeftHalf(first - 2.0f * step, true, true);
    renderer_->EndDepthLayers();
    EXPECT_NEAR(DepthAt(8, 8), first - 2.0f * step, 1e-6f);
    EXPECT_FLOAT_EQ(DepthAt(56, 8), 1.0f);

    // The next batch gets depths below everything lent before, without a
    // clear in between.
    ASSERT_TRUE(renderer_->BeginDepthLayers(2, again, againStep));
    EXPECT_LT(again, first - 2.0f * step);
    renderer_->EndDepthLayers();
    EXPECT_NEAR(DepthAt(8, 8), first - 2.0f * step, 1e-6f);

    // Any other depth-tested draw finds the buffer as the clear left it:
    // the layers are gone before it draws.
    DrawLeftHalf(0.999999f, true, false);
    EXPECT_FLOAT_EQ(DepthAt(8, 8), 1.0f);
}

TEST_F(DepthLayers, RefusedWhileTheBuffersHoldAnything) {
    float first = 0.0f, step = 0.0f;
    // Depth written by an ordinary draw.
    DrawLeftHalf(0.5f, true, true);
    EXPECT_FALSE(renderer_->BeginDepthLayers(1, first, step));
    renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
    EXPECT_TRUE(renderer_->BeginDepthLayers(1, first, step));
    renderer_->EndDepthLayers();

    // Stencil cleared to something else, or a stencil test on.
    renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
    renderer_->ClearStencil(1);
    EXPECT_FALSE(renderer_->BeginDepthLayers(1, first, step));
    renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
    Renderer::StencilBufferState stencil;
    renderer_->GetStencilBuffer(stencil);
    stencil.enabled = true;
    renderer_->SetStencilBuffer(stencil);
    EXPECT_FALSE(renderer_->BeginDepthLayers(1, first, step));
    stencil.enabled = false;
    renderer_->SetStencilBuffer(stencil);

    // A depth clear to another value.
    renderer_->ClearDepth(0.5f);
    EXPECT_FALSE(renderer_->BeginDepthLayers(1, first, step));
    // Nothing to lend.
    renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
    EXPECT_FALSE(renderer_->BeginDepthLayers(0, first, step));
    EXPECT_TRUE(renderer_->BeginDepthLayers(1, first, step));
    renderer_->EndDepthLayers();
}

// A clear leaves out depth and stencil that still hold what it would write
// (a software rasteriser fills them pixel by pixel): the rows plant depth 0.5
// and red behind the renderer's back after a clear and what the row does,
// then clear again. The colour is always cleared; depth only when something
// may have changed it since.
TEST_F(DepthLayers, ClearsDepthAndStencilOnlyWhenTheyMayHoldSomethingElse) {
    struct Case {
        const char* what;
        std::function<void()> between;
        bool cleared;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a depth-tested draw that writes no depth", [&] { DrawLeftHalf(0.25f, true, false); }, false},
        {"a draw that writes depth", [&] { DrawLeftHalf(0.25f, true, true); }, true},
        {"a stencil clear to 1", [&] { renderer_->ClearStencil(1); }, true},
        {"the window resized", [&] { window_.Window().SetClientSize(kSize + 16, kSize); }, true},
    };
    for (const Case& c : cases) {
        renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
        c.between();
        glDepthMask(GL_TRUE);
        glClearDepth(0.5);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Renderer::DepthBufferState depth;
        renderer_->GetDepthBuffer(depth);
        glDepthMask(depth.writeEnabled ? GL_TRUE : GL_FALSE);
        renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
        EXPECT_FLOAT_EQ(DepthAt(56, 8), c.cleared ? 1.0f : 0.5f) << c.what;
        std::uint8_t pixel[3] = {1, 1, 1};
        glReadPixels(56, 8, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0) << c.what;
        window_.Window().SetClientSize(kSize, kSize);
        renderer_->Clear({0, 0, 0, 1}, 1.0f, 0);
    }
}

// Level 0 alone, and the one nearest level, while set; the texture's own
// filter again afterwards, also where a nearest-filtered texture has no blend
// of levels to give up.
TEST_F(DepthLayers, FilteringModesSwapTheMipmapFilter) {
    TestSupport::TempFolder folder("depth_layers");
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("t.png"), 8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255)));
    auto texture = Renderer::GetTexture(folder.Path("t.png"), true);
    ASSERT_TRUE(texture && texture->HasMipmaps());
    renderer_->SetTexture(0, texture);
    Renderer::TextureUnit0State unit;
    unit.filter = Renderer::kFilterLinear;
    unit.enabled = true;
    renderer_->SetTextureUnit0(unit);
    auto minification = [] {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        return value;
    };
    EXPECT_EQ(minification(), GL_LINEAR_MIPMAP_LINEAR);
    renderer_->SetLevelZeroFiltering(true);
    EXPECT_EQ(minification(), GL_LINEAR);
    renderer_->SetLevelZeroFiltering(false);
    EXPECT_EQ(minification(), GL_LINEAR_MIPMAP_LINEAR);
    renderer_->SetNearestLevelFiltering(true);
    EXPECT_EQ(minification(), GL_LINEAR_MIPMAP_NEAREST);
    renderer_->SetNearestLevelFiltering(false);
    EXPECT_EQ(minification(), GL_LINEAR_MIPMAP_LINEAR);
    unit.filter = Renderer::kFilterNearest;
    renderer_->SetTextureUnit0(unit);
    renderer_->SetNearestLevelFiltering(true);
    EXPECT_EQ(minification(), GL_NEAREST_MIPMAP_NEAREST);
    renderer_->SetNearestLevelFiltering(false);
    renderer_->SetTexture(0, nullptr);
}

}  // namespace
