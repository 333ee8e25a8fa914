/*
 * Registers the class names of the raster command types and implements the surface draw command.
 * That command stores its arguments at construction and forwards them unchanged to
 * OGLRenderer::DrawSurfaceNow when it is executed.
 */
#include "Renderer_RasterCommand.h"

#include "Renderer_OGLRenderer.h"
#include "Renderer_Surface.h"

namespace Renderer {

CORE_IMPLEMENT_CLASS_NAME(Renderer::RasterCommand, "Renderer::RasterCommand")
CORE_IMPLEMENT_CLASS_NAME(Renderer::DrawSurfaceCommand, "Renderer::DrawSurfaceCommand")

DrawSurfaceCommand::DrawSurfaceCommand(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX,
                                       int sourceY, int sourceWidth, int sourceHeight, bool flipX, bool flipY)
    : surface_(surface),
      x_(x),
      y_(y),
      sourceX_(sourceX),
      sourceY_(sourceY),
      sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      flipX_(flipX),
      flipY_(flipY) {}

DrawSurfaceCommand::~DrawSurfaceCommand() = default;

void DrawSurfaceCommand::Execute(OGLRenderer& renderer) {
    // Only the raw pointer is passed, while the command's smart pointer keeps holding the surface
    // during the call.
    renderer.DrawSurfaceNow(surface_.Get(), x_, y_, sourceX_, sourceY_, sourceWidth_, sourceHeight_, flipX_,
                            flipY_);
}

}  // namespace Renderer
