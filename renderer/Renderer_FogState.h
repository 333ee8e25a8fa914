/*
 * A fog render state with mode, colour, range and density; Apply and Retrieve pass it through the
 * renderer.
 */
#pragma once
// Renderer::FogState: fixed-function fog. Reset keeps the colour.

#include "Math_Color.h"
#include "Renderer_State.h"

namespace Renderer {

class FogState : public State {
public:
    FogState* Clone() const override { return ENGINE_NEW FogState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetFog(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetFog(*this); }
    // Resets every field except the colour, which keeps the value it had; State::Reset runs first
    // for the base part.
    void Reset() override {
        State::Reset();
        mode = kFogLinear;
        start = 0.0f;
        end = 100.0f;
        density = 0.0f;
        enabled = false;
    }

    std::int32_t mode = kFogLinear;
    Math::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float start = 0.0f;
    float end = 100.0f;
    float density = 0.0f;
    bool enabled = false;
};

}  // namespace Renderer
