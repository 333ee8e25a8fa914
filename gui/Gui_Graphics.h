#pragma once
// GUI::Graphics: the GUI's one drawing object. It holds the current drawing
// settings (colour, opacity, depth, clip rectangle, mirror flags, smoothing)
// and fills the render queue's screen records: one textured quad
// (Engine::TextRenderContext, or GUI::ImageRenderContext for skin pieces), or
// one line of glyphs (Engine::StringRenderContext). Every record is cut
// against the clip rectangle first; a record of which less than 1 x 1
// remains is marked invisible and the submit operations drop it.
//
// Records are drawn after the scene in window coordinates (y up, origin at
// the bottom-left corner), by ascending depth.
//
// The HUD creates the drawing object; the one constructed last is published
// (GetInstance) until it is destroyed.
//
// Also here: GUI::ImageEffect (the effect of GUI quads and glyphs: the
// texture modulated by the record's colour, alpha blended, fully transparent
// texels discarded, no depth writes, no lighting), the screen size, the
// mouse position and the GUI's resource paths.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_BitmapFont.h"
#include "Engine_ScreenObject.h"
#include "Engine_StringRenderContext.h"
#include "Gui_Rectangle.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Renderer_Effect.h"
#include "Renderer_ITexture.h"
#include "Renderer_TexturingState.h"

#include <cstdint>
#include <string_view>

namespace Core {
class File;
}

namespace GUI {

// One pass: texture unit 0 modulated, clamped to the edge, filtered by the
// effect's filter flag (0 nearest, 1 linear); depth test less without
// writes; source-alpha blending; alpha test "not equal 0"; lighting off.
class ImageEffect : public Renderer::Effect {
public:
    ImageEffect();
    ImageEffect(const ImageEffect& other);
    ImageEffect* Clone() const override { return ENGINE_NEW ImageEffect(*this); }

    // Copies the filter flag into the texture-unit state.
    void UpdateStates() override;

    const Core::SmartPointer<Renderer::TextureUnitState<0>>& GetTextureUnitState() const { return textureUnit_; }

    std::int32_t filter = 0;

private:
    Core::SmartPointer<Renderer::TextureUnitState<0>> textureUnit_;
};

// The quad record of skin pieces. Its own filter flag (0: nearest) goes into
// whichever ImageEffect it carries just before it is drawn.
class ImageRenderContext : public Engine::TextRenderContext {
public:
    ImageRenderContext() = default;
    ImageRenderContext* Clone() const override { return ENGINE_NEW ImageRenderContext(*this); }
    void Reset() override;
    void PrepareEffect() override;
    bool GetEffectVariant(std::int32_t& variant) const override {
        variant = filter;
        return true;
    }

    std::int32_t filter = 0;
};

class Graphics {
public:
    // Publishes itself.
    Graphics();
    // Unpublishes itself when it is the published one.
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The published drawing object, or none.
    static Graphics* GetInstance();
    // Publishes this one.
    void MakeCurrent();

    // Clip rectangle the whole display (read anew), mirror flags off, depth
    // 0, opacity 1, colour white, pattern values back, smoothing off. The
    // font and the effects stay.
    void Reset();

