/*
 * Holds polygon depth-offset settings as a renderer state: Apply and Retrieve hand the object to
 * the renderer's triangle-offset setter and getter; Reset restores zero offsets, disabled.
 */
#pragma once
// Renderer::TriangleOffsetState: depth offset of filled polygons.

#include "Renderer_State.h"

namespace Renderer {

class TriangleOffsetState : public State {
public:
    TriangleOffsetState* Clone() const override { return ENGINE_NEW TriangleOffsetState(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetTriangleOffset(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetTriangleOffset(*this); }
    void Reset() override { *this = TriangleOffsetState(); }

    float factor = 0.0f;
    float units = 0.0f;
    bool enabled = false;
};

}  // namespace Renderer
