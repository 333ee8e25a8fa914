// Engine::FontMetrics: reading .fbf files written by fontgen and hand-made
// ones, failing cleanly on broken ones, glyph lookup and texture coordinates.

#include "Engine_FontMetrics.h"
#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Engine::FontMetrics;
using Engine::GlyphRecord;
using FontTest::MakeFbf;
using TestSupport::ReadBytes;
using FontTest::RunFontgen;
using TestSupport::TempFolder;

// The header values are all distinct, so each accessor shows which slot it reads: the cell size is
// h3 (32), the line height h6 (23), the space drop h1 (11) and the glyph drop h5 (19).
constexpr std::int32_t kHeader[8] = {7, 11, 13, 32, 17, 19, 23, 29};

// Compares all nine fields with exact equality, float g6 included, so two records match only when
// every value is identical.
bool SameRecord(const GlyphRecord& a, const GlyphRecord& b) {
    return a.code == b.code && a.g1 == b.g1 && a.g2 == b.g2 && a.g3 == b.g3 && a.g4 == b.g4 && a.g5 == b.g5 &&
           a.g6 == b.g6 && a.g7 == b.g7 && a.g8 == b.g8;
}

// Everything zero, as after a failed load.
void ExpectEmpty(const FontMetrics& metrics) {
    EXPECT_FALSE(metrics.IsLoaded());
    for (int h = 0; h < 8; ++h) EXPECT_EQ(metrics.GetHeader(h), 0) << "h" << h;
    // GlyphRecord{} has code 0, so after a failed load even the code field must be cleared, not
    // rebuilt from the index.
    for (int code = 32; code < 128; ++code) EXPECT_TRUE(SameRecord(metrics.GetGlyph(code), GlyphRecord{})) << code;
}

// Loads a valid file first, so that a failure must actively zero it.
FontMetrics LoadedMetrics() {
    FontMetrics metrics;
    // Two stated and two present name units make a complete 3304-byte file (4 + 4 + 32 + 3264).
    const auto bytes = MakeFbf(2, 2, kHeader);
    EXPECT_TRUE(metrics.LoadFromMemory(bytes.data(), bytes.size()));
    return metrics;
}

