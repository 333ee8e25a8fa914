/*
 * Turns a TrueType font into a bitmap font: a square RGBA atlas of white glyphs, optionally with a
 * black rim, plus an .fbf metrics file. Render validates the options and reads and bounds-checks
 * the font file. It then searches for a scale at which every glyph fits its cell, and rasterises
 * each glyph into its cell of a grid kCellsPerRow cells wide. EncodeFbf serialises the face name,
 * header and glyph records little-endian. Generate runs Render and EncodeFbf, encodes the atlas as
 * PNG, and writes both files through ".part" temporaries that are renamed into place, so a failure
 * never leaves a new atlas beside older metrics.
 */
#include "FontGen_Generator.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace FontGen {

namespace {

// Larger than any font this tool is meant for; keeps a wrong path (a disk
// image, a device) from being read into memory whole.
constexpr std::uintmax_t kMaxTtfBytes = 64u * 1024u * 1024u;

// TrueType stores every integer big-endian; both readers return 32 bits so callers can widen the
// result without casts.
std::uint32_t ReadBe16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t ReadBe32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The status checks come before opening so that a missing path, a directory or a device each get
// their own message. The size cap is checked before any allocation. A file that shrinks between
// file_size and the read fails the gcount comparison.
bool ReadTtf(const std::string& path, std::vector<unsigned char>& data, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot open TrueType font '" + path + "': no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot open TrueType font '" + path + "': not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTtfBytes) {
        error = "cannot read TrueType font '" + path + "': " + (ec ? ec.message() : std::string("file too large"));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open TrueType font '" + path + "': " + std::strerror(errno);
        return false;
    }
    data.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        error = "cannot read TrueType font '" + path + "'";
        return false;
    }
    return true;
}

// The rasteriser trusts the font's offsets. A truncated or mistaken file is
// caught here: the table directory and every table must lie inside the file.
bool CheckTableDirectory(const std::vector<unsigned char>& data, int offset, std::string& error) {
    // The arithmetic is 64-bit so that offset plus length from 32-bit fields cannot wrap. For
    // example, offset 0xFFFFFFF0 with length 0x20 sums to 0x100000010, which is past any accepted
    // file, whereas in 32 bits it would wrap to 0x10 and pass.
    const std::uint64_t size = data.size();
    const std::uint64_t start = static_cast<std::uint64_t>(offset);
    if (start + 12 > size) {
        error = "truncated font header";
        return false;
    }
    // The table count sits at byte 4 of the 12-byte offset table, which is followed by 16-byte
    // records: tag, checksum, offset, length. A directory of zero tables is rejected.
    const std::uint32_t tables = ReadBe16(&data[start + 4]);
    if (tables == 0 || start + 12 + 16ull * tables > size) {
        error = "truncated table directory";
        return false;
    }
    for (std::uint32_t t = 0; t < tables; ++t) {
        const unsigned char* record = &data[start + 12 + 16ull * t];
        const std::uint64_t tableOffset = ReadBe32(record + 8);
        const std::uint64_t tableLength = ReadBe32(record + 12);
        if (tableOffset + tableLength > size) {
            error = "table '" + std::string(reinterpret_cast<const char*>(record), 4) + "' runs past the end of the file";
            return false;
        }
    }
    return true;
}

// The family name (name 1) in the Windows Unicode encoding, which is UTF-16BE
// already; empty when the font has none.
std::vector<std::uint16_t> FamilyName(const stbtt_fontinfo& info, const std::vector<unsigned char>& data) {
    std::vector<std::uint16_t> name;
    int length = 0;
    const char* text = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                               STBTT_MS_LANG_ENGLISH, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The returned pointer must lie inside `data`, so a name record whose offset points elsewhere
    // yields an empty name. An odd trailing byte is dropped by the `i + 1 < length` bound.
    if (!bytes || length <= 0 || bytes < data.data() || bytes + length > data.data() + data.size()) return name;
    for (int i = 0; i + 1 < length; i += 2) name.push_back(static_cast<std::uint16_t>(ReadBe16(bytes + i)));
    return name;
}

// A pixel rectangle in stb_truetype's box convention, with y growing downward from the baseline;
// blank glyphs such as the space come back empty.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
};

// Code 127 is a control code: a blank record with no advance.
bool HasGlyph(int code) { return code < kFirstCode + kGlyphCount - 1; }

// Little-endian writers for the .fbf file; AppendI32 stores a signed value by its two's-complement
// bit pattern.
void AppendLe16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}
void AppendLe32(std::vector<unsigned char>& out, std::uint32_t value) {
    AppendLe16(out, value & 0xFFFF);
    AppendLe16(out, value >> 16);
}
void AppendI32(std::vector<unsigned char>& out, std::int32_t value) { AppendLe32(out, static_cast<std::uint32_t>(value)); }

void AppendPngBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// errno is saved right after fwrite because fclose may overwrite it. On any failure the partly
// written file is removed, so no truncated output is left behind.
bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) {
        error = "cannot write '" + path + "': " + std::strerror(written != bytes.size() ? savedErrno : errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// The coverage widened by `radius` pixels (anti-aliased at its new edge):
// each pixel takes the strongest coverage within the radius, weakened by how
// far outside the radius it lies. Radius 0: nothing.
std::vector<unsigned char> Widen(const std::vector<unsigned char>& coverage, int w, int h, int radius) {
    std::vector<unsigned char> wide(coverage.size(), 0);
    if (radius <= 0) return wide;
    // The weight is radius + 0.5 minus the distance, clamped to 0..1. It is full up to radius -
    // 0.5 and zero from radius + 0.5, so the scan must reach one pixel past the radius. With
    // radius 2, a neighbour at (2, 1) lies 2.236 away and weighs 0.264, while one at (3, 0) weighs
    // 0.
    const int reach = radius + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float strongest = 0.0f;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const float weight = std::clamp(
                        static_cast<float>(radius) + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f,
                        1.0f);
                    strongest = std::max(strongest, weight * coverage[static_cast<std::size_t>(sy) * w + sx]);
                }
            }
            wide[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(std::lround(strongest));
        }
    }
    return wide;
}

}  // namespace

// Gives the smallest power of two not below kCellsPerRow × cellSize: a product of 320 gives 512, a
// product of 512 stays 512, and a non-positive product gives 1.
int AtlasSizeFor(int cellSize) {
    int size = 1;
    while (size < kCellsPerRow * cellSize) size *= 2;
    return size;
}

