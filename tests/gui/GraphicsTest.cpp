// The GUI drawing object: quads (cut, mirrored, coloured, not queued when
// cut away), text laid out glyph by glyph with a fixture font, the reset,
// the image effect's filter, and the settings record.

#include "Core_MemoryFile.h"
#include "Engine_BitmapFont.h"
#include "GuiTestSupport.h"
#include "Gui_Graphics.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using GUI::NRectangle;
using GUI::TRectangle;

// A font "Tiny" under the tree's Fonts folder: 16-pixel cells, line height
// 20, space advance 10; A advances 12 with a left bearing 1.5 and an x
// offset 2; B advances 11 with a bearing 0.5 and no offset.
void WriteTinyFont(const std::string& resources) {
    // Builds Fonts/Tiny under the given resource root, creating folders as needed, then writes the
    // glyph table and a plain atlas beside it; the font is found later by its folder and file
    // name.
    const std::string folder = resources + "/Fonts/Tiny";
    std::filesystem::create_directories(folder);
    std::vector<unsigned char> out;
    // Appends the value's four bytes low byte first, so 0x01020304 becomes 04 03 02 01; a negative
    // int32 goes through the cast with its bits unchanged.
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put32(0);
    // The table opens with one zero word and then these eight header words, in the fixed order the
    // font loader reads.
    for (std::int32_t h : {0, 4, 0, 16, 0, 12, 20, 0}) put32(static_cast<std::uint32_t>(h));
    // One record for each code from 32 to 127, 96 in all; every code but space, A and B gets
    // all-zero values.
    for (int code = 32; code < 128; ++code) {
        std::int32_t g1 = 0, g2 = 0, g3 = 0, g7 = 0, g8 = 0;
        float g6 = 0.0f;
        if (code == ' ') g2 = 10;
        if (code == 'A') g1 = 12, g2 = 12, g3 = 12, g6 = 1.5f, g7 = 2;
        if (code == 'B') g1 = 12, g2 = 11, g3 = 12, g6 = 0.5f;
        // Each record is its code as one byte, a zero byte, five 32-bit words, the float's bits
        // and two more words.
        out.push_back(static_cast<unsigned char>(code));
        out.push_back(0);
        for (std::int32_t v : {g1, g2, g3, 0, 0}) put32(static_cast<std::uint32_t>(v));
        std::uint32_t bits;
        // memcpy keeps the float's bit pattern, so 1.5 is stored exactly; a numeric cast to an
        // integer would store 1.
        std::memcpy(&bits, &g6, 4);
        put32(bits);
        put32(static_cast<std::uint32_t>(g7));
        put32(static_cast<std::uint32_t>(g8));
    }
    TestSupport::WriteBytes(folder + "/Tiny.fbf", out);
    // A 160 by 160 RGBA atlas with every byte 255, 102400 bytes in all.
    TestSupport::WriteImage(folder + "/Tiny.png", 160, 160, std::vector<std::uint8_t>(160 * 160 * 4, 255));
}

class GraphicsTest : public ::testing::Test {
protected:
    // Order matters: the tree must exist before the font is written, and the font must be on disk
    // before BitmapFont is built, since IsLoaded is asserted right after construction.
    void SetUp() override {
        ASSERT_TRUE(tree.Ok());
        WriteTinyFont(tree.Resources());
        font = ENGINE_NEW Engine::BitmapFont(GUI::GetFontPath("Tiny").View());
        ASSERT_TRUE(font->IsLoaded());
    }
    GuiTest::ResourceTree tree;
    GuiTest::Screen screen;
    SmartPointer<Engine::BitmapFont> font;
};

