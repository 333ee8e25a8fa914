#pragma once
// Renderer::CullingState: face culling. Enabled by default, although the
// device itself starts without it.

#include "Renderer_State.h"

namespace Renderer {

class CullingState : public State {
public:
    CullingState* Clone() const override { return ENGINE_NEW CullingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetCulling(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetCulling(*this); }
    void Reset() override { *this = CullingState(); }

    std::int32_t face = kCullBack;  // 0 back, anything else front
    bool enabled = true;
};

}  // namespace Renderer
