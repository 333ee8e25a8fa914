#pragma once
// Renderer::DisplaySettings: what the renderer is created with and reports.
// A plain record copied whole; the renderer's own copy holds the live
// full-screen and vertical-sync flags.

#include <cstdint>

namespace PAL {
class Window;
}

namespace Renderer {

struct DisplaySettings {
    std::int32_t width = 0;   // client pixels
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;       // Hz; 0 when the display does not say
    std::int32_t multisampleCount = 0;  // 0: no multisampling
    std::int32_t colorBits = 32;        // bits per pixel
    std::int32_t depthBits = 24;
    std::int32_t stencilBits = 8;
    PAL::Window* window = nullptr;      // the window the renderer draws into
    bool fullScreen = false;
    bool verticalSync = false;

    DisplaySettings() = default;
    // The given client size at the desktop's refresh rate and colour depth
    // (the defaults above while the display cannot report them, before the
    // first window starts the video subsystem).
    DisplaySettings(std::int32_t width_, std::int32_t height_);
};

}  // namespace Renderer
