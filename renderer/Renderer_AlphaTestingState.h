/*
 * A render state for the alpha test, set on and read back from the renderer; by default it is off,
 * with compare function always and reference 0.
 */
#pragma once
// Renderer::AlphaTestingState: the alpha test.

#include "Renderer_State.h"

namespace Renderer {

class AlphaTestingState : public State {
public:
    AlphaTestingState* Clone() const override { return ENGINE_NEW AlphaTestingState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetAlphaTesting(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetAlphaTesting(*this); }
    void Reset() override { *this = AlphaTestingState(); }

    std::int32_t compareFunction = kCompareAlways;
    float reference = 0.0f;
    bool enabled = false;
};

}  // namespace Renderer
