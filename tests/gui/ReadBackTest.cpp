// GUI drawing for real (under Xvfb): the frame read back shows nine-slice
// corners at their pixel size, tints by modulation, transparent texels left
// out, and the cursor over everything with its tip on the mouse position.

#include "GuiTestSupport.h"
#include "Gui_Cursor.h"
#include "Gui_GuiImage.h"
#include "Renderer_TextureCache.h"

#include <gtest/gtest.h>

namespace {

using Core::SmartPointer;
using RendererTest::Near;
using RendererTest::PixelAt;
using RendererTest::Rgb;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const Rgb kBackground = {0, 128, 0};

TEST(GuiReadBack, SkinsTintsTransparencyAndCursor) {
    GuiTest::ResourceTree tree;
    ASSERT_TRUE(tree.Ok());
    GuiTest::Screen screen(kWidth, kHeight);
    Renderer::OGLRenderer& renderer = screen.Renderer();
    GUI::Graphics& graphics = screen.Graphics();
    renderer.Clear({0.0f, 128.0f / 255.0f, 0.0f, 1.0f}, 1.0f, 0);

    // The test skin stretched to 100 x 60 at (100, 100).
    SmartPointer<GUI::GuiImage> stretched(ENGINE_NEW GUI::GuiImage(GUI::GetSkinPath("Quads").View(), {100, 60}));
    stretched->SetPosition({100, 100});
    stretched->Draw({0, 0, kWidth, kHeight});

    // A white picture tinted blue.
    graphics.Reset();
    graphics.SetColor({0, 0, 1, 1});
    SmartPointer<Engine::TextRenderContext> tinted(ENGINE_NEW Engine::TextRenderContext());
    graphics.DrawQuad(*tinted, GUI::TRectangle(20, 150, 20, 20),
                      Renderer::GetTexture(GUI::GetSkinFilePath("White.png").View(), true));
    graphics.SubmitImage(tinted);

    // An image very high up, with the cursor over it and beside it.
    SmartPointer<GUI::GuiImage> behind(ENGINE_NEW GUI::GuiImage(GUI::GetSkinPath("Quads").View(), {50, 60}));
    behind->SetPosition({240, 150});
    behind->SetDepth(1e30f);
    GUI::CursorManager cursors;
    SmartPointer<GUI::Cursor> arrow(ENGINE_NEW GUI::Cursor(GUI::GetCursorPath("Arrow.png").View()));
    arrow->SetHotSpot({0, 32});
    arrow->Draw({250, 200}, 0);
    behind->Draw({0, 0, kWidth, kHeight});
    SmartPointer<GUI::Cursor> second(ENGINE_NEW GUI::Cursor(GUI::GetCursorPath("Arrow.png").View()));
    second->SetHotSpot({0, 32});
    second->Draw({20, 60}, 0);

    screen.Queue().DrawScreenObjects();
    const auto frame = renderer.ReadPixels();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    auto at = [&](int x, int y) { return PixelAt(frame, kWidth, x, y); };

    struct Probe {
        const char* what;
        int x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {"top-left corner, inner pixel", 107, 154, {255, 0, 0}},
        {"top-middle starts 8 pixels in", 108, 159, {0, 255, 0}},
        {"top-right starts 8 pixels from the right", 192, 159, {0, 0, 255}},
        {"last top-middle column", 191, 154, {0, 255, 0}},
        {"middle-left below the 6-pixel top row", 100, 153, {255, 255, 0}},
        {"centre", 150, 130, {255, 0, 255}},
        {"middle-right", 199, 106, {0, 255, 255}},
        {"bottom-left", 100, 100, {128, 0, 0}},
        {"bottom-middle", 108, 105, {0, 128, 0}},
        {"bottom-right", 199, 100, {0, 0, 128}},
        {"outside the skin", 99, 100, kBackground},
        {"above the skin", 150, 160, kBackground},
        {"tinted white", 30, 160, {0, 0, 255}},
        {"cursor tip on the mouse", 250, 199, {0, 0, 0}},
        {"cursor fill", 251, 194, {255, 255, 255}},
        {"beside the arrow: the image behind shows", 270, 194, {255, 0, 255}},
        {"the second cursor's tip", 20, 59, {0, 0, 0}},
        {"beside the second arrow: background", 40, 55, kBackground},
    };
    for (const Probe& p : probes) EXPECT_TRUE(Near(at(p.x, p.y), p.colour)) << p.what;
}

}  // namespace
