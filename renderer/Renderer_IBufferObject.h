#pragma once
// Renderer::IBufferObject: a vertex or index buffer that a mesh may attach
// and the renderer binds to a stream or as the index buffer.

#include "Core_Object.h"

#include <cstddef>
#include <cstdint>

namespace Renderer {

// Where each array of a vertex buffer sits, as byte offsets into the buffer
// (-1: the buffer has no such array). Positions are three floats, normals
// three, colours and secondary colours four (the secondary colour array
// takes the first three), texture coordinates two, each array tightly
// packed.
struct VertexLayout {
    std::ptrdiff_t position = -1;
    std::ptrdiff_t normal = -1;
    std::ptrdiff_t color = -1;
    std::ptrdiff_t secondaryColor = -1;
    std::ptrdiff_t texCoord = -1;  // texture unit 0
};

class IBufferObject : public Core::Object {
public:
    // Called by the renderer when the buffer becomes current in its slot.
    virtual void Bind() = 0;
    // Called by the renderer when another buffer (or none) replaces it.
    virtual void Unbind() = 0;
    // Whether the indices of an index buffer are 32-bit (else 16-bit).
    virtual bool HasIndices32() const = 0;
    // The address, or the offset within the bound buffer, of the data.
    virtual const void* GetData() const = 0;

    // A vertex buffer's arrays, which the renderer points its vertex arrays
    // at when the buffer goes on stream 0; none for a buffer that sets its
    // arrays itself, and for index buffers.
    virtual const VertexLayout* GetVertexLayout() const { return nullptr; }
    // The OpenGL buffer object holding the data; 0 when the data is in
    // client memory.
    virtual std::uint32_t GetBufferName() const { return 0; }
    // False once the buffer can no longer be drawn from (its context is
    // gone): its owner makes a new one.
    virtual bool IsUsable() const { return true; }
};

}  // namespace Renderer