TEST(FontMetrics, ReadsEveryFieldOfHandMadeFile) {
    const auto bytes = MakeFbf(5, 5, kHeader);
    // 3300 = 4 bytes of n + 32 bytes of header (eight 4-byte values) + 96 records of 34 bytes (a
    // 2-byte code and eight 4-byte values); five name units add 10.
    ASSERT_EQ(bytes.size(), 3300u + 10u);
    FontMetrics metrics;
    ASSERT_TRUE(metrics.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_TRUE(metrics.IsLoaded());
    for (int h = 0; h < 8; ++h) EXPECT_EQ(metrics.GetHeader(h), kHeader[h]);
    EXPECT_EQ(metrics.GetCellSize(), 32);
    EXPECT_EQ(metrics.GetLineHeight(), 23.0f);
    EXPECT_EQ(metrics.GetSpaceDrop(), 11);
    EXPECT_EQ(metrics.GetGlyphDrop(), 19);
    for (int i = 0; i < 96; ++i) {
        const GlyphRecord& g = metrics.GetGlyph(32 + i);
        EXPECT_EQ(g.code, 32 + i);
        EXPECT_EQ(g.g1, i);
        EXPECT_EQ(g.g2, 100 + i);
        EXPECT_EQ(g.g3, 200 + i);
        EXPECT_EQ(g.g4, 300 + i);
        EXPECT_EQ(g.g5, 400 + i);
        // i + 0.5 is exact in a float, so exact equality holds.
        EXPECT_EQ(g.g6, static_cast<float>(i) + 0.5f);
        EXPECT_EQ(g.g7, -i);
        EXPECT_EQ(g.g8, 1000 + i);
    }
}

// Files from the tool with no face name and with a three-unit one: both are
// exactly 3300 + 2n bytes and read to the same metrics.
TEST(FontMetrics, ReadsToolFilesWithAndWithoutFaceName) {
    TempFolder dir;
    ASSERT_EQ(RunFontgen({"--output-dir", dir / "a", "--name", "F", "--size", "16", "--face="}).exitCode, 0);
    ASSERT_EQ(RunFontgen({"--output-dir", dir / "b", "--name", "F", "--size", "16", "--face", "abc"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "a/F.fbf").size(), 3300u);
    const auto withName = ReadBytes(dir / "b/F.fbf");
    ASSERT_EQ(withName.size(), 3306u);
    // Byte 0 is the low byte of the little-endian n; byte 4 is the low byte of the first name
    // unit, right after n.
    EXPECT_EQ(withName[0], 3);
    EXPECT_EQ(withName[4], 'a');

    FontMetrics none, three;
    ASSERT_TRUE(none.Load((dir / "a/F.fbf").c_str()));
    ASSERT_TRUE(three.Load((dir / "b/F.fbf").c_str()));
    EXPECT_EQ(none.GetCellSize(), 16);
    // Matching headers and records despite the six-byte name show that the reader skips the name
    // by n before reading the header.
    for (int h = 0; h < 8; ++h) EXPECT_EQ(none.GetHeader(h), three.GetHeader(h)) << "h" << h;
    for (int code = 32; code < 128; ++code) {
        EXPECT_EQ(none.GetGlyph(code).code, code);
        EXPECT_TRUE(SameRecord(none.GetGlyph(code), three.GetGlyph(code))) << code;
    }
}

// Engine paths use backslashes; they are converted when the file is opened.
TEST(FontMetrics, LoadsThroughEnginePath) {
    TempFolder dir;
    const auto bytes = MakeFbf(0, 0, kHeader);
    std::filesystem::create_directories(dir / "Fonts/X");
    TestSupport::WriteBytes(dir / "Fonts/X/X.fbf", bytes, bytes.size());
    FontMetrics metrics;
    // Only the part below the temporary folder uses backslashes; the load succeeds only if those
    // become separators the platform can open.
    EXPECT_TRUE(metrics.Load((dir.Str() + "\\Fonts\\X\\X.fbf").c_str()));
    EXPECT_EQ(metrics.GetCellSize(), 32);
}

TEST(FontMetrics, EveryTruncationFailsAndZeroes) {
    TempFolder dir;
    // "abc" gives a three-unit name, so the 3306-byte file has n at bytes 0..3, the name at 4..9,
    // the header at 10..41 and the records at 42..3305.
    ASSERT_EQ(RunFontgen({"--output-dir", dir.Str(), "--name", "F", "--size", "16", "--face", "abc"}).exitCode, 0);
    const auto bytes = ReadBytes(dir / "F.fbf");
    ASSERT_EQ(bytes.size(), 3306u);
    // Every proper prefix, from empty to one byte short, must fail; a freshly loaded object each
    // time shows that the failure clears earlier state.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        FontMetrics metrics = LoadedMetrics();
        testing::internal::CaptureStderr();
        // The third argument is a label, and the log must quote it as 'cut'.
        EXPECT_FALSE(metrics.LoadFromMemory(bytes.data(), length, "cut")) << length;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("'cut'"), std::string::npos) << length << ": " << log;
        ExpectEmpty(metrics);
    }
    // The same through files on disk, at the edges of each part.
    for (std::size_t length : {0u, 3u, 4u, 9u, 10u, 41u, 42u, 1000u, 3305u}) {
        // The lengths sit just inside and just past each part's edge: 3 and 4 around n, 9 and 10
        // around the name, 41 and 42 around the header, then 1000 and 3305 within the records.
        TestSupport::WriteBytes(dir / "cut.fbf", bytes, length);
        FontMetrics metrics = LoadedMetrics();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(metrics.Load((dir / "cut.fbf").c_str())) << length;
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
        ExpectEmpty(metrics);
    }
}

