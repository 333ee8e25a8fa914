/*
 * Binds textures and buffer objects into the renderer's per-unit and per-stream slots, and keeps
 * the offscreen target used for reduced-resolution drawing. SetTexture stores the texture in
 * textures_ and binds it on the OpenGL unit that SelectUnit picks. It records any 2D handle in
 * bound2D_, which ApplyTexturingState compares before trusting its per-texture records, and then
 * reapplies the unit's recorded texturing state. A buffer on vertex stream 0 also drives
 * SetBufferArrays. PrepareReducedBuffer builds a texture of about half the viewport size with a
 * framebuffer attached to it, and caches success or refusal per viewport size until
 * ReleaseReducedBuffer resets the record.
 */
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
    // Out-of-range units are ignored, with no binding and no change to any slot.
    if (unit < 0 || unit >= kTextureUnitCount) return;
    // False when multitexturing is off or OpenGL has fewer units, in which case the bind below
    // lands on whichever OpenGL unit is already active.
    const bool selected = SelectUnit(unit);
    Core::SmartPointer<ITexture>& slot = textures_[static_cast<std::size_t>(unit)];
    slot = texture;
    // A negative glUnit_, meaning no unit has been activated yet, counts as unit 0.
    std::uint32_t& bound = bound2D_[static_cast<std::size_t>(glUnit_ < 0 ? 0 : glUnit_)];
    if (slot) {
        // Type 1 goes to GL_TEXTURE_2D, and any other type goes to GL_TEXTURE_1D.
        const bool twoDimensional = slot->GetType() == 1;
        glBindTexture(twoDimensional ? GL_TEXTURE_2D : GL_TEXTURE_1D, slot->GetHandle());
        // Only 2D handles are recorded, so a 1D bind leaves this unit's earlier 2D record as it
        // was.
        if (twoDimensional) bound = slot->GetHandle();
    } else {
        // Clearing the slot unbinds both targets, whichever one the previous texture used.
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        bound = 0;
    }
    // Filters and wraps belong to the texture object: a texture bound takes
    // its unit's state as recorded (when one was ever set), even where no
    // texture-unit state is applied after binding. Only what differs is
    // sent.
    const TexturingState* state = UnitState(unit);
    // State is reapplied only when a texture is bound, the unit was selected (or is 0), and
    // SetTextureUnitN has been called for it at least once, which sets its bit in unitsSet_.
    if (slot && state && (selected || unit == 0) && (unitsSet_ & (1u << unit))) ApplyTexturingState(*state);
}

Core::SmartPointer<ITexture> OGLRenderer::GetTexture(int unit) const {
    // Out-of-range units give null.
    if (unit < 0 || unit >= kTextureUnitCount) return nullptr;
    return textures_[static_cast<std::size_t>(unit)];
}

// ---------------------------------------------------------------------------
// Buffer objects

void OGLRenderer::SetVertexBuffer(int stream, const Core::SmartPointer<IBufferObject>& buffer) {
    // Out-of-range streams are ignored.
    if (stream < 0 || stream >= kVertexStreamCount) return;
    Core::SmartPointer<IBufferObject>& slot = vertexBuffers_[static_cast<std::size_t>(stream)];
    // Taken before the swap so that clearing stream 0 can still undo arrays the old buffer had
    // set.
    const bool hadArrays = slot && slot->GetVertexLayout();
    // The old buffer is unbound before the new one is bound, so assigning the same buffer unbinds
    // it and then binds it again.
    if (slot) slot->Unbind();
    slot = buffer;
    if (slot) slot->Bind();
    // Only stream 0 feeds SetBufferArrays; other streams just bind.
    if (stream != 0) return;
    // An empty slot or a buffer with name 0 gives no layout.
    const VertexLayout* layout = slot && slot->GetBufferName() != 0 ? slot->GetVertexLayout() : nullptr;
    // Replacing a laid-out buffer with null calls SetBufferArrays(nullptr); replacing one
    // layout-less buffer with another skips the call.
    if (layout || hadArrays) SetBufferArrays(layout);
}

