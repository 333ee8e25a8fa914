#pragma once
// Renderer::Effect: how something is drawn: techniques of passes of render
// states, the textures it uses, and whether it is transparent (the render
// queue draws transparent items in its blended list).
//
// Only technique 0 and its pass 0 are ever drawn with. Drawing: UpdateStates
// (for effects with parameters of their own), SaveStates of technique 0, Apply
// of its pass 0, the geometry, RestoreStates.

#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Renderer_ITexture.h"
#include "Renderer_Technique.h"

#include <array>
#include <vector>

namespace Renderer {

class Effect : public Core::Object {
public:
    static constexpr int kTextureSlotCount = 32;

    Effect() = default;
    // The same transparent flag, the same textures (shared) and a clone of
    // every technique.
    Effect(const Effect& other);
    Effect& operator=(const Effect&) = delete;

    Effect* Clone() const override { return ENGINE_NEW Effect(*this); }

    // Feeds the effect's own parameters into its states before a draw.
    // Nothing here.
    virtual void UpdateStates() {}

    // Appends the technique (none is ignored).
    void AddTechnique(const Core::SmartPointer<Technique>& technique);
    // None outside 0..GetTechniqueCount()-1.
    Core::SmartPointer<Technique> GetTechnique(int index) const;
    int GetTechniqueCount() const { return static_cast<int>(techniques_.size()); }

    // Slots 0..31; none empties the slot. A slot outside is ignored by
    // SetTexture and empty for GetTexture. The render queue binds slot 1 to
    // texture unit 0.
    void SetTexture(int slot, const Core::SmartPointer<ITexture>& texture);
    Core::SmartPointer<ITexture> GetTexture(int slot) const;

    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }

private:
    std::vector<Core::SmartPointer<Technique>, Core::PoolAllocator<Core::SmartPointer<Technique>>> techniques_;
    std::array<Core::SmartPointer<ITexture>, kTextureSlotCount> textures_;
    bool transparent_ = false;
};

}  // namespace Renderer
