/*
 * Deep-copies techniques, collects one restore entry per state class used by its passes, and reads
 * back or reapplies those entries around drawing. CollectStates has to run after the passes are
 * added. SaveStates has to precede RestoreStates, or the entries still hold reset values instead
 * of the renderer's.
 */
#include "Renderer_Technique.h"

#include <typeinfo>

namespace Renderer {

Technique::Technique(const Technique& other) : Core::Object(other) {
    passes_.reserve(other.passes_.size());
    // Passes and restore states are cloned, not shared, so changing the copy leaves the source
    // alone.
    for (const auto& pass : other.passes_) passes_.emplace_back(pass->Clone());
    restoreStates_.reserve(other.restoreStates_.size());
    for (const auto& state : other.restoreStates_) restoreStates_.emplace_back(state->Clone());
}

void Technique::AddPass(const Core::SmartPointer<Pass>& pass) {
    if (pass) passes_.push_back(pass);
}

Core::SmartPointer<Pass> Technique::GetPass(int index) const {
    if (index < 0 || index >= GetPassCount()) return nullptr;
    return passes_[static_cast<std::size_t>(index)];
}

Core::SmartPointer<State> Technique::GetRestoreState(int index) const {
    if (index < 0 || index >= GetRestoreStateCount()) return nullptr;
    return restoreStates_[static_cast<std::size_t>(index)];
}

void Technique::CollectStates() {
    // One entry per class, in the order the classes are first met. The values
    // of the entries do not matter: SaveStates overwrites every one of them
    // before RestoreStates applies it.
    for (const auto& pass : passes_) {
        for (int i = 0; i < pass->GetStateCount(); ++i) {
            Core::SmartPointer<State> state = pass->GetState(i);
            bool listed = false;
            for (const auto& entry : restoreStates_) {
                const State& restored = *entry;
                const State& used = *state;
                // typeid on the dereferenced objects compares their dynamic classes: two
                // ScissorState objects from different passes count as one entry.
                if (typeid(restored) == typeid(used)) {
                    listed = true;
                    break;
                }
            }
            if (listed) continue;
            Core::SmartPointer<State> entry(state->Clone());
            // Reset drops the cloned pass values, so a RestoreStates without an earlier SaveStates
            // applies the class defaults.
            entry->Reset();
            restoreStates_.push_back(entry);
        }
    }
}

void Technique::SaveStates() {
    // When GetRenderer yields no renderer, the call does nothing.
    Core::SmartPointer<IRenderer> renderer = GetRenderer();
    if (renderer) SaveStates(*renderer);
}

void Technique::SaveStates(IRenderer& renderer) {
    for (const auto& state : restoreStates_) state->Retrieve(renderer);
}

void Technique::RestoreStates() {
    Core::SmartPointer<IRenderer> renderer = GetRenderer();
    if (renderer) RestoreStates(*renderer);
}

void Technique::RestoreStates(IRenderer& renderer) {
    for (const auto& state : restoreStates_) state->Apply(renderer);
}

}  // namespace Renderer
