/*
 * Line-width state record: Apply sends it to the renderer's SetLine, Retrieve reads it back
 * through GetLine.
 */
#pragma once
// Renderer::LineState: rasterised line width.

#include "Renderer_State.h"

namespace Renderer {

class LineState : public State {
public:
    LineState* Clone() const override { return ENGINE_NEW LineState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetLine(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetLine(*this); }
    // Back to the one-pixel default width.
    void Reset() override { *this = LineState(); }

    float width = 1.0f;  // pixels
};

}  // namespace Renderer