TEST_F(GraphicsTest, QuadFieldsAndMirrorTable) {
    GUI::Graphics& g = screen.Graphics();
    // The vertex checks below show the arguments are x, y, width, height: corner 2 is (10 + 30, 20
    // + 40) = (40, 60).
    TRectangle quad(10, 20, 30, 40);
    // Each corner's texture x is its own index, so after mirroring the x values show which corner
    // each one came from.
    for (int i = 0; i < 4; ++i) quad.texCoords[i] = {static_cast<float>(i), static_cast<float>(10 + i)};
    struct Case {
        bool h, v;
        int order[4];
    };
    // Horizontal mirroring swaps corners 0 and 1 and corners 2 and 3; vertical reverses the order;
    // both together give 2, 3, 0, 1.
    const Case cases[] = {{false, false, {0, 1, 2, 3}}, {true, false, {1, 0, 3, 2}}, {false, true, {3, 2, 1, 0}},
                          {true, true, {2, 3, 0, 1}}};
    for (const Case& c : cases) {
        // Reset first so the previous case's mirror does not carry over into this one.
        g.Reset();
        g.SetMirror(c.h, c.v);
        g.SetColor({0.25f, 0.5f, 0.75f, 0.1f});
        g.SetOpacity(0.6f);
        g.SetDepth(7.0f);
        Engine::TextRenderContext record;
        g.DrawQuad(record, quad, nullptr);
        ASSERT_TRUE(record.visible);
        // Only the texture coordinates move; the vertices stay put, with corner 3 at the top left
        // (10, 60).
        for (int i = 0; i < 4; ++i) EXPECT_EQ(record.texCoords[i].x, static_cast<float>(c.order[i])) << c.h << c.v;
        EXPECT_EQ(record.vertices[0].x, 10);
        EXPECT_EQ(record.vertices[0].y, 20);
        EXPECT_EQ(record.vertices[2].x, 40);
        EXPECT_EQ(record.vertices[2].y, 60);
        EXPECT_EQ(record.vertices[3].x, 10);
        EXPECT_EQ(record.vertices[3].y, 60);
        EXPECT_EQ(record.color.r, 0.25f);
        EXPECT_EQ(record.color.b, 0.75f);
        // The colour's own alpha of 0.1 is not used; the record's alpha is the opacity, 0.6.
        EXPECT_EQ(record.color.a, 0.6f);
        EXPECT_EQ(record.depth, 7.0f);
        EXPECT_EQ(record.effect.Get(), g.GetImageEffect().Get());
    }
    // The last case's mirror and colour are still set; only the effect is checked here.
    g.SetSmooth(true);
    Engine::TextRenderContext smooth;
    g.DrawQuad(smooth, quad, nullptr);
    EXPECT_EQ(smooth.effect.Get(), g.GetSmoothImageEffect().Get());
}

TEST_F(GraphicsTest, CutAwayQuadIsNotQueued) {
    GUI::Graphics& g = screen.Graphics();
    g.SetClipRectangle({0, 0, 100.5f, 100});
    SmartPointer<Engine::TextRenderContext> record(ENGINE_NEW Engine::TextRenderContext());
    // Only half a pixel of this quad lies inside the clip's right edge at 100.5, and the drawing
    // object treats it as cut away.
    g.DrawQuad(*record, TRectangle(100, 10, 20, 20), nullptr);
    EXPECT_FALSE(record->visible);
    // An invisible record is not queued.
    g.SubmitImage(record);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 0);
    // Half outside: cut at the edge, picture cut in proportion, queued.
    g.DrawQuad(*record, TRectangle(90.5f, 10, 20, 20), nullptr);
    ASSERT_TRUE(record->visible);
    EXPECT_EQ(record->vertices[1].x, 100.5f);
    EXPECT_FLOAT_EQ(record->texCoords[1].x, 0.5f);
    g.SubmitImage(record);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 1);
}

// The left edge of each drawn glyph cell, for texts placed at (x, 50) with
// a clip that lets everything through.
TEST_F(GraphicsTest, TextPlacementTable) {
    GUI::Graphics& g = screen.Graphics();
    struct Case {
        const char* what;
        std::string text;
        float x;
        std::vector<float> lefts;
        std::vector<float> bottoms;
    };
    const Case cases[] = {
        {"at x = 0: bearing as is, no offset", "A", 0, {-1.5f}, {50}},
        {"at x = 10: bearing rounded up, offset added", "A", 10, {10}, {50}},
        {"A tab B: four space advances", "A\tB", 10, {10, 61}, {50, 50}},
        {"space: one advance", "A B", 10, {10, 31}, {50, 50}},
        {"line feed: one line down at x", "A\nB", 10, {10, 9}, {50, 30}},
        {"carriage return: nothing", "A\rB", 10, {10, 21}, {50, 50}},
    };
    for (const Case& c : cases) {
        g.Reset();
        // A wide clip, so the expected left edges are uncut.
        g.SetClipRectangle({-1000, -1000, 4000, 4000});
        Engine::StringRenderContext record;
        g.DrawText(record, c.x, 50, c.text, font);
        ASSERT_TRUE(record.visible) << c.what;
        // One quad per drawn glyph: space, tab, line feed and carriage return add none.
        ASSERT_EQ(record.GetQuadCount(), c.lefts.size()) << c.what;
        for (std::size_t i = 0; i < c.lefts.size(); ++i) {
            EXPECT_EQ(record.vertices[4 * i].x, c.lefts[i]) << c.what << " glyph " << i;
            EXPECT_EQ(record.vertices[4 * i].y, c.bottoms[i]) << c.what << " glyph " << i;
            EXPECT_EQ(record.vertices[4 * i + 2].x, c.lefts[i] + 16) << c.what;
        }
        EXPECT_EQ(record.texture.Get(), font->GetTexture().Get());
        EXPECT_EQ(record.effect.Get(), g.GetImageEffect().Get());
    }
}

