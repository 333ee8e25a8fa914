#pragma once
// Renderer::BufferObjectOGL: vertex or index data in an OpenGL buffer object
// (the vertex-buffer-object entry points), for geometry that does not
// change. Made by OGLRenderer::CreateBufferObject, which answers none when
// the driver has no buffer objects.
//
// A buffer belongs to the context of the renderer that made it: it deletes
// its OpenGL name only while that renderer lives, and once the renderer is
// gone it is no longer usable (IsUsable is false) and draws nothing.

#include "Renderer_IBufferObject.h"

#include <cstddef>
#include <cstdint>

namespace Renderer {

class BufferObjectOGL : public IBufferObject {
public:
    // `layout` for a vertex buffer, none for an index buffer of 32-bit
    // indices. Needs the renderer's context current; `context` is the
    // renderer's context number (see OGLRenderer::GetContextNumber).
    BufferObjectOGL(std::uint32_t context, const void* data, std::size_t bytes, const VertexLayout* layout);
    ~BufferObjectOGL() override;

    BufferObjectOGL(const BufferObjectOGL&) = delete;
    BufferObjectOGL& operator=(const BufferObjectOGL&) = delete;

    void Bind() override;
    void Unbind() override;
    bool HasIndices32() const override { return !vertices_; }
    // Offset 0 into the buffer.
    const void* GetData() const override { return nullptr; }
    const VertexLayout* GetVertexLayout() const override { return vertices_ ? &layout_ : nullptr; }
    std::uint32_t GetBufferName() const override { return IsUsable() ? name_ : 0; }
    bool IsUsable() const override;
    std::size_t GetByteCount() const { return bytes_; }

private:
    std::uint32_t context_;
    std::uint32_t name_ = 0;
    std::size_t bytes_ = 0;
    bool vertices_;
    VertexLayout layout_;
};

// The number of the live renderer's context (0 when there is none); buffer
// objects compare it with their own.
std::uint32_t GetLiveContextNumber();
void SetLiveContextNumber(std::uint32_t number);

}  // namespace Renderer
