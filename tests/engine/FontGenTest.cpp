// fontgen: the fonts it writes are self-consistent (metrics against the
// atlas pixels, the engine's layout rules, the file size), and bad command
// lines and inputs fail clearly without leaving files behind.

#include "Engine_FontMetrics.h"
#include "FontTestSupport.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Engine::FontMetrics;
using Engine::GlyphRecord;
using TestSupport::ReadBytes;
using FontTest::RunFontgen;
using TestSupport::TempFolder;

const std::string kDejaVuDir = std::filesystem::path(ENGINE_FONT_TTF).parent_path().string();

struct Atlas {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
    const unsigned char* At(int x, int y) const { return pixels.get() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

bool LoadAtlas(const std::string& path, Atlas& atlas) {
    int channels = 0;
    atlas.pixels.reset(stbi_load(path.c_str(), &atlas.width, &atlas.height, &channels, 4));
    return atlas.pixels != nullptr;
}

// Checks a generated font (path without extension) against everything the
// engine and the string measuring rely on. An outlined font's glyphs are
// white over a black rim; the others are white throughout.
void CheckFont(const std::string& base, int cell, bool outlined = false) {
    SCOPED_TRACE(base);
    FontMetrics metrics;
    ASSERT_TRUE(metrics.Load((base + ".fbf").c_str()));
    Atlas atlas;
    ASSERT_TRUE(LoadAtlas(base + ".png", atlas));

    // Square, a power of two, room for ten rows of ten cells.
    EXPECT_EQ(atlas.width, atlas.height);
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0);
    EXPECT_GE(atlas.width, 10 * cell);
    EXPECT_LT(atlas.width, 20 * cell);

    EXPECT_EQ(metrics.GetCellSize(), cell);
    const int baseline = metrics.GetGlyphDrop();  // h5 = B
    EXPECT_EQ(metrics.GetSpaceDrop() + baseline, cell);  // h1 = c - B
    EXPECT_GT(baseline, cell / 2);
    EXPECT_LT(baseline, cell);
    EXPECT_GE(metrics.GetLineHeight(), 1.0f);
    EXPECT_LE(metrics.GetLineHeight(), static_cast<float>(cell));
    for (int h : {0, 2, 4, 7}) EXPECT_EQ(metrics.GetHeader(h), 0) << "h" << h;

    const float penX = metrics.GetGlyph(' ').g6;
    EXPECT_GE(penX, 0.0f);
    EXPECT_EQ(penX, std::ceil(penX));  // whole pixels: the engine rounds it up mid-line

    for (int code = 32; code < 128; ++code) {
        SCOPED_TRACE(code);
        const GlyphRecord& g = metrics.GetGlyph(code);
        EXPECT_EQ(g.code, code);
        EXPECT_EQ(g.g4, 0);
        EXPECT_EQ(g.g5, 0);
        EXPECT_EQ(g.g7, 0);
        EXPECT_EQ(g.g6, penX);
        if (code < 127) {
            EXPECT_GT(g.g2, 0) << "printable glyphs advance the pen";
        }
        if (code == ' ' || code == 127) {
            EXPECT_EQ(g.g1, 0);
            EXPECT_EQ(g.g3, 0);
            EXPECT_EQ(g.g8, baseline);
        }
        // The box lies inside the cell, clear of its one-pixel border.
        EXPECT_GE(g.g1, 0);
        EXPECT_GE(g.g3, 0);
        EXPECT_LE(g.g1, cell - 2);
        if (g.g3 > 0) {
            EXPECT_GE(g.g8, 1);
            EXPECT_LE(g.g8 + g.g3, cell - 1);
        }

        // The glyph's cell, found the way the engine finds it: through its
        // texture coordinates (v counts from the bottom of the picture).
        Math::Point2D uv[4];
        metrics.GetGlyphTexCoords(code, atlas.width, uv);
        const float w = static_cast<float>(atlas.width);
        const int left = static_cast<int>(std::lround(uv[3].x * w));
        const int top = static_cast<int>(std::lround((1.0f - uv[3].y) * w));
        EXPECT_EQ(std::lround((uv[1].x - uv[0].x) * w), cell);
        EXPECT_EQ(std::lround((uv[3].y - uv[0].y) * w), cell);
        ASSERT_LE(left + cell, atlas.width);
        ASSERT_LE(top + cell, atlas.height);

        // The ink in the cell: rows within the box, no wider than it.
        int inkLeft = cell, inkRight = -1, inkTop = cell, inkBottom = -1;
        bool white = true, rim = false;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const unsigned char* p = atlas.At(left + x, top + y);
                white = white && p[0] == 255 && p[1] == 255 && p[2] == 255;
                rim = rim || (p[3] == 255 && p[0] < 32);
                if (p[3] == 0) continue;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
        const bool letterOrDigit = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                                   (code >= '0' && code <= '9');
        if (letterOrDigit) {
            EXPECT_GE(inkRight, 0) << "a letter or digit has pixels";
        }
        if (outlined && letterOrDigit) {
            EXPECT_TRUE(rim) << "a glyph of an outlined font has its dark rim";
        } else if (!outlined) {
            EXPECT_TRUE(white);
        }
        if (code == ' ' || code == 127) {
            EXPECT_LT(inkRight, 0) << "blank cell";
        }
        if (inkRight >= 0) {
            EXPECT_GE(inkTop, g.g8);
            EXPECT_LT(inkBottom, g.g8 + g.g3);
            EXPECT_LE(inkRight - inkLeft + 1, g.g1);
            EXPECT_GE(inkLeft, 1);
            EXPECT_LE(inkRight, cell - 2);
            EXPECT_GE(inkTop, 1);
            EXPECT_LE(inkBottom, cell - 2);
        }
    }

    // Nothing outside the 96 cells.
    for (int y = 0; y < atlas.height; ++y) {
        for (int x = 0; x < atlas.width; ++x) {
            const int column = x / cell, row = y / cell;
            if (column < 10 && row * 10 + column < 96) continue;
            ASSERT_EQ(atlas.At(x, y)[3], 0) << "pixel " << x << "," << y;
        }
    }
}

TEST(FontGen, DefaultFontIsSelfConsistent) {
    CheckFont(ENGINE_DEFAULT_FONT_PATH, 32);
    Atlas atlas;
    ASSERT_TRUE(LoadAtlas(std::string(ENGINE_DEFAULT_FONT_PATH) + ".png", atlas));
    EXPECT_EQ(atlas.width, 512);
}

TEST(FontGen, OtherSizesAndFacesAreSelfConsistent) {
    struct Case {
        const char* ttf;
        int size;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", 8},        // smallest cell
        {"DejaVuSansMono.ttf", 13},   // odd size
        {"DejaVuSerif-Bold.ttf", 24}, // wide serifs, first size with 2 px padding
        {"DejaVuSans.ttf", 70},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const std::string name = std::string(c.ttf) + "-" + std::to_string(c.size);
        const auto run = RunFontgen(
            {"-o", dir.Str(), "-n", name, "-s", std::to_string(c.size), "-t", kDejaVuDir + "/" + c.ttf});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        CheckFont(dir / name, c.size);
    }
}

// --outline draws a black rim around every glyph, inside the cell's
// padding; --blank sets the space's advance and nothing else.
TEST(FontGen, OutlineAndBlankAdvance) {
    TempFolder dir;
    const std::string ttf = kDejaVuDir + "/DejaVuSans.ttf";
    ASSERT_EQ(RunFontgen({"-o", dir.Str(), "-n", "Plain", "-s", "36", "-t", ttf}).exitCode, 0);
    const auto run = RunFontgen({"-o", dir.Str(), "-n", "Rim", "-s", "36", "-t", ttf, "--outline", "2", "--blank", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    CheckFont(dir / "Rim", 36, true);
    FontMetrics plain, rim;
    ASSERT_TRUE(plain.Load((dir / "Plain.fbf").c_str()));
    ASSERT_TRUE(rim.Load((dir / "Rim.fbf").c_str()));
    EXPECT_EQ(rim.GetGlyph(' ').g2, 3);
    EXPECT_GT(plain.GetGlyph(' ').g2, 3);
    // The rim takes room: the glyphs shrink a little, and no more.
    EXPECT_LT(rim.GetGlyph('M').g2, plain.GetGlyph('M').g2);
    EXPECT_GT(rim.GetGlyph('M').g2, plain.GetGlyph('M').g2 * 3 / 4);
}

// The face name is stored as UTF-16 code units: the file is 3300 + 2n bytes.
TEST(FontGen, FileSizeFollowsTheFaceName) {
    struct Case {
        std::vector<std::string> faceArgs;
        std::uint32_t units;
    };
    const Case cases[] = {
        {{"--face="}, 0},
        {{"-f", "abc"}, 3},
        {{"--face=caf\xC3\xA9"}, 4},         // é is one unit
        {{"--face", "\xF0\x9F\x98\x80"}, 2},  // above U+FFFF: a surrogate pair
        {{}, 11},                             // the font's own family name, "DejaVu Sans"
    };
    TempFolder dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--output-dir", dir.Str(), "--name", "F", "--size", "8"};
        args.insert(args.end(), c.faceArgs.begin(), c.faceArgs.end());
        const auto run = RunFontgen(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto bytes = ReadBytes(dir / "F.fbf");
        EXPECT_EQ(bytes.size(), 3300u + 2u * c.units) << c.units;
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], c.units);
    }
    const auto named = ReadBytes(dir / "F.fbf");
    EXPECT_EQ(std::string(named.begin() + 4, named.begin() + 8), std::string("D\0e\0", 4));
}

TEST(FontGen, HelpPrintsUsage) {
    const auto run = RunFontgen({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("Usage: fontgen"), std::string::npos);
    EXPECT_NE(run.output.find("--output-dir"), std::string::npos);
}

TEST(FontGen, BadInputFailsWithoutOutput) {
    TempFolder dir;
    const std::string ttf = ENGINE_FONT_TTF;
    TestSupport::WriteBytes(dir / "text.ttf", {'h', 'e', 'l', 'l', 'o', '\n'}, 6);
    const auto real = ReadBytes(ttf);
    ASSERT_GT(real.size(), 4000u);
    TestSupport::WriteBytes(dir / "cut.ttf", real, real.size() / 2);
    TestSupport::WriteBytes(dir / "plainfile", {'x'}, 1);

    struct Case {
        const char* what;
        std::vector<std::string> args;  // besides --output-dir <dir>/out --name F
        int exitCode;
        const char* message;
    };
    const std::string out = dir / "out";
    const Case cases[] = {
        {"missing TTF", {"--ttf", dir / "absent.ttf"}, 1, "no such file"},
        {"TTF is a folder", {"--ttf", dir.Str()}, 1, "not a regular file"},
        {"not a font", {"--ttf", dir / "text.ttf"}, 1, "not a TrueType font"},
        {"truncated font", {"--ttf", dir / "cut.ttf"}, 1, "past the end"},
        {"size too small", {"--size", "7"}, 2, "outside 8..256"},
        {"size too large", {"--size", "257"}, 2, "outside 8..256"},
        {"size not a number", {"--size", "12px"}, 2, "whole number"},
        {"bad face name", {"--face", "\xC3"}, 1, "UTF-8"},
        {"unknown option", {"--colour", "red"}, 2, "unknown argument"},
        {"outline too wide", {"--outline", "9"}, 2, "outline"},
        {"negative blank", {"--blank", "-1"}, 2, "blank advance"},
        {"blank wider than the cell", {"--size", "8", "--blank", "9"}, 1, "wider than the cell"},
        {"outline filling the cell", {"--size", "8", "--outline", "2"}, 1, "no room"},
        {"missing value", {"--size"}, 2, "missing value"},
        {"name with a folder", {"--name", "a/b"}, 2, "plain file name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--output-dir", out, "--name", "F"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RunFontgen(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }

    // Required arguments.
    EXPECT_EQ(RunFontgen({"--name", "F"}).exitCode, 2);
    EXPECT_EQ(RunFontgen({"--output-dir", out}).exitCode, 2);

    // Unwritable output: a folder that cannot be made (a file is in the way),
    // and a name that is taken by a folder.
    auto run = RunFontgen({"--output-dir", dir / "plainfile/sub", "--name", "F", "--size", "8"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cannot create output folder"), std::string::npos) << run.output;
    std::filesystem::create_directories(dir / "taken/F.fbf");
    run = RunFontgen({"--output-dir", dir / "taken", "--name", "F", "--size", "8"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("fontgen:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "taken/F.png")) << "an atlas without its metrics";
    for (const auto& entry : std::filesystem::directory_iterator(dir / "taken"))
        EXPECT_NE(entry.path().extension(), ".part") << "leftover " << entry.path();
}

}  // namespace
