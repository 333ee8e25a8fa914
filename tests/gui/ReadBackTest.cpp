// GUI drawing for real (under Xvfb): the frame read back shows nine-slice
// corners at their pixel size, tints by modulation, transparent texels left
// out, and the cursor over everything with its tip on the mouse position. A
// screen of overlapping forms drawn in a few batched draws is the picture
// drawing its records one by one gives, pixel for pixel.

#include "GuiTestSupport.h"
#include "Gui_Button.h"
#include "Gui_Cursor.h"
#include "Gui_Form.h"
#include "Gui_GuiImage.h"
#include "Gui_HUD.h"
#include "Gui_RadioButton.h"
#include "HudTestSupport.h"
#include "Renderer_TextureCache.h"

#include <gtest/gtest.h>

#include <string>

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

// Three forms, the later ones overlapping the earlier ones and their
// buttons, with text in several colours, a disabled button, radio buttons,
// a form faded to half opacity and the cursor: the records of one texture
// gather into a few draws, which must leave every pixel as drawing them one
// by one does (a record moved past one it overlaps would show).
TEST(GuiReadBack, BatchedScreenMatchesUnbatched) {
    GuiTest::ResourceTree tree;
    ASSERT_TRUE(tree.Ok());
    GuiTest::Screen screen(640, 480);
    GuiTest::FakeInput input;
    input.mouse = {300, 200};
    std::vector<std::uint8_t> frames[2];
    {
        GUI::HUD hud;
        for (int f = 0; f < 3; ++f) {
            SmartPointer<GUI::Form> form(ENGINE_NEW GUI::Form());
            form->SetText("Form " + std::to_string(f));
            form->SetControlSize(300, 260);
            form->SetPosition({20.0f + 110.0f * f, 30.0f + 60.0f * f});
            if (f == 1) form->SetOpacity(0.5f);
            for (int b = 0; b < 8; ++b) {
                SmartPointer<GUI::Button> button(ENGINE_NEW GUI::Button());
                button->SetText("Item " + std::to_string(b));
                button->SetControlSize(120, 40);
                button->SetPosition({10.0f + (b % 2) * 140.0f, 10.0f + (b / 2) * 48.0f});
                button->SetTextModulationColor({0.1f * b, 0.2f, 1.0f - 0.1f * b, 1.0f});
                if (b == 5) button->SetEnabled(false);
                form->AddControl(button);
            }
            for (int r = 0; r < 3; ++r) {
                SmartPointer<GUI::RadioButton> radio(ENGINE_NEW GUI::RadioButton());
                radio->SetPosition({20.0f + 30.0f * r, 205.0f});
                form->AddControl(radio);
            }
            hud.AddForm(form);
        }
        Engine::RenderQueue& queue = screen.Queue();
        for (int frame = 0; frame < 4; ++frame) {
            screen.Renderer().Clear({0.2f, 0.3f, 0.4f, 1.0f}, 1.0f, 0);
            queue.SetScreenBatching(frame != 3);
            queue.ResetBatchStatistics();
            hud.Update(0.016f);
            hud.Render();
            if (frame >= 2) frames[frame - 2] = screen.Renderer().ReadPixels();
            input.EndFrame();
            const auto& statistics = queue.GetBatchStatistics();
            if (frame == 2) {
                EXPECT_GT(statistics.screenRecords, 300);
                EXPECT_LT(statistics.screenDraws * 10, statistics.screenRecords);
            }
            if (frame == 3) {
                EXPECT_EQ(statistics.screenDraws, statistics.screenRecords);
            }
        }
        hud.Reset();
    }
    ASSERT_EQ(frames[0].size(), 640u * 480u * 3u);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    std::size_t differing = 0, first = frames[0].size();
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        if (frames[0][i] != frames[1][i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 3 % 640 << ", " << first / 3 / 640;
    // Something was drawn: the forms cover much of the window.
    std::size_t lit = 0;
    for (std::size_t i = 0; i + 2 < frames[0].size(); i += 3) lit += frames[0][i] > 150 ? 1 : 0;
    EXPECT_GT(lit, 640u * 480u / 4u);
}

// A record moved by its own world matrix is drawn alone and nothing is moved
// past it: the green quad drawn after the moved blue one stays on top, and
// the red one before it stays below.
TEST(GuiReadBack, RecordsWithTheirOwnMatrixKeepTheirPlace) {
    GuiTest::ResourceTree tree;
    ASSERT_TRUE(tree.Ok());
    GuiTest::Screen screen(kWidth, kHeight);
    GUI::Graphics& graphics = screen.Graphics();
    const auto white = Renderer::GetTexture(GUI::GetSkinFilePath("White.png").View(), true);
    struct Quad {
        GUI::TRectangle where;
        Math::Color color;
        float shift;
    };
    const Quad quads[] = {{GUI::TRectangle(110, 60, 40, 40), {1, 0, 0, 1}, 0.0f},
                          {GUI::TRectangle(10, 60, 40, 40), {0, 0, 1, 1}, 100.0f},
                          {GUI::TRectangle(120, 70, 40, 40), {0, 1, 0, 1}, 0.0f}};
    std::vector<SmartPointer<Engine::TextRenderContext>> records;
    for (bool batching : {true, false}) {
        screen.Renderer().Clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        for (int i = 0; i < 3; ++i) {
            records.emplace_back(ENGINE_NEW Engine::TextRenderContext());
            graphics.Reset();
            graphics.SetColor(quads[i].color);
            graphics.SetDepth(static_cast<float>(i));
            graphics.DrawQuad(*records.back(), quads[i].where, white);
            records.back()->worldMatrix = Math::Matrix4::Translation(quads[i].shift, 0.0f, 0.0f);
            graphics.SubmitImage(records.back());
        }
        screen.Queue().SetScreenBatching(batching);
        screen.Queue().DrawScreenObjects();
        const auto frame = screen.Renderer().ReadPixels();
        auto at = [&](int x, int y) { return PixelAt(frame, kWidth, x, y); };
        EXPECT_TRUE(Near(at(130, 80), {0, 255, 0})) << batching;
        EXPECT_TRUE(Near(at(115, 65), {0, 0, 255})) << batching;
        EXPECT_TRUE(Near(at(112, 62), {0, 0, 255})) << batching;
        EXPECT_TRUE(Near(at(155, 105), {0, 255, 0})) << batching;
        EXPECT_TRUE(Near(at(20, 70), {0, 0, 0})) << batching;
    }
}

// Skin records put their own filter into the effect they carry; records
// that carry the same effect without a filter of their own draw with the
// filter the last one before them put in. Batched, each record still draws
// with the filter it would have in order, and the effect is left with the
// last one.
TEST(GuiReadBack, BatchesKeepTheFilterEachRecordDrawsWith) {
    GuiTest::ResourceTree tree;
    ASSERT_TRUE(tree.Ok());
    GuiTest::Screen screen(kWidth, kHeight);
    GUI::Graphics& graphics = screen.Graphics();
    const auto skin = Renderer::GetTexture(Core::String(GUI::GetSkinPath("Quads") + ".png").View(), false);
    ASSERT_TRUE(skin);
    // Filter of each record in drawing order: 0 or 1 for skin records, -1
    // for plain ones.
    const int filters[] = {1, 0, -1, 1, -1, 0, -1, 1};
    std::vector<std::uint8_t> frames[2];
    std::vector<SmartPointer<Engine::TextRenderContext>> records;
    for (int run = 0; run < 2; ++run) {
        graphics.GetSmoothImageEffect()->filter = 1;
        graphics.GetSmoothImageEffect()->UpdateStates();
        screen.Renderer().Clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        for (int i = 0; i < 8; ++i) {
            SmartPointer<Engine::TextRenderContext> record;
            if (filters[i] >= 0) {
                SmartPointer<GUI::ImageRenderContext> image(ENGINE_NEW GUI::ImageRenderContext());
                image->filter = filters[i];
                record = image;
            } else {
                record = ENGINE_NEW Engine::TextRenderContext();
            }
            graphics.Reset();
            graphics.SetSmooth(true);
            graphics.SetDepth(static_cast<float>(i));
            // The whole atlas magnified: nearest and linear differ at every
            // border between its flat regions.
            graphics.DrawQuad(*record, GUI::TRectangle(5.0f + 78.0f * (i % 4), 10.0f + 110.0f * (i / 4), 72, 100),
                              skin);
            graphics.SubmitImage(record);
            records.push_back(record);
        }
        screen.Queue().SetScreenBatching(run == 0);
        screen.Queue().DrawScreenObjects();
        frames[run] = screen.Renderer().ReadPixels();
        EXPECT_EQ(graphics.GetSmoothImageEffect()->filter, 1) << run;
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) differing += frames[0][i] != frames[1][i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // The filters do show: the first (linear) and second (nearest) quads
    // differ.
    std::size_t apart = 0;
    for (int y = 10; y < 110; ++y)
        for (int x = 0; x < 72; ++x)
            apart += PixelAt(frames[0], kWidth, 5 + x, y) != PixelAt(frames[0], kWidth, 83 + x, y) ? 1 : 0;
    EXPECT_GT(apart, 50u);
}

}  // namespace
