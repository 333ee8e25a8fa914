/*
 * Builds and submits the mesh of a bitmap-font text node. BuildMesh walks the string byte by byte,
 * moving a pen and appending six vertices and six texture coordinates per byte while recording the
 * drawn quads' extent. Draw rebuilds on every call, culls by that extent and hands one render item
 * to the current queue. Load resolves the stored font path before changing any field.
 */
#include "Engine_Text.h"

#include "Core_File.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Math_BoundingBox.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_Enumerations.h"
#include "Renderer_TextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::Text, "Engine::Text")

namespace {

// Two triangles per character, each listing its own three vertices, so the shared corners repeat.
constexpr int kVerticesPerGlyph = 6;

SubMesh WholeText(std::size_t characters) {
    // The single sub-mesh spans every vertex: 3 characters give 0 to 17, and an empty text gives 0
    // to -1.
    return SubMesh{0, static_cast<std::int32_t>(characters * kVerticesPerGlyph) - 1, true};
}

}  // namespace

Core::SmartPointer<Renderer::Effect> Text::MakeEffect(bool sharp) {
    return sharp ? Renderer::CreateSharpTextEffect() : Renderer::CreateTextEffect();
}

Text::Text(std::string_view text, bool sharp)
    : text_(text), mesh_(ENGINE_NEW Mesh()), sharp_(sharp), effect_(MakeEffect(sharp)) {
    mesh_->AddSubMesh(WholeText(text_.size()));
    mesh_->AddEffect(effect_);
}

Text::Text(const Text& other)
    : Node(other),
      text_(other.text_),
      mesh_(other.mesh_ ? other.mesh_->Clone() : nullptr),
      font_(other.font_),
      color_(other.color_),
      opacity_(other.opacity_),
      point_(other.point_),
      sharp_(other.sharp_),
      effect_(other.effect_),
      hasExtent_(other.hasExtent_),
      extentMin_(other.extentMin_),
      extentMax_(other.extentMax_) {
    // A C array cannot be copied in the initializer list, so the four values are copied here.
    std::copy(std::begin(other.values_), std::end(other.values_), std::begin(values_));
}

void Text::SetValue(int index, float value) {
    if (index >= 0 && index < 4) values_[index] = value;
}

float Text::GetValue(int index) const { return index >= 0 && index < 4 ? values_[index] : 0.0f; }

bool Text::BuildMesh() {
    if (!font_) return false;
    const BitmapFont& font = *font_;
    const std::size_t count = text_.size();
    mesh_->Clear();
    mesh_->AddSubMesh(WholeText(count));
    // The font's atlas goes to texture slot 1 of the effect, which copies of this text share.
    effect_->SetTexture(1, font.GetTexture());
    mesh_->ReserveVertices(count * kVerticesPerGlyph);
    mesh_->ReserveTexCoords(count * kVerticesPerGlyph);

    const float cell = static_cast<float>(font.GetCellSize());
    // Header entry 6 of the metrics is the step each line break moves the pen down.
    const float lineHeight = static_cast<float>(font.GetMetrics().GetHeader(6));
    const float spaceAdvance = static_cast<float>(font.GetGlyph(' ').g2);
    float penX = 0.0f;
    float penY = 0.0f;
    hasExtent_ = false;

    auto addEmpty = [&] {
        for (int i = 0; i < kVerticesPerGlyph; ++i) {
            mesh_->AddVertex(Math::Vector3D(0.0f, 0.0f, 0.0f));
            mesh_->AddTexCoord(Math::Point2D(0.0f, 0.0f));
        }
    };

    for (const char ch : text_) {
        // Bytes, never negative: a char above 127 must not index backwards.
        const auto code = static_cast<unsigned char>(ch);
        switch (code) {
            // A line break moves the pen down one line and back to x = 0, so the next glyph gets
            // no spacing.
            case '\n':
                penY -= lineHeight;
                penX = 0.0f;
                addEmpty();
                continue;
            case ' ':
                penX += spaceAdvance;
                addEmpty();
                continue;
            case '\t':
                penX += 4.0f * spaceAdvance;
                addEmpty();
                continue;
            case '\r':
                addEmpty();
                continue;
            default:
                break;
        }
        // Codes outside the atlas move the pen like the space (whose record
        // GetGlyph gives them) but have no cell to draw.
        const bool drawn = code >= FontMetrics::kFirstCode && code < FontMetrics::kFirstCode + FontMetrics::kGlyphCount;
        const GlyphRecord& glyph = font.GetGlyph(code);
        const float spacing = static_cast<float>(glyph.g7);
        float leftOffset = glyph.g6;
        // Only a glyph that does not start at pen x = 0 gets the g7 spacing and a rounded-up g6
        // offset.
        if (penX != 0.0f) {
            penX += spacing;
            leftOffset = std::ceil(glyph.g6);
        }
        const float glyphX = penX;
        // Example: with g2 of 10 and g7 of 2, the first glyph sits at 0 and leaves the pen at 8;
        // the next adds 2, sits at 10 and leaves the pen at 18.
        penX += static_cast<float>(glyph.g2);
        if (penX != 0.0f) penX -= spacing;
        if (!drawn) {
            addEmpty();
            continue;
        }

        // Each quad is one cell wide and tall, its bottom on the current line and its left edge
        // pulled back by the offset.
        const float left = glyphX - leftOffset;
        const float right = left + cell;
        const float bottom = penY;
        const float top = penY + cell;
        const Math::Vector3D bottomLeft(left, bottom, 0.0f), bottomRight(right, bottom, 0.0f);
        const Math::Vector3D topRight(right, top, 0.0f), topLeft(left, top, 0.0f);
        for (const Math::Vector3D& v : {bottomLeft, bottomRight, topRight, topRight, topLeft, bottomLeft})
            mesh_->AddVertex(v);
        const Math::Point2D* uv = font.GetGlyphTexCoords(code);
        // Texture corners 0 to 3 pair with the vertices bottom left, bottom right, top right and
        // top left, in the same triangle order.
        for (const int corner : {0, 1, 2, 2, 3, 0}) mesh_->AddTexCoord(uv[corner]);

        // The first drawn quad seeds the extent; blanks never touch it, so a text of spaces ends
        // with none.
        if (!hasExtent_) {
            extentMin_ = Math::Point2D(left, bottom);
            extentMax_ = Math::Point2D(right, top);
            hasExtent_ = true;
        } else {
            extentMin_ = Math::Point2D(std::min(extentMin_.x, left), std::min(extentMin_.y, bottom));
            extentMax_ = Math::Point2D(std::max(extentMax_.x, right), std::max(extentMax_.y, top));
        }
    }
    return hasExtent_;
}

