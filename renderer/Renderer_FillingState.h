#pragma once
// Renderer::FillingState: how polygons are rasterised.

#include "Renderer_State.h"

namespace Renderer {

class FillingState : public State {
public:
    FillingState* Clone() const override { return ENGINE_NEW FillingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetFilling(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetFilling(*this); }
    void Reset() override { *this = FillingState(); }

    std::int32_t mode = kFillSolid;  // 0 points, 1 lines, anything else filled
};

}  // namespace Renderer
