#pragma once
// Renderer::CurrentColorState: the colour of vertices drawn without a colour
// array, as a state a pass can set. The renderer keeps this colour itself
// (SetCurrentColor), starting black; the state starts white.

#include "Math_Color.h"
#include "Renderer_State.h"

namespace Renderer {

class CurrentColorState : public State {
public:
    CurrentColorState* Clone() const override { return ENGINE_NEW CurrentColorState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetCurrentColor(color); }
    void Retrieve(IRenderer& renderer) override { color = renderer.GetCurrentColor(); }
    void Reset() override { *this = CurrentColorState(); }

    Math::Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace Renderer
