// Engine::BitmapFont and Engine::FontCache: glyph records and texture
// coordinates through the font, string measuring, the default font, fonts
// shared by path, and broken font files failing cleanly.

#include "Engine_BitmapFont.h"
#include "Engine_FontCache.h"
#include "Engine_Text.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Core::SmartPointer;
using Engine::BitmapFont;
using TestSupport::TempFolder;

TEST(BitmapFont, GlyphRecordsAndTexCoordsOfALetter) {
    TempFolder dir;
    auto font = TextTest::MakeTestFont(dir.Str());
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GetCellSize(), 32);
    EXPECT_EQ(font->GetLineHeight(), 30.0f);
    EXPECT_EQ(font->GetGlyph('A').g2, 20);

    // 'A' is index 33: column 3, row 3 of a 512-pixel atlas of 32-pixel cells.
    Math::Point2D uv[4];
    font->GetGlyphTexCoords('A', uv);
    EXPECT_EQ(uv[0], Math::Point2D(0.1875f, 0.75f));    // bottom left
    EXPECT_EQ(uv[1], Math::Point2D(0.25f, 0.75f));      // bottom right
    EXPECT_EQ(uv[2], Math::Point2D(0.25f, 0.8125f));    // top right
    EXPECT_EQ(uv[3], Math::Point2D(0.1875f, 0.8125f));  // top left
    EXPECT_EQ(font->GetGlyphTexCoords('A')[2], uv[2]);

    // Codes outside 32..127, negative chars included, read the space's
    // record and cell.
    const Math::Point2D* space = font->GetGlyphTexCoords(' ');
    EXPECT_EQ(space[3], Math::Point2D(0.0f, 1.0f));
    for (int code : {10, 200, 0, 31, 128, 255, -1, int{static_cast<char>(200)}}) {
        EXPECT_EQ(&font->GetGlyph(code), &font->GetGlyph(' ')) << code;
        EXPECT_EQ(font->GetGlyphTexCoords(code), space) << code;
    }

    // Without an atlas there is no size to divide by: every pair is (0, 0).
    BitmapFont noAtlas(font->GetPath().View(), nullptr);
    EXPECT_TRUE(noAtlas.IsLoaded());
    noAtlas.GetGlyphTexCoords('A', uv);
    for (const auto& p : uv) EXPECT_EQ(p, Math::Point2D(0.0f, 0.0f));
}

// Boxes of the test font: a glyph's box top is line top - 32 + g8 (line top
// 32 on the first line), spaces and tabs are one pixel high at line top - 8,
// a line break is a 1 x 30 box at the pen.
TEST(BitmapFont, MeasureStringTable) {
    TempFolder dir;
    auto font = TextTest::MakeTestFont(dir.Str());
    struct Case {
        const char* text;
        float width, height;
    };
    const Case cases[] = {
        {"", 0, 0},
        {" ", 10, 1},                   // the space's advance by 1
        {"\t", 40, 1},                  // four spaces
        {"A", 18, 22},                  // the box alone, not the advance
        {"AB", 36, 22},                 // B's box at pen 20
        {"Ag", 34, 30},                 // g reaches 6 lower than A
        {"A ", 30, 22},                 // the space's box ends at 30
        {"AC", 38, 22},                 // C's spacing moves it to 23
        {"CA", 36, 22},                 // first on its line: no spacing; pen 21 - 3
        {"A\rB", 18, 22},               // B measured from x 0 again
        {"\n", 1, 30},
        {"A\nB", 36, 58},               // the pen keeps its x over a line break
        {"A\n\nB", 36, 88},
        {"\r\r", 0, 0},                 // no box at all
        {"A\xC8" "B", 46, 22},          // a byte above 127 advances like a space
        {"A\x01" "B", 46, 22},          // and so does a control code
    };
    for (const Case& c : cases) {
        float width = -1, height = -1;
        font->MeasureString(c.text, width, height);
        EXPECT_EQ(width, c.width) << '"' << c.text << '"';
        EXPECT_EQ(height, c.height) << '"' << c.text << '"';
    }
}

