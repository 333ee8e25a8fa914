#pragma once
// Engine::StringRenderContext: the screen record of a line of glyphs, drawn
// in window pixels (y up from the bottom edge) by the render queue's overlay
// pass. The GUI owns one per control and refills it whenever its text is
// laid out: one quad of four vertices and six 16-bit indices per glyph, all
// sharing the font's atlas.
//
// It is renderable only with both an effect and a texture.

#include "Core_MemoryPool.h"
#include "Engine_ScreenObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class StringRenderContext : public ScreenObject {
public:
    // The most glyphs a record holds: their indices must fit 16 bits.
    static constexpr std::size_t kMaxQuads = 65536 / 4;

    StringRenderContext() = default;
    // Copies every field; the effect and the texture are shared.
    StringRenderContext(const StringRenderContext& other) = default;
    StringRenderContext& operator=(const StringRenderContext& other) = default;

    StringRenderContext* Clone() const override { return ENGINE_NEW StringRenderContext(*this); }

    int GetType() const override { return kTypeString; }
    Core::SmartPointer<Renderer::Effect> GetEffect() const override { return effect; }
    Core::SmartPointer<Renderer::ITexture> GetTexture() const override { return texture; }
    const Math::Matrix4& GetWorldMatrix() const override { return worldMatrix; }
    const Math::Matrix4& GetTextureMatrix() const override { return textureMatrix; }
    // None while the list is empty.
    const Math::Vector3D* GetVertices() const override { return vertices.empty() ? nullptr : vertices.data(); }
    const Math::Point2D* GetTexCoords() const override { return texCoords.empty() ? nullptr : texCoords.data(); }
    const std::uint16_t* GetIndices() const override { return indices.empty() ? nullptr : indices.data(); }
    Math::Color GetColor() const override { return color; }
    int GetIndexCount() const override { return static_cast<int>(indices.size()); }
    float GetDepth() const override { return depth; }
    // Empties the three lists (keeping their storage), releases the effect
    // and the texture, and restores every other default.
    void Reset() override;
    bool IsVisible() const override { return visible; }
    // Exactly when both an effect and a texture are set.
    bool IsRenderable() const override { return effect && texture; }
    void PrepareEffect() override {}
    int GetPrimitiveType() const override { return 4; }  // triangles

    // Empties the vertex, texture-coordinate and index lists.
    void ClearGeometry();
    // Room for `quads` more quads without reallocating.
    void ReserveQuads(std::size_t quads);
    // Appends one quad, corners in the order bottom left, bottom right, top
    // right, top left, as the two triangles (n, n+1, n+2) and (n, n+2, n+3).
    // False, adding nothing, once the record holds kMaxQuads.
    bool AddQuad(const Math::Vector3D corners[4], const Math::Point2D uv[4]);
    std::size_t GetQuadCount() const { return vertices.size() / 4; }

    Core::SmartPointer<Renderer::Effect> effect;
    Core::SmartPointer<Renderer::ITexture> texture;
    Math::Matrix4 worldMatrix;
    Math::Matrix4 textureMatrix;
    std::vector<Math::Vector3D, Core::PoolAllocator<Math::Vector3D>> vertices;
    std::vector<Math::Point2D, Core::PoolAllocator<Math::Point2D>> texCoords;
    Math::Color color{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::uint16_t, Core::PoolAllocator<std::uint16_t>> indices;
    float depth = 0.0f;
    bool visible = true;
};

}  // namespace Engine