TEST(FontMetrics, MissingOrUnreadableFileFailsAndZeroes) {
    TempFolder dir;
    // An absent file, a folder and an empty path must each fail with a log that names
    // Engine::FontMetrics.
    for (const std::string& path : {dir / "absent.fbf", dir.Str(), std::string()}) {
        FontMetrics metrics = LoadedMetrics();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(metrics.Load(path.c_str())) << path;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Engine::FontMetrics"), std::string::npos);
        ExpectEmpty(metrics);
    }
    FontMetrics metrics = LoadedMetrics();
    testing::internal::CaptureStderr();
    // A null path must also fail and zero the object; its log is captured only to keep it out of
    // the output.
    EXPECT_FALSE(metrics.Load(nullptr));
    testing::internal::GetCapturedStderr();
    ExpectEmpty(metrics);
}

// The stated face-name length against what the file holds.
TEST(FontMetrics, FaceNameLengthIsBoundedByTheFile) {
    struct Case {
        const char* what;
        std::uint32_t n;          // stated
        std::uint32_t nameUnits;  // present
        std::size_t trailing;     // extra bytes after the records
        bool loads;
    };
    // MakeFbf states n but writes nameUnits units, then the full header and records. In the wrap
    // case 0x80000001 * 2 is 0x100000002, which is 2 when cut to 32 bits, exactly the bytes
    // present, yet the load must fail. 1650 units claim 3300 bytes, more than the 3296 bytes of
    // header and records after n. With n = 0 and one unit present, the header starts two bytes
    // early and the file still has enough bytes.
    const Case cases[] = {
        {"exact", 1, 1, 0, true},
        {"trailing bytes are ignored", 1, 1, 5, true},
        {"one unit more than present", 2, 1, 0, false},
        {"one unit fewer than present", 0, 1, 0, true},  // the records just start a little early
        {"largest n", 0xFFFFFFFFu, 0, 0, false},
        {"2n wraps to 2 in 32 bits", 0x80000001u, 1, 0, false},
        {"n covers the whole rest", 1650, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto bytes = MakeFbf(c.n, c.nameUnits, kHeader);
        // Bytes of 0xEE past the last record; the trailing case must still load.
        bytes.resize(bytes.size() + c.trailing, 0xEE);
        FontMetrics metrics = LoadedMetrics();
        testing::internal::CaptureStderr();
        EXPECT_EQ(metrics.LoadFromMemory(bytes.data(), bytes.size()), c.loads) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        // A load logs something exactly when it fails; a successful load stays silent.
        EXPECT_EQ(log.empty(), c.loads) << c.what;
        if (!c.loads) ExpectEmpty(metrics);
        // Only when n matches the units present do the records lie where MakeFbf wrote them, so
        // 'A' (index 33) has g8 = 1033.
        if (c.loads && c.n == c.nameUnits) {
            EXPECT_EQ(metrics.GetGlyph('A').g8, 1000 + 33) << c.what;
        }
    }
}

TEST(FontMetrics, CodesOutsideTheTableGiveTheSpace) {
    const auto bytes = MakeFbf(0, 0, kHeader);
    FontMetrics metrics;
    ASSERT_TRUE(metrics.LoadFromMemory(bytes.data(), bytes.size()));
    const GlyphRecord& space = metrics.GetGlyph(' ');
    ASSERT_EQ(space.code, 32);
    const char high = static_cast<char>(200);  // negative where char is signed
    // Control codes, codes from 128 up, negatives and the int extremes all return a reference to
    // the very same space record, and GlyphIndex gives 0; int{high} is -56 where char is signed.
    for (int code : {10, 200, 0, 9, 13, 31, 128, 255, 256, -1, int{high}, INT_MIN, INT_MAX}) {
        EXPECT_EQ(&metrics.GetGlyph(code), &space) << code;
        EXPECT_EQ(FontMetrics::GlyphIndex(code), 0) << code;
    }
    // The same byte taken as unsigned char is 200, which is also outside the table.
    EXPECT_EQ(metrics.GetGlyph(static_cast<unsigned char>(high)).code, 32);
    EXPECT_EQ(metrics.GetGlyph(127).code, 127);
    EXPECT_EQ(metrics.GetGlyph('A').code, 'A');
    // '~' is 126, index 94, so g2 = 194.
    EXPECT_EQ(metrics.GetGlyph('~').g2, 100 + ('~' - 32));
}

TEST(FontMetrics, GlyphTexCoords) {
    const auto bytes = MakeFbf(0, 0, kHeader);  // cell size 32
    FontMetrics metrics;
    ASSERT_TRUE(metrics.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        int code;
        float u0, u1, vBottom, vTop;
    };
    // A 32 px cell in a 512 px atlas spans 0.0625. Cells run ten to a row from the top left, so
    // index k sits at column k % 10 and row k / 10, with u0 = column * 0.0625 and vTop = 1 - row *
    // 0.0625. For example 'A' is index 33: u runs 0.1875..0.25 and v runs 0.75..0.8125.
    const Case cases[] = {
        {'A', 0.1875f, 0.25f, 0.75f, 0.8125f},          // index 33: column 3, row 3
        {' ', 0.0f, 0.0625f, 0.9375f, 1.0f},            // top left cell
        {')', 0.5625f, 0.625f, 0.9375f, 1.0f},          // index 9: end of the first row
        {127, 0.3125f, 0.375f, 0.375f, 0.4375f},        // index 95: column 5, row 9
        {200, 0.0f, 0.0625f, 0.9375f, 1.0f},            // outside: the space's cell
        {-56, 0.0f, 0.0625f, 0.9375f, 1.0f},
    };
    for (const Case& c : cases) {
        Math::Point2D uv[4];
        metrics.GetGlyphTexCoords(c.code, 512, uv);
        EXPECT_EQ(uv[0], Math::Point2D(c.u0, c.vBottom)) << c.code;  // bottom left
        EXPECT_EQ(uv[1], Math::Point2D(c.u1, c.vBottom)) << c.code;  // bottom right
        EXPECT_EQ(uv[2], Math::Point2D(c.u1, c.vTop)) << c.code;     // top right
        EXPECT_EQ(uv[3], Math::Point2D(c.u0, c.vTop)) << c.code;     // top left
    }

    // No atlas width: nothing to divide by.
    Math::Point2D uv[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    // Corners preset to 9 must all come back as (0, 0), so a zero width still writes every corner.
    metrics.GetGlyphTexCoords('A', 0, uv);
    for (const auto& p : uv) EXPECT_EQ(p, Math::Point2D(0, 0));

    // After a failed load the cell size is 0: every quad is degenerate.
    testing::internal::CaptureStderr();
    // 100 bytes end before the records, so this load fails and the cell size drops to 0.
    EXPECT_FALSE(metrics.LoadFromMemory(bytes.data(), 100));
    testing::internal::GetCapturedStderr();
    metrics.GetGlyphTexCoords('A', 512, uv);
    EXPECT_EQ(uv[0], uv[1]);
    EXPECT_EQ(uv[0], uv[2]);
    EXPECT_EQ(uv[0], uv[3]);

    // A corrupt but complete file may hold any cell size.
    std::int32_t huge[8] = {0, 0, 0, INT_MAX, 0, 0, 0, 0};
    const auto hugeBytes = MakeFbf(0, 0, huge);
    // The file is complete, so a cell size of INT_MAX still loads.
    ASSERT_TRUE(metrics.LoadFromMemory(hugeBytes.data(), hugeBytes.size()));
    metrics.GetGlyphTexCoords(127, 512, uv);
    // Even then, the quad for the last glyph must keep its right edge past its left and its top
    // above its bottom.
    EXPECT_GT(uv[1].x, uv[0].x);
    EXPECT_GT(uv[2].y, uv[1].y);
}

}  // namespace