TEST(BitmapFont, EmptyPathLoadsTheDefaultFont) {
    TestSupport::ExecutableDirectory exe(TextTest::DefaultFontRoot());
    const Core::String expected = Core::Concatenate(TextTest::DefaultFontRoot(),
                                                    "\\Resources\\Fonts\\DefaultFont\\DefaultFont");
    EXPECT_EQ(BitmapFont::GetDefaultFontPath(), expected);
    BitmapFont font;
    EXPECT_EQ(font.GetPath(), expected);
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetCellSize(), 32);
    EXPECT_FALSE(font.GetTexture());  // no texture cache without a renderer
    float width = 0, height = 0;
    font.MeasureString("Hello", width, height);
    EXPECT_GT(width, 32.0f);
    EXPECT_GT(height, 10.0f);
    EXPECT_LE(height, 32.0f);
}

TEST(FontCache, LoadsEachPathOnceAndSharesIt) {
    TestSupport::ExecutableDirectory exe(TextTest::DefaultFontRoot());
    TempFolder dir;
    const std::string other = TextTest::WriteFont(dir.Str(), "Other", TextTest::EncodeFbf(TextTest::kHeader, {}));
    Engine::FontCache cache;
    EXPECT_FALSE(cache.Find(""));

    auto first = cache.GetFont("");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPath(), BitmapFont::GetDefaultFontPath());
    EXPECT_EQ(cache.GetFont(""), first);
    EXPECT_EQ(cache.GetFont(BitmapFont::GetDefaultFontPath().View()), first);  // one entry for both spellings
    EXPECT_EQ(cache.Find(""), first);
    auto second = cache.GetFont(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetPath(), other);
    EXPECT_EQ(cache.GetCount(), 2);

    // Clearing drops the cache's references; users keep theirs.
    const int held = first->GetRefCount();
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(first->GetRefCount(), held - 1);
    EXPECT_NE(cache.GetFont(""), first);  // loaded again
}

// Broken fonts load as a clear failure: a line on stderr, IsLoaded false,
// and for broken metrics every value zero, so that measuring gives (0, 0)
// and a text submits nothing. A missing atlas keeps the metrics.
TEST(BitmapFont, BrokenFilesFailCleanly) {
    TempFolder dir;
    const auto good = TextTest::EncodeFbf(TextTest::kHeader, TextTest::TestGlyphs());
    struct Case {
        const char* what;
        std::size_t fbfBytes;  // 0 with `noFbf`: no file at all
        bool noFbf;
        bool fbfIsFolder;
        bool atlas;
        bool atlasIsFolder;
        const char* logged;
        bool metricsKept;
    };
    const Case cases[] = {
        {"truncated by one byte", 3299, false, false, true, false, "truncated", false},
        {"cut inside the header", 20, false, false, true, false, "truncated", false},
        {"empty", 0, false, false, true, false, "truncated", false},
        {"no metrics file", 0, true, false, true, false, "cannot be opened", false},
        {"metrics path is a folder", 0, false, true, true, false, "not a regular file", false},
        {"no atlas", good.size(), false, false, false, false, ".png' is missing", true},
        {"atlas path is a folder", good.size(), false, false, false, true, ".png' is not a regular file", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = dir / ("F" + std::to_string(index++));
        if (c.fbfIsFolder) {
            std::filesystem::create_directories(base + ".fbf");
        } else if (!c.noFbf) {
            TestSupport::WriteBytes(base + ".fbf", good, c.fbfBytes);
        }
        if (c.atlas) TestSupport::WriteBytes(base + ".png", {}, 0);
        if (c.atlasIsFolder) std::filesystem::create_directories(base + ".png");

        testing::internal::CaptureStderr();
        SmartPointer<BitmapFont> font(ENGINE_NEW BitmapFont(base));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(font->IsLoaded());
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(font->GetPath(), base);

        float width = -1, height = -1;
        font->MeasureString("AB", width, height);
        SmartPointer<Engine::Text> text(ENGINE_NEW Engine::Text("AB\n\xFF"));
        text->SetFont(font);
        text->BuildMesh();
        EXPECT_EQ(text->GetMesh()->GetVertices().size(), 24u);
        if (c.metricsKept) {
            EXPECT_EQ(font->GetCellSize(), 32);
            EXPECT_EQ(width, 36.0f);
        } else {
            EXPECT_EQ(font->GetCellSize(), 0);
            EXPECT_EQ(font->GetLineHeight(), 0.0f);
            EXPECT_EQ(font->GetGlyph('A').g2, 0);
            EXPECT_EQ(width, 0.0f);
            EXPECT_EQ(height, 0.0f);
            for (const auto& v : text->GetMesh()->GetVertices()) EXPECT_EQ(v, Math::Vector3D(0, 0, 0));
        }
    }
}

}  // namespace
