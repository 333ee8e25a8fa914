#pragma once
// Renderer::RenderingContext: the renderer's OpenGL context on its window
// (an SDL GL context), and the extension entry points the renderer calls
// through pointers.
//
// The context is a compatibility context: no profile is requested, so the
// fixed-function pipeline stays available whatever version the driver has.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"

#include <GL/gl.h>

namespace PAL {
class Window;
}

namespace Renderer {

// Extension entry points, looked up each time a context is made current
// (each is null when the driver lacks it).
struct GLEntryPoints {
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
    PFNGLSECONDARYCOLORPOINTERPROC secondaryColorPointer = nullptr;
    PFNGLFOGCOORDPOINTERPROC fogCoordPointer = nullptr;
    PFNGLSECONDARYCOLORPOINTEREXTPROC secondaryColorPointerEXT = nullptr;
    PFNGLBINDBUFFERARBPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAARBPROC bufferData = nullptr;
    PFNGLBUFFERSUBDATAARBPROC bufferSubData = nullptr;
    PFNGLDELETEBUFFERSARBPROC deleteBuffers = nullptr;
    PFNGLGENBUFFERSARBPROC genBuffers = nullptr;
    PFNGLMAPBUFFERARBPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFERARBPROC unmapBuffer = nullptr;
    // Framebuffer objects and separate colour and alpha blend factors:
    // looked up by LoadFramebufferEntryPoints only (the driver hands out an
    // address for any name, so the names must be those its lists promise).
    PFNGLGENFRAMEBUFFERSEXTPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC checkFramebufferStatus = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC blendFuncSeparate = nullptr;
};

// The entry points of the context made current last.
const GLEntryPoints& GetGLEntryPoints();
// Looks every entry point up again for the current context (but those of
// LoadFramebufferEntryPoints).
void LoadExtensionEntryPoints();
// Looks the framebuffer-object entry points up under the extension's names
// (glGenFramebuffersEXT, ...) or the core ones, and the separate blend
// factors under glBlendFuncSeparateEXT or glBlendFuncSeparate.
void LoadFramebufferEntryPoints(bool extensionNames, bool blendExtensionName);

class RenderingContext : public Core::Object {
    CORE_DECLARE_CLASS_NAME(RenderingContext)
public:
    // Creates a context on the window's GL surface. A context the system
    // cannot create ends the process through the platform check, unless
    // `mayFail` is set: then IsValid is false and nothing else happens.
    explicit RenderingContext(PAL::Window* window, bool mayFail = false);
    // Releases the context from its window if it is current, then deletes it.
    ~RenderingContext() override;

    RenderingContext(const RenderingContext&) = delete;
    RenderingContext& operator=(const RenderingContext&) = delete;

    bool IsValid() const { return context_ != nullptr; }

    // Makes the context current on `window` (adopting it) or, with none, on
    // the window it has; then loads the entry points. False when there is no
    // context or window, or the system refuses.
    bool MakeCurrent(PAL::Window* window = nullptr);

    PAL::Window* GetWindow() const { return window_; }

private:
    PAL::Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace Renderer
