#pragma once
// Renderer::ParticleEffect: an effect whose blend factors are parameters.
// UpdateStates writes them into the blending state of its pass (the state's
// enabled flag is left alone).

#include "Renderer_AlphaBlendingState.h"
#include "Renderer_Effect.h"

namespace Renderer {

class ParticleEffect : public Effect {
public:
    ParticleEffect() = default;
    // The effect part cloned, the same factors, and linked to the blending
    // state of the clone's own technique 0, pass 0 (if it has one), so that a
    // clone never writes into the source's pass.
    ParticleEffect(const ParticleEffect& other);

    ParticleEffect* Clone() const override { return ENGINE_NEW ParticleEffect(*this); }

    // Writes the factors into the linked blending state; nothing without one.
    void UpdateStates() override;

    // The blending state UpdateStates writes into (none: nothing is written).
    void SetBlendingState(const Core::SmartPointer<AlphaBlendingState>& state) { blendingState_ = state; }
    const Core::SmartPointer<AlphaBlendingState>& GetBlendingState() const { return blendingState_; }

    // Blend factor codes (Renderer_Enumerations.h).
    void SetSourceFactor(int factor) { sourceFactor_ = factor; }
    int GetSourceFactor() const { return sourceFactor_; }
    void SetDestinationFactor(int factor) { destinationFactor_ = factor; }
    int GetDestinationFactor() const { return destinationFactor_; }

private:
    Core::SmartPointer<AlphaBlendingState> blendingState_;
    std::int32_t sourceFactor_ = kBlendSourceAlpha;
    std::int32_t destinationFactor_ = kBlendOneMinusSourceAlpha;
};

}  // namespace Renderer
