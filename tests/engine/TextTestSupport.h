#pragma once
// Helpers for the bitmap font and text tests: .fbf files with chosen glyph
// values and a small test font with known metrics.

#include "Core_SmartPointer.h"
#include "Engine_BitmapFont.h"
#include "FontTestSupport.h"
#include "SceneTestSupport.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace TextTest {

struct Glyph {
    int code;
    std::int32_t g1, g2, g3;  // box width, advance, box height
    float g6;                 // left offset
    std::int32_t g7, g8;      // spacing, box offset
};

// .fbf bytes without a face name: the header, then 96 records, zero except
// for their code and the glyphs listed.
inline std::vector<unsigned char> EncodeFbf(const std::int32_t (&header)[8], const std::vector<Glyph>& glyphs) {
    std::vector<unsigned char> out;
    auto put32 = [&out](std::uint32_t value) { FontTest::PutLe32(out, value); };
    put32(0);
    for (std::int32_t h : header) put32(static_cast<std::uint32_t>(h));
    for (int code = 32; code < 128; ++code) {
        Glyph g{code, 0, 0, 0, 0.0f, 0, 0};
        for (const Glyph& listed : glyphs)
            if (listed.code == code) g = listed;
        out.push_back(static_cast<unsigned char>(code));
        out.push_back(0);
        for (std::int32_t v : {g.g1, g.g2, g.g3, 0, 0}) put32(static_cast<std::uint32_t>(v));
        std::uint32_t bits;
        std::memcpy(&bits, &g.g6, 4);
        put32(bits);
        put32(static_cast<std::uint32_t>(g.g7));
        put32(static_cast<std::uint32_t>(g.g8));
    }
    return out;
}

// The test font: 32-pixel cells, baseline 24 below the cell top (h1 = 8,
// h5 = 24), line height 30. Space advance 10; A, B, C and g with a left
// offset of 1.5 (rounded up to 2 mid-line); C has a spacing of 3.
inline constexpr std::int32_t kHeader[8] = {0, 8, 0, 32, 0, 24, 30, 0};
inline const std::vector<Glyph>& TestGlyphs() {
    static const std::vector<Glyph> glyphs = {
        {' ', 0, 10, 0, 0.0f, 0, 24},
        {'A', 18, 20, 22, 1.5f, 0, 4},
        {'B', 16, 19, 22, 1.5f, 0, 4},
        {'C', 15, 21, 22, 1.5f, 3, 4},
        {'g', 14, 17, 24, 1.5f, 0, 10},
    };
    return glyphs;
}

// Writes <dir>/<name>.fbf (and an empty <name>.png when asked) and returns
// the font path without extension.
inline std::string WriteFont(const std::string& dir, const std::string& name,
                             const std::vector<unsigned char>& fbf, bool withAtlas = true) {
    std::filesystem::create_directories(dir);
    const std::string base = dir + "/" + name;
    TestSupport::WriteBytes(base + ".fbf", fbf, fbf.size());
    if (withAtlas) TestSupport::WriteBytes(base + ".png", {}, 0);
    return base;
}

// The test font in `dir`, drawn from a 512-pixel atlas that never touches GL.
inline Core::SmartPointer<Engine::BitmapFont> MakeTestFont(const std::string& dir) {
    const std::string base = WriteFont(dir, "Test", EncodeFbf(kHeader, TestGlyphs()));
    return Core::SmartPointer<Engine::BitmapFont>(ENGINE_NEW Engine::BitmapFont(base, SceneTest::MakeTexture(512, 512)));
}

// The build folder that holds Resources/Fonts/DefaultFont.
inline std::string DefaultFontRoot() {
    const std::string path = ENGINE_DEFAULT_FONT_PATH;
    const std::string tail = "/Resources/Fonts/DefaultFont/DefaultFont";
    return path.substr(0, path.size() - tail.size());
}

}  // namespace TextTest
