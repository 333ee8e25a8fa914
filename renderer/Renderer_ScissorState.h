/*
 * Holds the scissor rectangle and its on/off flag as a State that the renderer sets or reads back
 * through its scissor operations.
 */
#pragma once
// Renderer::ScissorState: the scissor rectangle in window pixels.

#include "Renderer_State.h"

namespace Renderer {

class ScissorState : public State {
public:
    ScissorState* Clone() const override { return ENGINE_NEW ScissorState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetScissor(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetScissor(*this); }
    // Reset restores the defaults: a 640 x 480 box at the origin, disabled.
    void Reset() override { *this = ScissorState(); }

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 640;
    std::int32_t height = 480;
    bool enabled = false;
};

}  // namespace Renderer