    void SetColor(const Math::Color& color) { color_ = color; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    void SetDepth(float depth) { depth_ = depth; }
    void SetClipRectangle(const NRectangle& clip) { clip_ = NRectangle(clip.x, clip.y, clip.width, clip.height); }
    void SetFont(const Core::SmartPointer<Engine::BitmapFont>& font) { font_ = font; }
    void SetSmooth(bool smooth) { smooth_ = smooth; }
    void SetMirror(bool horizontally, bool vertically) {
        mirrorHorizontally_ = horizontally;
        mirrorVertically_ = vertically;
    }

    const Math::Color& GetColor() const { return color_; }
    float GetOpacity() const { return opacity_; }
    float GetDepth() const { return depth_; }
    const NRectangle& GetClipRectangle() const { return clip_; }
    const Core::SmartPointer<Engine::BitmapFont>& GetFont() const { return font_; }
    bool GetSmooth() const { return smooth_; }
    bool GetMirrorHorizontally() const { return mirrorHorizontally_; }
    bool GetMirrorVertically() const { return mirrorVertically_; }
    const Core::SmartPointer<ImageEffect>& GetImageEffect() const { return imageEffect_; }
    const Core::SmartPointer<ImageEffect>& GetSmoothImageEffect() const { return smoothImageEffect_; }

    // Fills the record with one textured quad, cut against the clip
    // rectangle; invisible (nothing else touched) when less than 1 x 1
    // remains. Does not queue it.
    void DrawQuad(Engine::TextRenderContext& record, const TRectangle& rectangle,
                  const Core::SmartPointer<Renderer::ITexture>& texture);
    // Fills the record with one quad per drawn glyph, the first line's cells
    // standing on y; tab is four space advances, line feed goes one line
    // down to x, carriage return does nothing. A record holds at most
    // Engine::StringRenderContext::kMaxQuads glyphs; the rest is dropped.
    void DrawText(Engine::StringRenderContext& record, float x, float y, std::string_view text,
                  const Core::SmartPointer<Engine::BitmapFont>& font);
    // Queue a visible record on the current render queue; drop another.
    void SubmitImage(const Core::SmartPointer<Engine::TextRenderContext>& record);
    void SubmitText(const Core::SmartPointer<Engine::StringRenderContext>& record);

    // The settings record; the font travels by name.
    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    Math::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    Core::SmartPointer<ImageEffect> imageEffect_;
    Core::SmartPointer<ImageEffect> smoothImageEffect_;
    Core::SmartPointer<Engine::BitmapFont> font_;
    Core::SmartPointer<Renderer::ITexture> whiteTexture_;
    NRectangle clip_;
    float depth_ = 0.0f;
    float opacity_ = 1.0f;
    std::int32_t patternFactor_ = 1;
    std::uint16_t pattern_ = 0xAAAA;
    bool patternFlag_ = false;
    bool mirrorHorizontally_ = false;
    bool mirrorVertically_ = false;
    bool smooth_ = false;
};

// The renderer's current window size (0 without a renderer).
std::int32_t GetScreenWidth();
std::int32_t GetScreenHeight();
// The local mouse's position in window coordinates ((0, 0) without one).
Math::Point2D GetMousePosition();
// Moves the local mouse (each coordinate truncated).
void SetMousePosition(const Math::Point2D& p);

// Resource paths, under the executable's directory.
Core::String GetResourcesFolderName();
Core::String GetSkinsDirectory();
Core::String GetOverlaysDirectory();
Core::String GetFontsDirectory();
Core::String GetCursorsDirectory();
// Base path (no extension) of the skin `name`: <skins>\name\name.
Core::String GetSkinPath(std::string_view name);
// Base path of the font `name`: <fonts>\name\name.
Core::String GetFontPath(std::string_view name);
Core::String GetSkinFilePath(std::string_view name);
Core::String GetOverlayPath(std::string_view name);
Core::String GetCursorPath(std::string_view name);

// Whether a skin, font or picture name from a script or a save may be used:
// not empty, no separator, drive or "..", nothing but a file or folder name.
bool IsPlainName(std::string_view name);

// The form of a resource path kept in saves: the part after the resource
// folder ("Skins\Name\Name"), whatever folder the game ran from.
Core::String MakeStoredResourcePath(std::string_view fullPath);
// The full path of a stored one: a relative name under the current resource
// folder, or an absolute path of an older save re-based from its
// "\Resources\" component on. False for anything that would leave the
// resource folder.
bool ResolveStoredResourcePath(std::string_view stored, Core::String& fullPath);
// Where the part of a path after its last "\Resources\" component starts
// (either separator, any case of the folder), or npos when it has none.
std::size_t FindResourceFolderEnd(std::string_view path);

}  // namespace GUI
