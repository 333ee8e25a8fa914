/*
 * Builds display settings for a client size, taking the desktop's colour depth and refresh rate
 * only when it reports positive values.
 */
#include "Renderer_DisplaySettings.h"

#include "Renderer_Adapter.h"

namespace Renderer {

DisplaySettings::DisplaySettings(std::int32_t width_, std::int32_t height_) : width(width_), height(height_) {
    const DisplayMode desktop = DisplayModes::GetCurrentDisplayMode();
    if (desktop.bitsPerPixel > 0) colorBits = desktop.bitsPerPixel;
    if (desktop.refreshRate > 0) refreshRate = desktop.refreshRate;
}

}  // namespace Renderer
