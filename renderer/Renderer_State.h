#pragma once
// Renderer::State: a small counted object carrying one group of fixed-function
// settings (depth test, blending, one texture unit, fog, ...). Passes hold
// states and apply them; the renderer keeps one current record per state
// class, so any state can be read back before it is changed and restored
// afterwards.
//
// Every state class:
//   Clone     a new object of the same class with the same fields (count 0);
//   Apply     sends itself through the renderer's Set operation of its class;
//   Retrieve  fills itself from the renderer's Get operation of its class;
//   Reset     puts its fields to the class's reset values.
// A new state has the values the renderer's own records start with.
// States are not created by name, and save and load nothing.

#include "Core_Object.h"
#include "Renderer_Enumerations.h"
#include "Renderer_IRenderer.h"

#include <cstdint>

namespace Renderer {

class State : public Core::Object {
public:
    State* Clone() const override { return ENGINE_NEW State(*this); }

    virtual void Apply(IRenderer&) const {}
    virtual void Retrieve(IRenderer&) {}
    virtual void Reset() { tag = 0; }

    // Carried along by Clone; nothing in the renderer interprets it.
    std::int32_t tag = 0;
};

}  // namespace Renderer
