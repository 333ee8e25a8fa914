/*
 * Loads a bitmap font's atlas texture and metrics file and fills the per-glyph texture-coordinate
 * table once, at construction. Both constructors resolve the path through PathOrDefault, read the
 * metrics through LoadMetrics and end with ComputeTexCoords, so the table always matches the
 * metrics and atlas the font ends up with. FileKind screens each file first, so only regular files
 * reach the image decoder or the metrics reader.
 */
#include "Engine_BitmapFont.h"

#include "PAL_NativePath.h"
#include "PAL_Process.h"
#include "Renderer_TextureCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace Engine {

namespace {

// 0: a regular file; 1: missing; 2: something else (a directory, a device,
// a pipe), which must not be opened as a font file.
int FileKind(const Core::String& path) {
    // stat follows symbolic links, so a link to a regular file counts as regular; any stat
    // failure, a permission error included, is reported as missing.
    struct stat info {};
    if (stat(PAL::NativePath(path.c_str()).c_str(), &info) != 0) return 1;
    return S_ISREG(info.st_mode) ? 0 : 2;
}

}  // namespace

Core::String BitmapFont::GetDefaultFontPath() {
    return Core::Concatenate(PAL::GetExecutableDirectory(), "\\Resources\\Fonts\\DefaultFont\\DefaultFont");
}

Core::String BitmapFont::PathOrDefault(std::string_view path) {
    return path.empty() ? GetDefaultFontPath() : Core::String(path);
}

BitmapFont::BitmapFont(std::string_view path) : path_(PathOrDefault(path)) {
    const Core::String atlas = path_ + ".png";
    const int atlasKind = FileKind(atlas);
    if (atlasKind == 2) {
        // A folder, pipe or device under the font's name is never handed to
        // the image decoder (a pipe would block it, a device feed it without
        // end). The font draws nothing.
        std::fprintf(stderr, "Engine::BitmapFont: font atlas '%s' is not a regular file\n",
                     PAL::NativePath(atlas.c_str()).c_str());
        metrics_.Clear();
        loaded_ = false;
        // This runs on the early-return path too, so the table is filled from the cleared metrics
        // and a null texture (width 0), as on the other paths.
        ComputeTexCoords();
        return;
    }
    const bool atlasFound = atlasKind == 0;
    if (!atlasFound)
        std::fprintf(stderr, "Engine::BitmapFont: font atlas '%s' is missing\n",
                     PAL::NativePath(atlas.c_str()).c_str());
    // A missing file still gets its texture: the cache's test pattern shows
    // where the font is used.
    texture_ = Renderer::GetTexture(atlas.View(), true);
    // LoadMetrics overwrites loaded_, so it must run before the next line folds in whether the
    // atlas was found.
    LoadMetrics();
    loaded_ = loaded_ && atlasFound;
    ComputeTexCoords();
}

// The atlas gets no FileKind check here: the given texture is used as it is, and IsLoaded depends
// on the metrics alone.
BitmapFont::BitmapFont(std::string_view path, const Core::SmartPointer<Renderer::ITexture>& atlas)
    : path_(PathOrDefault(path)), texture_(atlas) {
    LoadMetrics();
    ComputeTexCoords();
}

void BitmapFont::LoadMetrics() {
    const Core::String file = path_ + ".fbf";
    if (FileKind(file) == 2) {
        metrics_.Clear();
        std::fprintf(stderr, "Engine::BitmapFont: font metrics '%s' is not a regular file\n",
                     PAL::NativePath(file.c_str()).c_str());
        loaded_ = false;
        return;
    }
    loaded_ = metrics_.Load(file.c_str());
}

void BitmapFont::ComputeTexCoords() {
    // One width serves both axes because the atlas picture is square; without a texture the width
    // is 0.
    const int width = texture_ ? texture_->GetWidth() : 0;
    for (int i = 0; i < FontMetrics::kGlyphCount; ++i)
        metrics_.GetGlyphTexCoords(FontMetrics::kFirstCode + i, width, texCoords_[i]);
}

void BitmapFont::GetGlyphTexCoords(int code, Math::Point2D out[4]) const {
    const Math::Point2D* cell = GetGlyphTexCoords(code);
    for (int i = 0; i < 4; ++i) out[i] = cell[i];
}

void BitmapFont::MeasureString(std::string_view text, float& width, float& height) const {
    width = 0.0f;
    height = 0.0f;
    const float lineHeight = static_cast<float>(metrics_.GetHeader(6));
    const float spaceDrop = static_cast<float>(metrics_.GetSpaceDrop());
    const float glyphDrop = static_cast<float>(metrics_.GetGlyphDrop());
    const float spaceWidth = static_cast<float>(GetGlyph(' ').g2);
    const float tabWidth = 4.0f * spaceWidth;

    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    auto unite = [&](float x, float y, float w, float h) {
        if (!any) {
            left = x;
            top = y;
            right = x + w;
            bottom = y + h;
            any = true;
            return;
        }
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    };

    // The pen starts at x 0 and the first line's top at the cell size. Because unite's first box
    // sets all four bounds, the result is the extent of the boxes, not a distance from the origin.
    float penX = 0.0f;
    float lineTop = static_cast<float>(metrics_.GetCellSize());
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == '\r') {
            penX = 0.0f;
            continue;
        }
        // A line break only moves lineTop down; the pen's x stays where it was, and only a '\r'
        // brings it back to 0.
        if (code == '\n') {
            unite(penX, lineTop, 1.0f, lineHeight);
            lineTop += lineHeight;
            continue;
        }
        const GlyphRecord& glyph = GetGlyph(code);
        // g7 is added before every glyph except one at pen x 0, and subtracted after each glyph
        // that is not a space or tab. For example, if 'a' has g2 10 and g7 1 and 'b' has g7 2,
        // then 'a' sits at 0, the pen moves to 9, and 'b' sits at 11.
        if (penX != 0.0f) penX += static_cast<float>(glyph.g7);
        if (code == ' ') {
            unite(penX, lineTop - spaceDrop, spaceWidth, 1.0f);
            penX += spaceWidth;
        } else if (code == '\t') {
            unite(penX, lineTop - spaceDrop, tabWidth, 1.0f);
            penX += tabWidth;
        } else {
            unite(penX, lineTop - (glyphDrop + spaceDrop) + static_cast<float>(glyph.g8),
                  static_cast<float>(glyph.g1), static_cast<float>(glyph.g3));
            penX += static_cast<float>(glyph.g2) - static_cast<float>(glyph.g7);
        }
    }
    if (any) {
        width = right - left;
        height = bottom - top;
    }
}

}  // namespace Engine
