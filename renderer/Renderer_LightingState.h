/*
 * Lighting state record: Apply sends it through the renderer's SetLighting, Retrieve fills it from
 * GetLighting, Clone copies it.
 */
#pragma once
// Renderer::LightingState: fixed-function lighting and its light model.

#include "Math_Color.h"
#include "Renderer_State.h"

namespace Renderer {

class LightingState : public State {
public:
    LightingState* Clone() const override { return ENGINE_NEW LightingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetLighting(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetLighting(*this); }
    // Assigning a fresh record restores every initializer below, so lighting is off again.
    void Reset() override { *this = LightingState(); }

    Math::Color globalAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    bool localViewer = true;
    bool enabled = false;
};

}  // namespace Renderer
