/*
 * A render state that switches colour dithering; Apply sends it through the renderer, Retrieve
 * copies the renderer's current record, and Reset restores the default of dithering on.
 */
#pragma once
// Renderer::DitheringState: colour dithering.

#include "Renderer_State.h"

namespace Renderer {

class DitheringState : public State {
public:
    DitheringState* Clone() const override { return ENGINE_NEW DitheringState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetDithering(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetDithering(*this); }
    void Reset() override { *this = DitheringState(); }

    bool enabled = true;
};

}  // namespace Renderer
