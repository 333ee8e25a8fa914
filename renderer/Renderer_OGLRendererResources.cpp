#include "Renderer_OGLRenderer.h"

#include "Renderer_BufferObjectOGL.h"
#include "Renderer_ITexture.h"
#include "Renderer_IBufferObject.h"

#include <GL/gl.h>

#include <cstdint>

namespace Renderer {

// ---------------------------------------------------------------------------
// Textures

void OGLRenderer::SetTexture(int unit, const Core::SmartPointer<ITexture>& texture) {
    if (unit < 0 || unit >= kTextureUnitCount) return;
    const bool selected = SelectUnit(unit);
    Core::SmartPointer<ITexture>& slot = textures_[static_cast<std::size_t>(unit)];
    slot = texture;
    std::uint32_t& bound = bound2D_[static_cast<std::size_t>(glUnit_ < 0 ? 0 : glUnit_)];
    if (slot) {
        const bool twoDimensional = slot->GetType() == 1;
        glBindTexture(twoDimensional ? GL_TEXTURE_2D : GL_TEXTURE_1D, slot->GetHandle());
        if (twoDimensional) bound = slot->GetHandle();
    } else {
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        bound = 0;
    }
    // Filters and wraps belong to the texture object: a texture bound takes
    // its unit's state as recorded (when one was ever set), even where no
    // texture-unit state is applied after binding. Only what differs is
    // sent.
    const TexturingState* state = UnitState(unit);
    if (slot && state && (selected || unit == 0) && (unitsSet_ & (1u << unit))) ApplyTexturingState(*state);
}

Core::SmartPointer<ITexture> OGLRenderer::GetTexture(int unit) const {
    if (unit < 0 || unit >= kTextureUnitCount) return nullptr;
    return textures_[static_cast<std::size_t>(unit)];
}

// ---------------------------------------------------------------------------
// Buffer objects

void OGLRenderer::SetVertexBuffer(int stream, const Core::SmartPointer<IBufferObject>& buffer) {
    if (stream < 0 || stream >= kVertexStreamCount) return;
    Core::SmartPointer<IBufferObject>& slot = vertexBuffers_[static_cast<std::size_t>(stream)];
    const bool hadArrays = slot && slot->GetVertexLayout();
    if (slot) slot->Unbind();
    slot = buffer;
    if (slot) slot->Bind();
    if (stream != 0) return;
    const VertexLayout* layout = slot && slot->GetBufferName() != 0 ? slot->GetVertexLayout() : nullptr;
    if (layout || hadArrays) SetBufferArrays(layout);
}

Core::SmartPointer<IBufferObject> OGLRenderer::CreateBufferObject(const void* data, std::size_t bytes,
                                                                  const VertexLayout* layout) {
    if (!bufferObjects_ || !bufferObjectsAllowed_ || !data || bytes == 0) return nullptr;
    Core::SmartPointer<BufferObjectOGL> buffer(ENGINE_NEW BufferObjectOGL(contextNumber_, data, bytes, layout));
    if (buffer->GetBufferName() == 0) return nullptr;
    return buffer;
}

void OGLRenderer::SetIndexBuffer(const Core::SmartPointer<IBufferObject>& buffer) {
    if (indexBuffer_) indexBuffer_->Unbind();
    indexBuffer_ = buffer;
    if (indexBuffer_) indexBuffer_->Bind();
}

}  // namespace Renderer
