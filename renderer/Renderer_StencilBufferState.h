/*
 * Holds the stencil test settings as a State that the renderer applies or fills in through its
 * stencil-buffer operations.
 */
#pragma once
// Renderer::StencilBufferState: the stencil test and what it writes.

#include "Renderer_State.h"

namespace Renderer {

class StencilBufferState : public State {
public:
    StencilBufferState* Clone() const override { return ENGINE_NEW StencilBufferState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetStencilBuffer(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetStencilBuffer(*this); }
    void Reset() override { *this = StencilBufferState(); }

    // These defaults are also what Reset restores: the test always passes, every operation keeps
    // the stored value, and both masks have all 32 bits set.
    std::int32_t compareFunction = kCompareAlways;
    std::int32_t failOperation = kStencilKeep;  // the three operations: StencilOperation
    std::int32_t depthFailOperation = kStencilKeep;
    std::int32_t passOperation = kStencilKeep;
    std::int32_t reference = 0;
    std::uint32_t valueMask = 0xFFFFFFFFu;
    std::uint32_t writeMask = 0xFFFFFFFFu;
    bool enabled = false;
};

}  // namespace Renderer