TEST_F(GraphicsTest, TextClipping) {
    GUI::Graphics& g = screen.Graphics();
    // A is cut away entirely but still moves the pen: B lands where it
    // would, cut at the clip's left edge.
    g.SetClipRectangle({30, 0, 200, 200});
    Engine::StringRenderContext record;
    g.DrawText(record, 10, 50, "AB", font);
    ASSERT_TRUE(record.visible);
    ASSERT_EQ(record.GetQuadCount(), 1u);
    EXPECT_EQ(record.vertices[0].x, 30);
    EXPECT_EQ(record.vertices[1].x, 37);
    // Six indices for two triangles.
    EXPECT_EQ(record.indices.size(), 6u);
    // Measured outside the clip: emptied and invisible.
    g.SetClipRectangle({0, 0, 5, 5});
    g.DrawText(record, 100, 100, "AB", font);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(record.GetQuadCount(), 0u);
    EXPECT_TRUE(record.indices.empty());
}

TEST_F(GraphicsTest, LongTextStopsAtTheIndexLimit) {
    GUI::Graphics& g = screen.Graphics();
    g.SetClipRectangle({-1e7f, -1e7f, 2e7f, 2e7f});
    Engine::StringRenderContext record;
    // 20000 glyphs would need 80000 vertices, more than 16-bit indices can address; drawing stops
    // at kMaxQuads. The 65536 vertices give 16384 quads of four, and the highest index is 65535.
    g.DrawText(record, 10, 50, std::string(20000, 'B'), font);
    ASSERT_EQ(record.GetQuadCount(), Engine::StringRenderContext::kMaxQuads);
    std::uint16_t highest = 0;
    for (std::uint16_t i : record.indices) highest = std::max(highest, i);
    EXPECT_EQ(highest, 65535);
    EXPECT_EQ(record.vertices.size(), 65536u);
}

TEST_F(GraphicsTest, ResetRestoresTheDefaults) {
    GUI::Graphics& g = screen.Graphics();
    g.SetColor({0.1f, 0.2f, 0.3f, 0.4f});
    g.SetOpacity(0.5f);
    g.SetDepth(3);
    g.SetClipRectangle({1, 2, 3, 4});
    g.SetSmooth(true);
    g.SetMirror(true, true);
    g.SetFont(font);
    g.Reset();
    EXPECT_EQ(g.GetColor().r, 1.0f);
    EXPECT_EQ(g.GetColor().b, 1.0f);
    EXPECT_EQ(g.GetOpacity(), 1.0f);
    EXPECT_EQ(g.GetDepth(), 0.0f);
    // The clip goes back to the whole screen, 320 by 240.
    EXPECT_TRUE(g.GetClipRectangle() == NRectangle(0, 0, 320, 240));
    EXPECT_FALSE(g.GetSmooth());
    EXPECT_FALSE(g.GetMirrorHorizontally());
    EXPECT_FALSE(g.GetMirrorVertically());
    // Reset keeps the font.
    EXPECT_EQ(g.GetFont().Get(), font.Get());
}

