#pragma once
// fontgen: renders a TrueType font into the engine's bitmap font, a square
// ".png" glyph atlas and a ".fbf" metrics file of the same base name.
//
// Atlas: W x W pixels, W the smallest power of two of at least ten cells;
// glyph i = code - 32 (codes 32..127) in column i mod 10 and row i div 10,
// row 0 at the top of the picture. Every pixel is white; alpha is the glyph's
// coverage, 0 elsewhere. Glyphs keep a padding of 1 px (cells under 24 px) or
// 2 px inside their cells, so that mip levels do not bleed into neighbours.
// With an outline of k pixels every glyph is drawn over a black rim k pixels
// wide (the glyph's coverage widened by k), so that a text stays readable
// over light and dark pictures alike; the rim counts as part of the glyph's
// box and the glyphs shrink so that it fits inside the padding. A blank
// advance, when given, replaces the space's own (the tab is four of them).
//
// .fbf (little-endian, no padding, 3300 + 2n bytes):
//   u32 n, n UTF-16 code units of the face name;
//   i32 h0..h7: h1 = c - B, h3 = c, h5 = B, h6 = line height (<= c), others 0;
//   96 records of 34 bytes for codes 32..127:
//     u16 code, i32 g1 box width, i32 g2 advance, i32 g3 box height, i32 g4 = 0,
//     i32 g5 = 0, f32 g6 = P, i32 g7 = 0, i32 g8 = B + y0.
// B is the baseline's distance from the cell top and P the pen origin's x
// inside the cell; a glyph's bitmap sits at (P + x0, B + y0) in its cell, with
// (x0, y0) the top left of its box relative to the pen on the baseline (y0 < 0
// above it). With these values the engine's quads (a c x c cell starting g6
// left of the pen) put every glyph exactly where its advance and box say.

#include <cstdint>
#include <string>
#include <vector>

namespace FontGen {

inline constexpr const char* kDefaultTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr int kMinCellSize = 8;
inline constexpr int kMaxCellSize = 256;
inline constexpr int kMaxOutline = 8;
inline constexpr int kFirstCode = 32;
inline constexpr int kGlyphCount = 96;
inline constexpr int kCellsPerRow = 10;
inline constexpr std::uint32_t kFbfFixedBytes = 4 + 8 * 4 + kGlyphCount * 34;  // 3300

struct Options {
    std::string ttfPath = kDefaultTtf;
    std::string outputDir;
    std::string name;
    int cellSize = 32;
    // Width of the dark rim around every glyph, 0 to kMaxOutline pixels.
    int outline = 0;
    // The space's advance in pixels; negative: the font's own.
    int blankAdvance = -1;
    // When unset, the font's own family name is stored.
    bool hasFace = false;
    std::string face;  // UTF-8
};

struct GlyphRecord {
    std::uint16_t code = 0;
    std::int32_t g1 = 0, g2 = 0, g3 = 0, g4 = 0, g5 = 0;
    float g6 = 0.0f;
    std::int32_t g7 = 0, g8 = 0;
};

struct BitmapFont {
    std::vector<std::uint16_t> faceName;  // UTF-16 code units
    std::int32_t header[8] = {};
    GlyphRecord glyphs[kGlyphCount];
    int atlasSize = 0;                    // W
    std::vector<unsigned char> rgba;      // W * W * 4, top row first
};

// The atlas width for a cell size: the smallest power of two >= 10 c.
int AtlasSizeFor(int cellSize);

// UTF-8 to UTF-16 code units (surrogate pairs above U+FFFF). False for
// malformed UTF-8.
bool Utf8ToUtf16(const std::string& text, std::vector<std::uint16_t>& out);

// Renders the font described by `options` (the output fields are not used).
bool Render(const Options& options, BitmapFont& font, std::string& error);

// The .fbf bytes of a rendered font.
std::vector<unsigned char> EncodeFbf(const BitmapFont& font);

// Renders and writes <outputDir>/<name>.png and .fbf (the folder is created
// when missing). Both files are written beside their final names and renamed
// into place once complete, so a failed run leaves no partial file behind.
bool Generate(const Options& options, std::string& error);

}  // namespace FontGen
