/*
 * A render state for blending drawn fragments with the frame: Apply sets it on the renderer,
 * Retrieve reads it back, and Reset restores the defaults, which are off, with source alpha
 * against one minus source alpha.
 */
#pragma once
// Renderer::AlphaBlendingState: blending of drawn fragments with the frame.

#include "Renderer_State.h"

namespace Renderer {

class AlphaBlendingState : public State {
public:
    AlphaBlendingState* Clone() const override { return ENGINE_NEW AlphaBlendingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetAlphaBlending(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetAlphaBlending(*this); }
    void Reset() override { *this = AlphaBlendingState(); }

    std::int32_t sourceFactor = kBlendSourceAlpha;
    std::int32_t destinationFactor = kBlendOneMinusSourceAlpha;
    bool enabled = false;
};

}  // namespace Renderer
