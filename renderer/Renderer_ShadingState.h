#pragma once
// Renderer::ShadingState: smooth or flat shading.

#include "Renderer_State.h"

namespace Renderer {

class ShadingState : public State {
public:
    ShadingState* Clone() const override { return ENGINE_NEW ShadingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetShading(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetShading(*this); }
    void Reset() override { *this = ShadingState(); }

    std::int32_t mode = kShadeSmooth;  // 1 smooth, anything else flat
};

}  // namespace Renderer
