#pragma once
// Engine::FontMetrics: the metrics of a bitmap font, read from its ".fbf"
// file: eight header values and one glyph record for each code 32 to 127.
// The font's ".png" atlas holds the glyphs in cells of h3 x h3 pixels, ten to
// a row from the top of the picture.
//
// File layout (little-endian, no padding, 3300 + 2n bytes):
//   u32 n, then n UTF-16 code units of the face name (skipped);
//   i32 h0..h7;
//   96 records for the codes 32..127 in order, 34 bytes each:
//     u16 code, i32 g1..g5, f32 g6, i32 g7, i32 g8.
//
// A missing, short or corrupt file loads nothing: every value is zero (the
// cell size too, so the texture coordinates are empty and a text draws
// nothing), a line goes to stderr and Load returns false.

#include "Math_Point2D.h"

#include <cstddef>
#include <cstdint>

namespace Core {
class File;
}

namespace Engine {

struct GlyphRecord {
    std::uint16_t code = 0;  // as stored; not used
    std::int32_t g1 = 0;     // box width (string measuring)
    std::int32_t g2 = 0;     // advance
    std::int32_t g3 = 0;     // box height (string measuring)
    std::int32_t g4 = 0;     // not used
    std::int32_t g5 = 0;     // not used
    float g6 = 0.0f;         // how far left of the pen the glyph's quad starts
    std::int32_t g7 = 0;     // spacing before a glyph that is not first on its line
    std::int32_t g8 = 0;     // vertical offset of the box (string measuring)
};

class FontMetrics {
public:
    static constexpr int kFirstCode = 32;
    static constexpr int kGlyphCount = 96;  // codes 32..127
    static constexpr int kCellsPerRow = 10;
    static constexpr std::uint32_t kHeaderBytes = 8 * 4;
    static constexpr std::uint32_t kRecordBytes = 34;
    // Everything but the face name.
    static constexpr std::uint32_t kFixedBytes = 4 + kHeaderBytes + kGlyphCount * kRecordBytes;  // 3300

    FontMetrics() = default;

    // Reads a ".fbf" file (the path as the engine writes it; it becomes a
    // native path when opened). See the class comment for failure.
    bool Load(const char* path);
    // Reads the same layout from a stream positioned at its start; `source`
    // names it in the failure message. Bytes after the last record are left
    // unread.
    bool Load(Core::File& file, const char* source);
    bool LoadFromMemory(const void* data, std::size_t length, const char* source = "memory");

    // Zeroes the header and every record.
    void Clear();
    bool IsLoaded() const { return loaded_; }

    // h0..h7; 0 for an index outside 0..7.
    std::int32_t GetHeader(int index) const;
    std::int32_t GetCellSize() const { return header_[3]; }                   // h3
    float GetLineHeight() const { return static_cast<float>(header_[6]); }    // h6
    std::int32_t GetSpaceDrop() const { return header_[1]; }                  // h1
    std::int32_t GetGlyphDrop() const { return header_[5]; }                  // h5

    // The glyph index (code - 32) of a code; every code outside 32..127
    // gives the space's index 0. Callers holding a char pass
    // static_cast<unsigned char>(ch), though a negative value is safe too.
    static int GlyphIndex(int code) {
        return code >= kFirstCode && code < kFirstCode + kGlyphCount ? code - kFirstCode : 0;
    }
    // The record of a code; codes outside 32..127 give the space's record.
    const GlyphRecord& GetGlyph(int code) const { return glyphs_[GlyphIndex(code)]; }

    // The texture coordinates of a code's cell in an atlas `atlasWidth`
    // pixels wide (and as high: the width serves both directions), in the
    // order bottom left, bottom right, top right, top left. With c = h3,
    // k = index mod 10 and r = index div 10:
    //   u0 = k c / W, u1 = (k c + c) / W,
    //   vTop = (W - r c) / W, vBottom = (W - r c - c) / W.
    // Codes outside 32..127 take the space's cell. A width of 0 or less gives
    // four (0, 0).
    void GetGlyphTexCoords(int code, int atlasWidth, Math::Point2D out[4]) const;

private:
    bool Fail(const char* source, const char* reason);

    std::int32_t header_[8] = {};
    GlyphRecord glyphs_[kGlyphCount] = {};
    bool loaded_ = false;
};

}  // namespace Engine
