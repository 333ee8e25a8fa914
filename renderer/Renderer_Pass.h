#pragma once
// Renderer::Pass: the render states set while one pass of geometry is drawn,
// at most one state of each class, applied in the order they were added.

#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Renderer_State.h"

#include <vector>

namespace Renderer {

class Pass : public Core::Object {
public:
    Pass() = default;
    // A clone of every state, in order.
    Pass(const Pass& other);
    Pass& operator=(const Pass&) = delete;

    Pass* Clone() const override { return ENGINE_NEW Pass(*this); }

    // Replaces the state of the same class in place (keeping its position in
    // the apply order) and returns its index, or appends and returns the new
    // index. None is ignored and gives -1.
    int AddState(const Core::SmartPointer<State>& state);
    // None outside 0..GetStateCount()-1.
    Core::SmartPointer<State> GetState(int index) const;
    int GetStateCount() const { return static_cast<int>(states_.size()); }

    // Applies every state, in order, to the single renderer (nothing without
    // one), or to the given renderer.
    void Apply() const;
    void Apply(IRenderer& renderer) const;

private:
    std::vector<Core::SmartPointer<State>, Core::PoolAllocator<Core::SmartPointer<State>>> states_;
};

}  // namespace Renderer
