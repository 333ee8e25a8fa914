#pragma once
// Renderer::IBufferObject: a vertex or index buffer that a mesh may attach
// and the renderer binds to a stream or as the index buffer.

#include "Core_Object.h"

namespace Renderer {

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
};

}  // namespace Renderer