TEST_F(GraphicsTest, ImageRecordsDrawNearestWhateverEffectTheyCarry) {
    GUI::Graphics& g = screen.Graphics();
    g.SetSmooth(true);
    GUI::ImageRenderContext image;
    g.DrawQuad(image, TRectangle(0, 0, 10, 10), nullptr);
    // PrepareEffect copies the record's filter, 0 by default, into the shared smooth effect's
    // texture-unit state.
    image.PrepareEffect();
    EXPECT_EQ(g.GetSmoothImageEffect()->GetTextureUnitState()->filter, 0);
    image.filter = 1;
    image.PrepareEffect();
    EXPECT_EQ(g.GetSmoothImageEffect()->GetTextureUnitState()->filter, 1);
    Engine::TextRenderContext plain;
    g.DrawQuad(plain, TRectangle(0, 0, 10, 10), nullptr);
    // A plain text record leaves the filter the last image record set, still 1.
    plain.PrepareEffect();
    EXPECT_EQ(g.GetSmoothImageEffect()->GetTextureUnitState()->filter, 1);
    image.Reset();
    EXPECT_EQ(image.filter, 0);
    EXPECT_FALSE(image.effect);
    // A clone of the effect edits its own texture-unit state.
    SmartPointer<GUI::ImageEffect> copy(g.GetImageEffect()->Clone());
    copy->filter = 1;
    copy->UpdateStates();
    EXPECT_EQ(copy->GetTextureUnitState()->filter, 1);
    EXPECT_EQ(g.GetImageEffect()->GetTextureUnitState()->filter, 0);
}

TEST_F(GraphicsTest, SaveLoadRoundTrip) {
    Core::MemoryFile file;
    {
        GUI::Graphics& g = screen.Graphics();
        g.SetColor({0.1f, 0.2f, 0.3f, 0.4f});
        g.SetClipRectangle({1, 2, 3, 4});
        g.SetDepth(5);
        g.SetOpacity(0.5f);
        g.SetMirror(true, false);
        g.SetSmooth(true);
        g.SetFont(font);
        g.Save(file);
    }
    GUI::Graphics loaded;
    // Load takes the font by name and loads it again, which is why IsLoaded holds.
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded.GetColor().g, 0.2f);
    EXPECT_EQ(loaded.GetColor().a, 0.4f);
    EXPECT_TRUE(loaded.GetClipRectangle() == NRectangle(1, 2, 3, 4));
    EXPECT_EQ(loaded.GetDepth(), 5.0f);
    EXPECT_EQ(loaded.GetOpacity(), 0.5f);
    EXPECT_TRUE(loaded.GetMirrorHorizontally());
    EXPECT_FALSE(loaded.GetMirrorVertically());
    EXPECT_TRUE(loaded.GetSmooth());
    ASSERT_TRUE(loaded.GetFont());
    EXPECT_EQ(loaded.GetFont()->GetPath(), GUI::GetFontPath("Tiny"));
    EXPECT_TRUE(loaded.GetFont()->IsLoaded());
}

// An empty font name, or one that is not a plain name, loads no font.
TEST_F(GraphicsTest, LoadRefusesOddFontNames) {
    // An empty name, a parent folder, backslash and slash paths, an absolute path and a drive
    // prefix, and a path with a subfolder.
    for (const char* name : {"", "..", "..\\..\\etc", "/etc/passwd", "C:evil", "Fonts/Tiny"}) {
        Core::MemoryFile file;
        GUI::Graphics source;
        source.Save(file);
        // Replace the trailing empty font name.
        std::vector<unsigned char> bytes(file.GetData(), file.GetData() + file.GetSize() - 4);
        const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(name));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(length >> (8 * i)));
        bytes.insert(bytes.end(), name, name + length);
        Core::MemoryFile in(std::move(bytes));
        GUI::Graphics loaded;
        // A font is set beforehand, so the check shows Load clears it for a refused name.
        loaded.SetFont(font);
        loaded.Load(in);
        EXPECT_FALSE(in.HasFailed()) << name;
        EXPECT_FALSE(loaded.GetFont()) << name;
    }
    // A truncated record changes nothing.
    Core::MemoryFile file;
    screen.Graphics().Save(file);
    // Only the first 10 bytes, so reading fails partway through.
    Core::MemoryFile cut(file.GetData(), 10);
    GUI::Graphics loaded;
    loaded.SetDepth(9);
    loaded.Load(cut);
    EXPECT_TRUE(cut.HasFailed());
    // Depth stays 9, so nothing from a record Load could not finish is applied.
    EXPECT_EQ(loaded.GetDepth(), 9.0f);
}

}  // namespace
