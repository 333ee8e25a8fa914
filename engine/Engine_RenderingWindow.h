#pragma once
// Engine::RenderingWindow: the window the rendering application embeds. A
// PAL::Window that also lets its owner hear of its destruction.

#include "PAL_Window.h"

namespace Engine {

class RenderingWindow : public PAL::Window {
public:
    RenderingWindow(int clientWidth, int clientHeight, const PAL::GLAttributes& attributes = PAL::GLAttributes())
        : PAL::Window(clientWidth, clientHeight, attributes) {}

    // Called whenever a native window of it goes: at destruction, and when
    // a different GL surface replaces it (SetGLAttributes).
    void SetDestroyCallback(Callback callback) { onDestroy_ = callback; }
};

}  // namespace Engine