Core::SmartPointer<IBufferObject> OGLRenderer::CreateBufferObject(const void* data, std::size_t bytes,
                                                                  const VertexLayout* layout) {
    // Null when buffer objects are unavailable or disallowed, or when the data is null or empty.
    if (!bufferObjects_ || !bufferObjectsAllowed_ || !data || bytes == 0) return nullptr;
    Core::SmartPointer<BufferObjectOGL> buffer(ENGINE_NEW BufferObjectOGL(contextNumber_, data, bytes, layout));
    // A zero buffer name is treated as failure: null is returned and the new object is left to its
    // smart pointer.
    if (buffer->GetBufferName() == 0) return nullptr;
    return buffer;
}

void OGLRenderer::SetIndexBuffer(const Core::SmartPointer<IBufferObject>& buffer) {
    // Same unbind-then-bind order as the vertex streams.
    if (indexBuffer_) indexBuffer_->Unbind();
    indexBuffer_ = buffer;
    if (indexBuffer_) indexBuffer_->Bind();
}

// ---------------------------------------------------------------------------
// The offscreen buffer of reduced-resolution drawing

bool OGLRenderer::PrepareReducedBuffer(int viewportWidth, int viewportHeight) {
    // A cached answer holds for the same viewport size: true if a framebuffer exists, false if an
    // earlier attempt was refused, which is not retried until the size changes.
    if (reduced_.viewportWidth == viewportWidth && reduced_.viewportHeight == viewportHeight &&
        (reduced_.framebuffer != 0 || reduced_.refused))
        return !reduced_.refused;
    ReleaseReducedBuffer();
    reduced_.viewportWidth = viewportWidth;
    reduced_.viewportHeight = viewportHeight;
    // Half the viewport, rounded up: 801x601 gives 401x301.
    int width = (viewportWidth + 1) / 2, height = (viewportHeight + 1) / 2;
    // With power-of-two textures, 401x301 becomes 512x512.
    if (powerOfTwoTextures_) {
        int w = 1, h = 1;
        while (w < width) w *= 2;
        while (h < height) h *= 2;
        width = w;
        height = h;
    }
    const GLEntryPoints& entry = GetGLEntryPoints();
    // Made on the active unit, whose binding is put back.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Linear filtering needs no mipmap levels, so level 0 alone makes the texture complete; edge
    // clamping keeps samples from wrapping to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data allocates storage without uploading anything.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // Recorded before the framebuffer is tried, so the failure path's ReleaseReducedBuffer deletes
    // this texture.
    reduced_.texture = texture;
    reduced_.textureWidth = width;
    reduced_.textureHeight = height;

    GLuint framebuffer = 0;
    entry.genFramebuffers(1, &framebuffer);
    // Stored at once for the same reason.
    reduced_.framebuffer = framebuffer;
    entry.bindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    entry.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    const bool complete = entry.checkFramebufferStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    // Leaves the default framebuffer bound; this method only prepares the target.
    entry.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    if (!complete) {
        // Frees both names but keeps the size and sets refused, so the next call with this size
        // returns false without rebuilding.
        ReleaseReducedBuffer();
        reduced_.viewportWidth = viewportWidth;
        reduced_.viewportHeight = viewportHeight;
        reduced_.refused = true;
        return false;
    }
    return true;
}

void OGLRenderer::ReleaseReducedBuffer() {
    const GLEntryPoints& entry = GetGLEntryPoints();
    // The framebuffer is deleted only when the entry point is loaded.
    if (reduced_.framebuffer != 0 && entry.deleteFramebuffers) {
        const GLuint framebuffer = reduced_.framebuffer;
        entry.deleteFramebuffers(1, &framebuffer);
    }
    if (reduced_.texture != 0) {
        const GLuint texture = reduced_.texture;
        glDeleteTextures(1, &texture);
    }
    // Replaces the record, names, size and refusal included, with a default-constructed one.
    reduced_ = ReducedBuffer();
}

}  // namespace Renderer
