#pragma once
// Engine::BitmapFont: a fixed-grid bitmap font. A font at path P is the atlas
// picture P + ".png" (glyphs in h3 x h3 cells, ten to a row from the top of a
// square picture) and the metrics file P + ".fbf" (see Engine_FontMetrics.h).
// Fonts are shared: the rendering application's font cache loads each path
// once (Engine_FontCache.h). Text nodes draw with them, and the GUI lays out
// its strings with the same operations (glyph records, glyph texture
// coordinates, MeasureString, the line height and the cell size).
//
// Loading never fails hard. A missing, short or corrupt ".fbf", or either
// file being something other than a regular file, leaves every metric zero
// (so the cell size is 0 and text draws nothing); a missing ".png" gives the
// texture cache's test pattern. Either way a line goes to stderr and IsLoaded
// answers false.
//
// Character codes are bytes. Every code outside 32..127 (a negative char
// included) reads the space's record and cell, never outside the tables.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_FontMetrics.h"
#include "Math_Point2D.h"
#include "Renderer_ITexture.h"

#include <cstdint>
#include <string_view>

namespace Engine {

class BitmapFont : public Core::Object {
public:
    // Loads the font at `path` (without extension): the atlas from the
    // current texture cache (with mipmaps; none without a cache) and the
    // metrics. An empty path means the default font, GetDefaultFontPath().
    explicit BitmapFont(std::string_view path = {});
    // The metrics of `path` + ".fbf" with an atlas already at hand instead of
    // the texture cache's (an empty path means the default font).
    BitmapFont(std::string_view path, const Core::SmartPointer<Renderer::ITexture>& atlas);
    // Shares the atlas.
    BitmapFont(const BitmapFont& other) = default;
    BitmapFont& operator=(const BitmapFont&) = delete;

    BitmapFont* Clone() const override { return ENGINE_NEW BitmapFont(*this); }

    // <exe>\Resources\Fonts\DefaultFont\DefaultFont.
    static Core::String GetDefaultFontPath();
    // The path a font made from `path` loads: `path` itself, or the default
    // font's for an empty one.
    static Core::String PathOrDefault(std::string_view path);

    // The record of a code; codes outside 32..127 give the space's record.
    const GlyphRecord& GetGlyph(int code) const { return metrics_.GetGlyph(code); }
    // The four texture coordinates of a code's atlas cell: bottom left,
    // bottom right, top right, top left. Codes outside 32..127 give the
    // space's cell. All four are (0, 0) without an atlas.
    void GetGlyphTexCoords(int code, Math::Point2D out[4]) const;
    const Math::Point2D* GetGlyphTexCoords(int code) const { return texCoords_[FontMetrics::GlyphIndex(code)]; }

    // h6 as a float.
    float GetLineHeight() const { return metrics_.GetLineHeight(); }
    // h3: the size of every cell of the atlas and of every drawn glyph quad.
    std::int32_t GetCellSize() const { return metrics_.GetCellSize(); }
    const FontMetrics& GetMetrics() const { return metrics_; }

    const Core::SmartPointer<Renderer::ITexture>& GetTexture() const { return texture_; }
    // The path the font was loaded from, without extension (the default
    // font's full path for an empty one).
    const Core::String& GetPath() const { return path_; }

    // False when the metrics could not be read or the atlas file is missing.
    bool IsLoaded() const { return loaded_; }

    // The size of the text's boxes, in atlas pixels: every glyph's box
    // (g1 x g3, placed by h1, h5 and g8), a one-pixel-high box for each space
    // and tab, and a line-high box for each line break; "\r" takes the pen
    // back to the line's start. (0, 0) for an empty text.
    void MeasureString(std::string_view text, float& width, float& height) const;

private:
    void LoadMetrics();
    void ComputeTexCoords();

    FontMetrics metrics_;
    Math::Point2D texCoords_[FontMetrics::kGlyphCount][4];
    Core::String path_;
    Core::SmartPointer<Renderer::ITexture> texture_;
    bool loaded_ = false;
};

}  // namespace Engine
