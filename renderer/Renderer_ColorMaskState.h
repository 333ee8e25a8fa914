/*
 * A render state for which colour channels a draw writes: Apply and Retrieve pass it to and from
 * the renderer, and Reset returns to writing all four channels.
 */
#pragma once
// Renderer::ColorMaskState: which colour channels are written.

#include "Renderer_State.h"

namespace Renderer {

class ColorMaskState : public State {
public:
    ColorMaskState* Clone() const override { return ENGINE_NEW ColorMaskState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetColorMask(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetColorMask(*this); }
    void Reset() override { *this = ColorMaskState(); }

    bool red = true;
    bool green = true;
    bool blue = true;
    bool alpha = true;
};

}  // namespace Renderer
