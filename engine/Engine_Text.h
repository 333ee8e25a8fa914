#pragma once
// Engine::Text: a leaf that draws a string in a bitmap font. Every draw
// rebuilds its mesh, one h3 x h3 quad per character in atlas pixels, and
// submits it to the current render queue in the parent's space: the first
// line's cells stand on y = 0 and each further line lies one line height
// lower. Character i always owns vertices 6i to 6i + 5; characters without a
// picture (spaces, tabs, line breaks, and every byte outside 32..127) own six
// vertices at the origin, so a text of n characters has 6n vertices.
//
// A text without a font, an empty text, a hidden one or a sharp one (its
// effect is the sharp text effect, which this node never draws) submits
// nothing. The drawn colour is the colour's red, green and blue with the
// opacity as alpha.
//
// Stream form, after the node's: text; the font's path relative to the
// resources folder (empty without a font); colour (4 floats); opacity; the
// point (2 floats); the sharp flag (byte); four floats. Load opens a font
// only under <exe>\Resources: an absolute stored path or one with ".."
// fails the file and opens nothing.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_BitmapFont.h"
#include "Engine_Mesh.h"
#include "Engine_Node.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Renderer_Effect.h"

#include <string_view>

namespace Engine {

class Text : public Node {
    CORE_DECLARE_CLASS(Text)
public:
    // An empty text, not sharp (what a stream creates before its Load).
    Text() : Text(std::string_view(), false) {}
    // The effect by the sharp flag; a mesh with one translucent sub-mesh over
    // the text's 6n vertices and the effect in its effect list (the first
    // draw replaces both).
    explicit Text(std::string_view text, bool sharp = false);
    // Every field; the mesh is cloned, the font and the effect are shared.
    Text(const Text& other);

    void Save(Core::File& file) override;
    // Fails the file on a font path outside the resources folder; a failed
    // read keeps the text as it was.
    void Load(Core::File& file) override;

    // Only the update callback: a text takes its parent's matrix when drawn.
    void Update(float dt) override { RunUpdateCallback(dt); }
    void Render(const Math::Frustum&) override { Draw(); }
    void DrawTree() override { Draw(); }
    // Rebuilds the mesh and submits one render item (the text effect with the
    // font's atlas, sub-mesh 0, triangles, the parent's world matrix), unless
    // there is nothing to draw or the glyphs lie outside the current scene
    // graph's frustum (screen-space texts are never culled).
    void Draw() override;

    // Rebuilds the mesh from the text and the font as Draw does; true when at
    // least one glyph has a quad. Without a font the mesh is left alone.
    bool BuildMesh();
    // The box around the glyph quads of the last build; false when it had
    // none.
    bool GetExtent(Math::Point2D& min, Math::Point2D& max) const;

    void SetText(std::string_view text) { text_ = Core::String(text); }
    const Core::String& GetText() const { return text_; }
    void SetFont(const Core::SmartPointer<BitmapFont>& font) { font_ = font; }
    const Core::SmartPointer<BitmapFont>& GetFont() const { return font_; }
    void SetColor(const Math::Color& color) { color_ = color; }
    const Math::Color& GetColor() const { return color_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }
    bool IsSharp() const { return sharp_; }
    const Core::SmartPointer<Mesh>& GetMesh() const { return mesh_; }
    const Core::SmartPointer<Renderer::Effect>& GetEffect() const { return effect_; }

    // A point and four values kept, streamed and copied for the framework;
    // they do not change the drawing.
    void SetPoint(const Math::Point2D& point) { point_ = point; }
    const Math::Point2D& GetPoint() const { return point_; }
    // Index 0..3; others are ignored (and read as 0).
    void SetValue(int index, float value);
    float GetValue(int index) const;

private:
    static Core::SmartPointer<Renderer::Effect> MakeEffect(bool sharp);

    Core::String text_;
    Core::SmartPointer<Mesh> mesh_;
    Core::SmartPointer<BitmapFont> font_;
    Math::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity_ = 1.0f;
    Math::Point2D point_;
    bool sharp_ = false;
    float values_[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    Core::SmartPointer<Renderer::Effect> effect_;
    // The glyph quads' extent after the last build.
    bool hasExtent_ = false;
    Math::Point2D extentMin_;
    Math::Point2D extentMax_;
};

}  // namespace Engine
