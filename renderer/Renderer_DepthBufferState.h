/*
 * A depth test and depth write render state; Apply sends it through the renderer, Retrieve copies
 * the renderer's current record into it, and Reset restores these defaults.
 */
#pragma once
// Renderer::DepthBufferState: the depth test and depth writes.

#include "Renderer_State.h"

namespace Renderer {

class DepthBufferState : public State {
public:
    DepthBufferState* Clone() const override { return ENGINE_NEW DepthBufferState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetDepthBuffer(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetDepthBuffer(*this); }
    void Reset() override { *this = DepthBufferState(); }

    std::int32_t compareFunction = kCompareLess;
    bool testEnabled = true;
    bool writeEnabled = true;
};

}  // namespace Renderer
