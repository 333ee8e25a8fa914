/*
 * Point-size render state: Apply pushes it to the renderer, Retrieve reads the renderer's current
 * value back into it, and Reset restores the one-pixel default.
 */
#pragma once
// Renderer::PointState: rasterised point size.

#include "Renderer_State.h"

namespace Renderer {

class PointState : public State {
public:
    PointState* Clone() const override { return ENGINE_NEW PointState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetPoint(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetPoint(*this); }
    void Reset() override { *this = PointState(); }

    float size = 1.0f;  // pixels
};

}  // namespace Renderer
