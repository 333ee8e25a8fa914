#include "Renderer_ParticleEffect.h"

namespace Renderer {

ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Effect(other), sourceFactor_(other.sourceFactor_), destinationFactor_(other.destinationFactor_) {
    // Meshes clone their effects, so a clone may be drawn as a particle
    // effect: it needs a blending state of its own to write into.
    Core::SmartPointer<Technique> technique = GetTechnique(0);
    Core::SmartPointer<Pass> pass = technique ? technique->GetPass(0) : nullptr;
    if (!pass) return;
    for (int i = 0; i < pass->GetStateCount(); ++i) {
        Core::SmartPointer<AlphaBlendingState> blending =
            Core::DynamicPointerCast<AlphaBlendingState>(pass->GetState(i));
        if (blending) {
            blendingState_ = blending;
            return;
        }
    }
}

void ParticleEffect::UpdateStates() {
    if (!blendingState_) return;
    blendingState_->sourceFactor = sourceFactor_;
    blendingState_->destinationFactor = destinationFactor_;
}

}  // namespace Renderer
