/*
 * Creates and destroys an SDL OpenGL context for a PAL window, and fills one process-wide table of
 * GL entry points that GetGLEntryPoints hands out. MakeCurrent binds the context and then reloads
 * the extension pointers, so the table belongs to whichever context was made current last. The
 * framebuffer and blend pointers are filled only by a separate LoadFramebufferEntryPoints call,
 * which has to follow a MakeCurrent because MakeCurrent never repeats it.
 */
#include "Renderer_RenderingContext.h"

#include "PAL_Win32Check.h"
#include "PAL_Window.h"

#include <SDL.h>

namespace Renderer {

namespace {

// One table shared by every context; each successful MakeCurrent overwrites the extension slots in
// place.
GLEntryPoints g_entryPoints;

template <typename T>
void Look(T& slot, const char* name) {
    // Stores whatever address SDL returns, null included, cast to the slot's function-pointer
    // type.
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

}  // namespace

const GLEntryPoints& GetGLEntryPoints() { return g_entryPoints; }

void LoadExtensionEntryPoints() {
    GLEntryPoints& e = g_entryPoints;
    Look(e.activeTexture, "glActiveTextureARB");
    Look(e.clientActiveTexture, "glClientActiveTextureARB");
    Look(e.secondaryColorPointer, "glSecondaryColorPointer");
    Look(e.fogCoordPointer, "glFogCoordPointer");
    Look(e.secondaryColorPointerEXT, "glSecondaryColorPointerEXT");
    Look(e.bindBuffer, "glBindBufferARB");
    Look(e.bufferData, "glBufferDataARB");
    Look(e.bufferSubData, "glBufferSubDataARB");
    Look(e.deleteBuffers, "glDeleteBuffersARB");
    Look(e.genBuffers, "glGenBuffersARB");
    Look(e.mapBuffer, "glMapBufferARB");
    Look(e.unmapBuffer, "glUnmapBufferARB");
}

void LoadFramebufferEntryPoints(bool extensionNames, bool blendExtensionName) {
    GLEntryPoints& e = g_entryPoints;
    const bool x = extensionNames;
    // The name is picked per slot: extensionNames true looks up glGenFramebuffersEXT, false looks
    // up glGenFramebuffers.
    Look(e.genFramebuffers, x ? "glGenFramebuffersEXT" : "glGenFramebuffers");
    Look(e.deleteFramebuffers, x ? "glDeleteFramebuffersEXT" : "glDeleteFramebuffers");
    Look(e.bindFramebuffer, x ? "glBindFramebufferEXT" : "glBindFramebuffer");
    Look(e.framebufferTexture2D, x ? "glFramebufferTexture2DEXT" : "glFramebufferTexture2D");
    Look(e.checkFramebufferStatus, x ? "glCheckFramebufferStatusEXT" : "glCheckFramebufferStatus");
    Look(e.blendFuncSeparate, blendExtensionName ? "glBlendFuncSeparateEXT" : "glBlendFuncSeparate");
}

CORE_IMPLEMENT_CLASS_NAME(Renderer::RenderingContext, "Renderer::RenderingContext")

RenderingContext::RenderingContext(PAL::Window* window, bool mayFail) : window_(window) {
    SDL_Window* native = window_ ? window_->GetNativeHandle() : nullptr;
    // Without mayFail, the create call is bracketed by the platform check, which receives true
    // (failure) when no context results, including when there is no window.
    if (!mayFail) PAL::BeginWin32Call("SDL_GL_CreateContext", "Renderer::RenderingContext::RenderingContext",
                                      __LINE__, "Renderer_RenderingContext");
    context_ = native ? SDL_GL_CreateContext(native) : nullptr;
    if (!mayFail) PAL::CheckWin32Call(context_ == nullptr);
}

RenderingContext::~RenderingContext() {
    if (!context_) return;
    SDL_Window* native = window_ ? window_->GetNativeHandle() : nullptr;
    // Unbinds first only when this context is current, so the thread is never left bound to a
    // deleted context.
    if (native && SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(native, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

bool RenderingContext::MakeCurrent(PAL::Window* window) {
    // The new window is adopted before any check, so it stays even when the call then returns
    // false.
    if (window) window_ = window;
    SDL_Window* native = window_ ? window_->GetNativeHandle() : nullptr;
    if (!context_ || !native) return false;
    if (SDL_GL_MakeCurrent(native, static_cast<SDL_GLContext>(context_)) != 0) return false;
    // Lookup happens only after the context is current, because the lookup is made for the current
    // context.
    LoadExtensionEntryPoints();
    return true;
}

}  // namespace Renderer
