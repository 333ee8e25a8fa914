#pragma once
// Raster commands: window-pixel work queued during a frame and executed by
// the OpenGL renderer's Present, in queue order, before the buffers swap.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"

#include <cstdint>

namespace Renderer {

class OGLRenderer;
class Surface;

class RasterCommand : public Core::Object {
    CORE_DECLARE_CLASS_NAME(RasterCommand)
public:
    virtual void Execute(OGLRenderer& renderer) = 0;
};

// Copies a rectangle of a surface to window pixel (x, y) (bottom left of the
// destination), optionally mirrored. Holds the surface until the command goes.
class DrawSurfaceCommand : public RasterCommand {
    CORE_DECLARE_CLASS_NAME(DrawSurfaceCommand)
public:
    DrawSurfaceCommand(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, bool flipX, bool flipY);
    ~DrawSurfaceCommand() override;

    void Execute(OGLRenderer& renderer) override;

private:
    Core::SmartPointer<Surface> surface_;
    std::int32_t x_;
    std::int32_t y_;
    std::int32_t sourceX_;
    std::int32_t sourceY_;
    std::int32_t sourceWidth_;
    std::int32_t sourceHeight_;
    bool flipX_;
    bool flipY_;
};

}  // namespace Renderer
