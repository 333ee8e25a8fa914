/*
 * Implements the effect's copy and its bounds-checked access to techniques and texture slots.
 */
#include "Renderer_Effect.h"

namespace Renderer {

// Texture pointers are copied as they are, so both effects share the textures, but each technique
// is cloned so the two effects hold separate technique objects.
Effect::Effect(const Effect& other)
    : Core::Object(other), textures_(other.textures_), transparent_(other.transparent_) {
    techniques_.reserve(other.techniques_.size());
    for (const auto& technique : other.techniques_) techniques_.emplace_back(technique->Clone());
}

void Effect::AddTechnique(const Core::SmartPointer<Technique>& technique) {
    if (technique) techniques_.push_back(technique);
}

Core::SmartPointer<Technique> Effect::GetTechnique(int index) const {
    // An index out of range gives none instead of reading past the vector.
    if (index < 0 || index >= GetTechniqueCount()) return nullptr;
    return techniques_[static_cast<std::size_t>(index)];
}

void Effect::SetTexture(int slot, const Core::SmartPointer<ITexture>& texture) {
    if (slot < 0 || slot >= kTextureSlotCount) return;
    textures_[static_cast<std::size_t>(slot)] = texture;
}

Core::SmartPointer<ITexture> Effect::GetTexture(int slot) const {
    if (slot < 0 || slot >= kTextureSlotCount) return nullptr;
    return textures_[static_cast<std::size_t>(slot)];
}

}  // namespace Renderer
