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
    std::int32_t refreshRate = 0;       // Hz; 0 until set from the desktop mode
    std::int32_t multisampleCount = 0;  // 0: no multisampling
    std::int32_t colorBits = 32;        // bits per pixel
    std::int32_t depthBits = 24;
    std::int32_t stencilBits = 8;
    PAL::Window* window = nullptr;      // the window the renderer draws into
    bool fullScreen = false;
    bool verticalSync = false;

    DisplaySettings() = default;
    DisplaySettings(std::int32_t width_, std::int32_t height_) : width(width_), height(height_) {}
};

}  // namespace Renderer
