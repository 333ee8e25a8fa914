#pragma once
// Renderer::NormalizeNormalsState: whether normals are rescaled to unit
// length after transformation.

#include "Renderer_State.h"

namespace Renderer {

class NormalizeNormalsState : public State {
public:
    NormalizeNormalsState* Clone() const override { return ENGINE_NEW NormalizeNormalsState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetNormalizeNormals(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetNormalizeNormals(*this); }
    void Reset() override { *this = NormalizeNormalsState(); }

    bool enabled = false;
};

}  // namespace Renderer