// The lead-byte ranges reject continuation bytes, the overlong leads C0 and C1, and F5 and above.
// On a false return, `out` keeps the units converted so far.
bool Utf8ToUtf16(const std::string& text, std::vector<std::uint16_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // This checks that enough bytes remain for the continuation bytes the lead promised.
        if (extra > text.size() - i - 1) return false;  // cut short
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Code points past the BMP become a surrogate pair. For U+1F600: 0xF600 after subtracting
        // 0x10000, giving high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

// All options are checked before the font is read, so a bad option fails without touching the
// file.
bool Render(const Options& options, BitmapFont& font, std::string& error) {
    const int c = options.cellSize;
    if (c < kMinCellSize || c > kMaxCellSize) {
        error = "cell size " + std::to_string(c) + " is outside " + std::to_string(kMinCellSize) + ".." +
                std::to_string(kMaxCellSize);
        return false;
    }
    if (options.outline < 0 || options.outline > kMaxOutline) {
        error = "outline " + std::to_string(options.outline) + " is outside 0.." + std::to_string(kMaxOutline);
        return false;
    }
    if (options.blankAdvance > c) {
        error = "blank advance " + std::to_string(options.blankAdvance) + " is wider than the cell";
        return false;
    }
    // The rim lies inside the padding, and some cell must be left for ink.
    const int rim = options.outline;
    // The padding is one or two pixels by cell size, plus the rim. With c = 12, a rim of 3 gives
    // pad 4 and leaves 12 − 8 = 4 px, which passes; a rim of 4 leaves 2 and fails.
    const int pad = (c < 24 ? 1 : 2) + rim;
    if (c - 2 * pad < 4) {
        error = "an outline of " + std::to_string(rim) + " px leaves no room in " + std::to_string(c) + " px cells";
        return false;
    }
    std::vector<unsigned char> data;
    if (!ReadTtf(options.ttfPath, data, error)) return false;
    const std::string where = "'" + options.ttfPath + "': ";
    // A buffer under 16 bytes is rejected before stb_truetype looks at it. Index 0 takes the first
    // font of a collection.
    const int offset = data.size() < 16 ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0) {
        error = where + "not a TrueType font";
        return false;
    }
    // This runs before stbtt_InitFont because the rasteriser follows table offsets without
    // checking them against the buffer.
    if (!CheckTableDirectory(data, offset, error)) {
        error = where + error;
        return false;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), offset)) {
        error = where + "unreadable TrueType font (missing tables)";
        return false;
    }

    // An explicit face name wins; otherwise the font's own family name is used, which may be
    // empty.
    if (options.hasFace) {
        if (!Utf8ToUtf16(options.face, font.faceName)) {
            error = "the face name is not valid UTF-8";
            return false;
        }
    } else {
        font.faceName = FamilyName(info, data);
    }

    // Entries for codes without a glyph stay 0 and are never passed to the rasteriser.
    int glyphIndex[kGlyphCount] = {};
    for (int i = 0; i < kGlyphCount; ++i) {
        if (HasGlyph(kFirstCode + i)) glyphIndex[i] = stbtt_FindGlyphIndex(&info, kFirstCode + i);
    }

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    if (ascent - descent <= 0) {
        error = where + "the font has no vertical extent";
        return false;
    }

    // Start from the scale that fits ascent to descent into the padded cell,
    // then shrink until every glyph box, placed from one common pen origin P
    // and baseline B, stays inside the padding and the line height fits the
    // cell.
    float scale = static_cast<float>(c - 2 * pad) / static_cast<float>(ascent - descent);
    Box boxes[kGlyphCount];
    int baseline = 0, penX = 0, lineHeight = 0;
    // Each pass measures every glyph at the current scale. Box y0 is negative above the baseline,
    // so the baseline is lowered to pad − extent.y0 when a glyph rises past the ascent. The pen
    // moves right when a glyph has a negative left bearing. A pass is accepted once the bottom and
    // right edges stay within c − pad; otherwise the scale shrinks by 3%. The loop ends with an
    // error once the scaled ascent-to-descent height drops below 1 px.
    for (;;) {
        Box extent{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        bool any = false;
        for (int i = 0; i < kGlyphCount; ++i) {
            Box& box = boxes[i];
            box = Box{};
            if (HasGlyph(kFirstCode + i))
                stbtt_GetGlyphBitmapBox(&info, glyphIndex[i], scale, scale, &box.x0, &box.y0, &box.x1, &box.y1);
            if (box.IsEmpty()) continue;
            any = true;
            extent.x0 = std::min(extent.x0, box.x0);
            extent.y0 = std::min(extent.y0, box.y0);
            extent.x1 = std::max(extent.x1, box.x1);
            extent.y1 = std::max(extent.y1, box.y1);
        }
        if (!any) extent = Box{};
        lineHeight = static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));
        baseline = pad + static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
        baseline = std::max(baseline, pad - extent.y0);
        penX = std::max(0, pad - extent.x0);
        if (lineHeight >= 1 && lineHeight <= c && baseline + extent.y1 <= c - pad && penX + extent.x1 <= c - pad)
            break;
        scale *= 0.97f;
        if (static_cast<float>(ascent - descent) * scale < 1.0f) {
            error = where + "the glyphs do not fit into " + std::to_string(c) + " px cells";
            return false;
        }
    }

    // These header slots get the cell size minus the baseline, the cell size, the baseline and the
    // line height; the other slots keep what BitmapFont gave them.
    font.header[1] = c - baseline;
    font.header[3] = c;
    font.header[5] = baseline;
    font.header[6] = lineHeight;

    const int atlas = AtlasSizeFor(c);
    font.atlasSize = atlas;
    // The atlas starts as white with zero alpha everywhere; glyph pixels are written only where
    // their alpha is positive.
    font.rgba.assign(static_cast<std::size_t>(atlas) * atlas * 4, 0xFF);
    for (std::size_t p = 3; p < font.rgba.size(); p += 4) font.rgba[p] = 0;

    std::vector<unsigned char> coverage;
    for (int i = 0; i < kGlyphCount; ++i) {
        const int code = kFirstCode + i;
        const Box& box = boxes[i];
        GlyphRecord& record = font.glyphs[i];
        record.code = static_cast<std::uint16_t>(code);
        // Every record, blank or not, gets the common pen origin.
        record.g6 = static_cast<float>(penX);
        // The code with no glyph gets only the baseline: no advance and no box.
        if (!HasGlyph(code)) {
            record.g8 = baseline;
            continue;
        }
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphIndex[i], &advance, &bearing);
        record.g2 = static_cast<std::int32_t>(std::lround(static_cast<float>(advance) * scale));
        // A negative blankAdvance keeps the font's own advance for the space.
        if (code == ' ' && options.blankAdvance >= 0) record.g2 = options.blankAdvance;
        if (box.IsEmpty()) {
            record.g8 = baseline;
            continue;
        }
        // The drawn box: the glyph's own with the rim around it.
        const int w = box.Width() + 2 * rim, h = box.Height() + 2 * rim;
        record.g1 = w;
        record.g3 = h;
        // The box's top sits relative to the cell top, moved up by the rim.
        record.g8 = baseline + box.y0 - rim;

        coverage.assign(static_cast<std::size_t>(w) * h, 0);
        // The glyph is drawn inset by the rim into a buffer of stride w, leaving room for Widen to
        // spread coverage outwards.
        stbtt_MakeGlyphBitmap(&info, coverage.data() + static_cast<std::size_t>(rim) * w + rim, box.Width(),
                              box.Height(), w, scale, scale, glyphIndex[i]);
        const std::vector<unsigned char> rimCoverage = Widen(coverage, w, h, rim);
        // Cell origin, plus the pen origin, plus the box offset, minus the rim. Because the scale
        // loop kept penX + box.x0 at least `pad`, and pad exceeds the rim, the drawn box stays
        // inside its own cell.
        const int left = (i % kCellsPerRow) * c + penX + box.x0 - rim;
        const int top = (i / kCellsPerRow) * c + baseline + box.y0 - rim;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * w + x;
                unsigned char* pixel = &font.rgba[(static_cast<std::size_t>(top + y) * atlas + (left + x)) * 4];
                // The white glyph over its black rim.
                const float ink = coverage[at] / 255.0f, dark = rimCoverage[at] / 255.0f;
                // This is the "over" composite of the white ink over the black rim, with the
                // colour un-premultiplied by alpha. Ink 0.5 over a full rim gives alpha 1 and grey
                // 128; ink 0.5 with no rim gives alpha 0.5 and white 255.
                const float alpha = ink + dark * (1.0f - ink);
                if (alpha <= 0.0f) continue;
                const auto white = static_cast<unsigned char>(std::lround(255.0f * ink / alpha));
                pixel[0] = pixel[1] = pixel[2] = white;
                pixel[3] = static_cast<unsigned char>(std::lround(255.0f * alpha));
            }
        }
    }
    return true;
}

