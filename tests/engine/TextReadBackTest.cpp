// Text drawn for real (under Xvfb) with the default font the build
// generates: the frame read back from the back buffer shows each glyph's
// atlas pixels at the place its metrics give, in the text's colour, and
// nothing around them. Also: a font whose atlas is missing reports it and
// draws with the test pattern.

#include "Engine_BitmapFont.h"
#include "Engine_Camera.h"
#include "Engine_FontCache.h"
#include "Engine_SceneGraph.h"
#include "Engine_Text.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"
#include "Renderer_Surface.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The camera sits where one world unit at z = 0 is one pixel: world (x, y)
// lands on window pixel (160 + x, 120 + y).
TEST(TextReadBack, GlyphPixelsAtTheirPlace) {
    RendererTest::GLWindow gl(kWidth, kHeight);
    Renderer::IRenderer& renderer = gl.Renderer();
    TestSupport::ExecutableDirectory exe(TextTest::DefaultFontRoot());
    Engine::FontCache fonts;
    const auto font = fonts.GetFont("");
    ASSERT_TRUE(font->IsLoaded());
    ASSERT_TRUE(font->GetTexture());
    const int cell = font->GetCellSize();
    const int atlasWidth = font->GetTexture()->GetWidth();
    ASSERT_EQ(cell, 32);
    ASSERT_EQ(atlasWidth, 512);
    const Renderer::Surface atlas(Core::String(font->GetPath() + ".png").View());
    ASSERT_FALSE(atlas.IsTestPattern());

    SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(&renderer));
    const float distance = static_cast<float>(kHeight) / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
    auto cameraGroup = SceneTest::MakeGroup(Math::Matrix4::Translation(0, 0, distance));
    SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    cameraGroup->AddChild(camera);
    scene->AddChild(cameraGroup);
    const int originX = -40, originY = -10;
    auto textGroup = SceneTest::MakeGroup(Math::Matrix4::Translation(originX, originY, 0));
    SmartPointer<Engine::Text> text(ENGINE_NEW Engine::Text("AB"));
    text->SetFont(font);
    text->SetColor({1.0f, 1.0f, 0.0f, 1.0f});
    textGroup->AddChild(text);
    scene->AddChild(textGroup);
    SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight));
    scene->viewportCount = 1;
    scene->MakeCurrentAndUpdate(0.0f);
    scene->Render(camera, viewport);
    const auto frame = renderer.ReadPixels();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight * 3));

    // Where the metrics put the two cells: A first on its line, g6 left of
    // pen 0; B at A's advance, its offset rounded up (the font's spacing is 0).
    const Engine::GlyphRecord& a = font->GetGlyph('A');
    const Engine::GlyphRecord& b = font->GetGlyph('B');
    ASSERT_EQ(a.g7, 0);
    ASSERT_EQ(b.g7, 0);
    struct Cell {
        int code;
        int left, bottom;  // window pixel of the cell's bottom-left corner
    };
    const Cell cells[] = {
        {'A', kWidth / 2 + originX - static_cast<int>(a.g6), kHeight / 2 + originY},
        {'B', kWidth / 2 + originX + a.g2 - static_cast<int>(std::ceil(b.g6)), kHeight / 2 + originY},
    };

    // The frame the atlas predicts: each cell's texels one to one on the
    // window's pixels, blended over black in drawing order.
    std::vector<float> coverage(static_cast<std::size_t>(kWidth * kHeight), 0.0f);
    for (const Cell& c : cells) {
        const int index = c.code - 32;
        const int atlasLeft = (index % 10) * cell;
        const int atlasBottom = atlasWidth - (index / 10) * cell - cell;  // surface rows count from the bottom
        int ink = 0;
        for (int k = 0; k < cell; ++k)
            for (int j = 0; j < cell; ++j) {
                const float alpha = atlas.GetPixel(atlasLeft + j, atlasBottom + k)[3] / 255.0f;
                float& covered = coverage[static_cast<std::size_t>((c.bottom + k) * kWidth + c.left + j)];
                covered = alpha + (1.0f - alpha) * covered;
                if (alpha > 0.9f) ++ink;
            }
        EXPECT_GT(ink, 40) << static_cast<char>(c.code);
    }
    // Every pixel of the window, the cells' surroundings included: yellow
    // (the text's colour) in proportion to the glyph's coverage.
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int expected =
                static_cast<int>(std::lround(255.0f * coverage[static_cast<std::size_t>(y * kWidth + x)]));
            const auto pixel = RendererTest::PixelAt(frame, kWidth, x, y);
            const int diff = std::max({std::abs(pixel[0] - expected), std::abs(pixel[1] - expected), pixel[2]});
            if (diff > 8 && ++off <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y << ": (" << pixel[0] << ", " << pixel[1] << ", "
                              << pixel[2] << ") instead of (" << expected << ", " << expected << ", 0)";
        }
    EXPECT_EQ(off, 0);
}

// A missing atlas is reported and gives the texture cache's pattern; the
// metrics still load.
TEST(TextReadBack, MissingAtlasReportsAndUsesThePattern) {
    RendererTest::GLWindow gl(64, 64);
    TestSupport::TempFolder dir;
    const std::string base = TextTest::WriteFont(dir.Str(), "NoAtlas",
                                                 TextTest::EncodeFbf(TextTest::kHeader, TextTest::TestGlyphs()), false);
    testing::internal::CaptureStderr();
    Engine::BitmapFont font(base);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("NoAtlas.png' is missing"), std::string::npos) << log;
    EXPECT_FALSE(font.IsLoaded());
    ASSERT_TRUE(font.GetTexture());
    EXPECT_EQ(font.GetTexture()->GetWidth(), Renderer::kTestPatternSize);
    EXPECT_EQ(font.GetCellSize(), 32);
}

}  // namespace
