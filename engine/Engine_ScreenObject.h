#pragma once
// Engine::ScreenObject: the record of something drawn directly in window
// pixels (y up from the bottom edge): the GUI's controls and text, and
// viewport backgrounds. It is the render queue's screen record
// (Engine_ScreenRecord.h: effect, texture, matrices, arrays, colour, depth,
// primitive type) with a kind, a reset and a visible flag.
//
// Engine::TextRenderContext is the one-quad implementation: four vertices,
// two triangles.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Engine_ScreenRecord.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Math_Point2D.h"
#include "Math_Vector3D.h"
#include "Renderer_Effect.h"
#include "Renderer_ITexture.h"

#include <cstdint>

namespace Engine {

class ScreenObject : public IScreenRecord {
public:
    enum Type { kTypeQuad = 0, kTypeString = 1 };

    // 0 a quad (TextRenderContext and the GUI's quads), 1 a string.
    virtual int GetType() const = 0;
    // Back to the defaults.
    virtual void Reset() = 0;
    virtual bool IsVisible() const = 0;
};

class TextRenderContext : public ScreenObject {
public:
    static constexpr int kVertexCount = 4;
    static constexpr int kIndexCount = 6;

    TextRenderContext() = default;
    // Copies every field; the effect and the texture are shared.
    TextRenderContext(const TextRenderContext& other) = default;
    TextRenderContext& operator=(const TextRenderContext& other) = default;

    TextRenderContext* Clone() const override { return ENGINE_NEW TextRenderContext(*this); }

    int GetType() const override { return kTypeQuad; }
    Core::SmartPointer<Renderer::Effect> GetEffect() const override { return effect; }
    Core::SmartPointer<Renderer::ITexture> GetTexture() const override { return texture; }
    const Math::Matrix4& GetWorldMatrix() const override { return worldMatrix; }
    const Math::Matrix4& GetTextureMatrix() const override { return textureMatrix; }
    const Math::Vector3D* GetVertices() const override { return vertices; }
    const Math::Point2D* GetTexCoords() const override { return texCoords; }
    Math::Color GetColor() const override { return color; }
    const std::uint16_t* GetIndices() const override { return indices; }
    int GetIndexCount() const override { return kIndexCount; }
    float GetDepth() const override { return depth; }
    // Every default again; the effect and the texture are released.
    void Reset() override;
    bool IsVisible() const override { return visible; }
    // Exactly when an effect is set.
    bool IsRenderable() const override { return static_cast<bool>(effect); }
    void PrepareEffect() override {}
    int GetPrimitiveType() const override { return primitiveType; }

    Core::SmartPointer<Renderer::Effect> effect;
    Core::SmartPointer<Renderer::ITexture> texture;
    Math::Matrix4 worldMatrix;
    Math::Matrix4 textureMatrix;
    Math::Vector3D vertices[kVertexCount] = {};
    Math::Point2D texCoords[kVertexCount] = {};
    Math::Color color{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint16_t indices[kIndexCount] = {0, 1, 2, 0, 2, 3};
    float depth = 0.0f;
    bool visible = true;
    std::int32_t primitiveType = 4;  // triangles
};

}  // namespace Engine
