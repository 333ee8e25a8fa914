/*
 * Holds one pass's render states in a vector, at most one per dynamic class, and applies them in
 * vector order. AddState matches an existing state by the typeid of the pointed-to objects, so a
 * replacement keeps its slot.
 */
#include "Renderer_Pass.h"

#include <typeinfo>

namespace Renderer {

Pass::Pass(const Pass& other) : Core::Object(other) {
    states_.reserve(other.states_.size());
    // Each state is cloned, so a ParticleEffect clone writes blend factors into its own pass and
    // never into the source's.
    for (const auto& state : other.states_) states_.emplace_back(state->Clone());
}

int Pass::AddState(const Core::SmartPointer<State>& state) {
    if (!state) return -1;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        const State& listed = *states_[i];
        const State& added = *state;
        if (typeid(listed) == typeid(added)) {
            states_[i] = state;
            return static_cast<int>(i);
        }
    }
    states_.push_back(state);
    return static_cast<int>(states_.size() - 1);
}

Core::SmartPointer<State> Pass::GetState(int index) const {
    if (index < 0 || index >= GetStateCount()) return nullptr;
    return states_[static_cast<std::size_t>(index)];
}

void Pass::Apply() const {
    Core::SmartPointer<IRenderer> renderer = GetRenderer();
    if (renderer) Apply(*renderer);
}

void Pass::Apply(IRenderer& renderer) const {
    for (const auto& state : states_) state->Apply(renderer);
}

}  // namespace Renderer
