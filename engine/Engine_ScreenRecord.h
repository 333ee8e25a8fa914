#pragma once
// Engine::IScreenRecord: what the render queue needs from something drawn
// directly in window pixels (y up from the bottom edge): the GUI's controls
// and text, and viewport backgrounds. Screen objects implement it.
//
// The queue draws a record with technique 0 and pass 0 of its effect, its
// texture on unit 0, its matrices, the vertex, 16-bit index and unit-0
// texture-coordinate arrays, its colour as the current colour and its
// primitive type, over indices 0 .. GetIndexCount() - 1.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Math_Point2D.h"
#include "Math_Vector3D.h"
#include "Renderer_Effect.h"
#include "Renderer_ITexture.h"

#include <cstdint>

namespace Engine {

class IScreenRecord : public Core::Object {
public:
    virtual Core::SmartPointer<Renderer::Effect> GetEffect() const = 0;
    // May be none.
    virtual Core::SmartPointer<Renderer::ITexture> GetTexture() const = 0;
    virtual const Math::Matrix4& GetWorldMatrix() const = 0;
    virtual const Math::Matrix4& GetTextureMatrix() const = 0;
    // The first vertex position (window pixels) and texture coordinate; the
    // arrays hold every vertex the indices name.
    virtual const Math::Vector3D* GetVertices() const = 0;
    virtual const Math::Point2D* GetTexCoords() const = 0;
    virtual Math::Color GetColor() const = 0;
    virtual const std::uint16_t* GetIndices() const = 0;
    virtual int GetIndexCount() const = 0;
    // Lower draws first.
    virtual float GetDepth() const = 0;
    // Whether the queue accepts it.
    virtual bool IsRenderable() const = 0;
    // Called just before the effect is applied, for records that answer a
    // variant below (and again for the records after it that take the
    // effect as it stands); records without a variant are not asked.
    virtual void PrepareEffect() = 0;
    // What PrepareEffect puts into the effect, as a number, for records
    // whose PrepareEffect changes the effect: records of one effect and
    // texture are drawn together only when it is equal. False for records
    // that take the effect as it stands.
    virtual bool GetEffectVariant(std::int32_t& variant) const {
        variant = 0;
        return false;
    }
    // Engine primitive code.
    virtual int GetPrimitiveType() const = 0;
};

}  // namespace Engine
