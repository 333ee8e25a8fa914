/*
 * Uploads unchanging vertex or index data into an OpenGL buffer object and binds it, tying each
 * buffer to the number of the context that made it. A file-wide live context number, set by the
 * renderer, decides whether a buffer may call OpenGL at all. Creation, binding, unbinding and
 * deletion each first check that the live number matches the buffer's own, so a buffer that
 * outlives its context does nothing.
 */
#include "Renderer_BufferObjectOGL.h"

#include "Renderer_RenderingContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace Renderer {

namespace {

std::uint32_t g_liveContext = 0;

}  // namespace

std::uint32_t GetLiveContextNumber() { return g_liveContext; }
void SetLiveContextNumber(std::uint32_t number) { g_liveContext = number; }

BufferObjectOGL::BufferObjectOGL(std::uint32_t context, const void* data, std::size_t bytes,
                                 const VertexLayout* layout)
    : context_(context), bytes_(bytes), vertices_(layout != nullptr) {
    if (layout) layout_ = *layout;
    const GLEntryPoints& entry = GetGLEntryPoints();
    // When the context is not live or an entry point is missing, name_ stays 0, and Bind, Unbind
    // and the destructor then do nothing.
    if (!IsUsable() || !entry.genBuffers || !entry.bindBuffer || !entry.bufferData) return;
    GLuint name = 0;
    entry.genBuffers(1, &name);
    name_ = name;
    const GLenum target = vertices_ ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB;
    entry.bindBuffer(target, name_);
    entry.bufferData(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    // The target is unbound after the upload, so creating a buffer leaves no buffer bound on it.
    entry.bindBuffer(target, 0);
}

BufferObjectOGL::~BufferObjectOGL() {
    // Only into the context the name belongs to: another renderer's context
    // may have given the same number to a buffer of its own.
    const GLEntryPoints& entry = GetGLEntryPoints();
    if (name_ != 0 && IsUsable() && entry.deleteBuffers) {
        const GLuint name = name_;
        entry.deleteBuffers(1, &name);
    }
}

// Context 0 never counts as usable, even though the live number is also 0 when no renderer is
// live.
bool BufferObjectOGL::IsUsable() const { return context_ != 0 && context_ == g_liveContext; }

void BufferObjectOGL::Bind() {
    if (!IsUsable() || name_ == 0) return;
    GetGLEntryPoints().bindBuffer(vertices_ ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB, name_);
}

void BufferObjectOGL::Unbind() {
    if (!IsUsable() || name_ == 0) return;
    GetGLEntryPoints().bindBuffer(vertices_ ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

}  // namespace Renderer