bool Text::GetExtent(Math::Point2D& min, Math::Point2D& max) const {
    if (!hasExtent_) return false;
    min = extentMin_;
    max = extentMax_;
    return true;
}

void Text::Draw() {
    // A sharp text returns before building, so its mesh keeps whatever the last build or the
    // constructor left.
    if (!visible_ || text_.empty() || sharp_ || !font_) return;
    // Nothing to show without a glyph quad (only blanks and line breaks), or
    // with the empty cells of a font whose metrics did not load.
    if (!BuildMesh() || font_->GetCellSize() <= 0) return;
    RenderQueue* queue = RenderQueue::GetCurrent();
    if (!queue) return;
    const Math::Matrix4 world = ParentWorldMatrix();
    if (!screenSpace_) {
        // The glyphs' extent and what lies behind it, as the sprites cull.
        Math::BoundingBox box;
        // The box spans the extent in x and y and from z 0 back to -1, each corner mapped by the
        // parent's world matrix.
        const float x0 = extentMin_.x, x1 = extentMax_.x, y0 = extentMin_.y, y1 = extentMax_.y;
        const Math::Vector3D corners[8] = {
            {x1, y1, 0.0f}, {x0, y1, 0.0f}, {x0, y1, -1.0f}, {x1, y1, -1.0f},
            {x1, y0, 0.0f}, {x0, y0, 0.0f}, {x0, y0, -1.0f}, {x1, y0, -1.0f},
        };
        for (int i = 0; i < 8; ++i) box.corners[i] = world * corners[i];
        if (IsOutsideCurrentFrustum(box)) return;
    }
    RenderItem item;
    item.effect = effect_;
    // Copies share the effect: the atlas goes with the item, so that each
    // text draws with its own font's.
    item.texture = font_->GetTexture();
    item.mesh = mesh_;
    item.subMeshIndex = 0;
    item.primitiveType = Renderer::kPrimitiveTriangles;
    // The colour's own alpha is dropped; opacity alone sets the drawn alpha.
    item.color = Math::Color(color_.r, color_.g, color_.b, opacity_);
    item.screenSpace = screenSpace_;
    item.worldMatrix = world;
    queue->Submit(item);
}

void Text::Save(Core::File& file) {
    Node::Save(file);
    file << text_;
    file << (font_ ? Renderer::MakeStoredTexturePath(font_->GetPath().View()) : Core::String());
    file << color_ << opacity_ << point_ << sharp_;
    for (const float value : values_) file << value;
}

void Text::Load(Core::File& file) {
    Node::Load(file);
    if (file.HasFailed()) return;
    Core::String text;
    Core::String fontPath;
    Math::Color color;
    float opacity = 0.0f;
    Math::Point2D point;
    bool sharp = false;
    float values[4] = {};
    // Everything is read into locals so a failed read leaves the text untouched.
    file >> text >> fontPath >> color >> opacity >> point >> sharp;
    for (float& value : values) file >> value;
    if (file.HasFailed()) return;

    // A stored font names a resource; a save game or a network peer must not
    // make the text open any other file.
    Core::SmartPointer<BitmapFont> font;
    if (!fontPath.empty()) {
        Core::String fullPath;
        if (!Renderer::ResolveStoredTexturePath(fontPath.View(), fullPath)) {
            file.SetFailed();
            return;
        }
        // A new BitmapFont object is made from the resolved path on each load.
        font.Reset(ENGINE_NEW BitmapFont(fullPath.View()));
    }
    text_ = std::move(text);
    font_ = font;
    color_ = color;
    opacity_ = opacity;
    point_ = point;
    // The effect is remade only when the sharp flag changes or none exists, since each flag value
    // takes its own effect.
    if (sharp != sharp_ || !effect_) effect_ = MakeEffect(sharp);
    sharp_ = sharp;
    std::copy(std::begin(values), std::end(values), std::begin(values_));
    // The mesh is not rebuilt here, so GetExtent reports none until the next build.
    hasExtent_ = false;
}

}  // namespace Engine