// Layout: a 32-bit count of UTF-16 units, then the units, then the header integers. Each glyph
// follows as a 16-bit code, five int32 fields, g6 as its IEEE float bit pattern, and two more
// int32 fields, all little-endian.
std::vector<unsigned char> EncodeFbf(const BitmapFont& font) {
    std::vector<unsigned char> out;
    out.reserve(kFbfFixedBytes + 2 * font.faceName.size());
    AppendLe32(out, static_cast<std::uint32_t>(font.faceName.size()));
    for (std::uint16_t unit : font.faceName) AppendLe16(out, unit);
    for (std::int32_t value : font.header) AppendI32(out, value);
    for (const GlyphRecord& g : font.glyphs) {
        AppendLe16(out, g.code);
        AppendI32(out, g.g1);
        AppendI32(out, g.g2);
        AppendI32(out, g.g3);
        AppendI32(out, g.g4);
        AppendI32(out, g.g5);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &g.g6, sizeof bits);
        AppendLe32(out, bits);
        AppendI32(out, g.g7);
        AppendI32(out, g.g8);
    }
    return out;
}

bool Generate(const Options& options, std::string& error) {
    BitmapFont font;
    if (!Render(options, font, error)) return false;

    const std::vector<unsigned char> fbf = EncodeFbf(font);
    // This compares the encoder's output with kFbfFixedBytes, so a change to one without the other
    // is caught before anything is written.
    if (fbf.size() != kFbfFixedBytes + 2 * font.faceName.size()) {
        error = "internal error: .fbf size mismatch";
        return false;
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(&AppendPngBytes, &png, font.atlasSize, font.atlasSize, 4, font.rgba.data(),
                                font.atlasSize * 4) ||
        png.empty()) {
        error = "cannot encode the atlas as PNG";
        return false;
    }

    std::error_code ec;
    const std::filesystem::path dir(options.outputDir);
    // create_directories succeeds quietly when the folder already exists; is_directory then
    // rejects a path that names a file.
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "cannot create output folder '" + options.outputDir + "'" + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    const std::string base = (dir / options.name).string();
    const std::string pngPath = base + ".png", fbfPath = base + ".fbf";
    const std::string pngTemp = pngPath + ".part", fbfTemp = fbfPath + ".part";
    // Both temporaries are written before either is renamed, so a failed write leaves the old pair
    // untouched; a failed metrics write also removes the atlas temporary.
    if (!WriteWhole(pngTemp, png, error)) return false;
    if (!WriteWhole(fbfTemp, fbf, error)) {
        std::remove(pngTemp.c_str());
        return false;
    }
    // The atlas is renamed first, so a later failed metrics rename must delete the new atlas,
    // leaving none rather than a mismatched pair.
    if (std::rename(pngTemp.c_str(), pngPath.c_str()) != 0) {
        error = "cannot write '" + pngPath + "': " + std::strerror(errno);
        std::remove(pngTemp.c_str());
        std::remove(fbfTemp.c_str());
        return false;
    }
    if (std::rename(fbfTemp.c_str(), fbfPath.c_str()) != 0) {
        error = "cannot write '" + fbfPath + "': " + std::strerror(errno);
        std::remove(fbfTemp.c_str());
        std::remove(pngPath.c_str());  // never leave an atlas beside older metrics
        return false;
    }
    return true;
}

}  // namespace FontGen
