#pragma once
// Renderer::Technique: the passes of one way of drawing, and the states it
// saves before a pass is applied and restores after the geometry is drawn, so
// that drawing never leaks its states into the next draw.
//
// Drawing: SaveStates, then Apply of pass 0, the geometry, RestoreStates.

#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Renderer_Pass.h"
#include "Renderer_State.h"

#include <vector>

namespace Renderer {

class Technique : public Core::Object {
public:
    Technique() = default;
    // A clone of every pass and every restore state, in order.
    Technique(const Technique& other);
    Technique& operator=(const Technique&) = delete;

    Technique* Clone() const override { return ENGINE_NEW Technique(*this); }

    // Appends the pass (none is ignored).
    void AddPass(const Core::SmartPointer<Pass>& pass);
    // None outside 0..GetPassCount()-1.
    Core::SmartPointer<Pass> GetPass(int index) const;
    int GetPassCount() const { return static_cast<int>(passes_.size()); }

    // Builds the restore list: one entry (a reset clone) for every state class
    // any pass holds. Call it once the passes are complete; a class added to
    // a pass later is applied but not restored. Calling it again adds only
    // the classes not yet listed.
    void CollectStates();
    // Every restore entry reads the renderer's current value of its class.
    void SaveStates();
    void SaveStates(IRenderer& renderer);
    // Every restore entry applies itself, giving back the saved values.
    void RestoreStates();
    void RestoreStates(IRenderer& renderer);

    int GetRestoreStateCount() const { return static_cast<int>(restoreStates_.size()); }
    // None outside 0..GetRestoreStateCount()-1.
    Core::SmartPointer<State> GetRestoreState(int index) const;

private:
    using StateList = std::vector<Core::SmartPointer<State>, Core::PoolAllocator<Core::SmartPointer<State>>>;
    std::vector<Core::SmartPointer<Pass>, Core::PoolAllocator<Core::SmartPointer<Pass>>> passes_;
    StateList restoreStates_;
};

}  // namespace Renderer
