/*
 * Streams, positions and updates a transformation group: its local matrix multiplies onto the
 * parent's world matrix both in GetWorldMatrix and in the world handed down during Update.
 */
#include "Engine_TransformationGroup.h"

#include "Core_File.h"
#include "Renderer_EffectFactory.h"

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::TransformationGroup, "Engine::TransformationGroup")

TransformationGroup::TransformationGroup() = default;

TransformationGroup::TransformationGroup(const TransformationGroup& other)
    : Group(other), localMatrix_(other.localMatrix_), debugEffect_(other.debugEffect_) {}

void TransformationGroup::Save(Core::File& file) {
    Group::Save(file);
    file << localMatrix_ << streamMatrixA_ << streamMatrixB_;
}

void TransformationGroup::Load(Core::File& file) {
    Group::Load(file);
    // Reads in Save's order: the group part, the local matrix, then the two stream-only matrices.
    file >> localMatrix_ >> streamMatrixA_ >> streamMatrixB_;
}

Math::Matrix4 TransformationGroup::GetWorldMatrix() const {
    if (!parent_) return localMatrix_;
    return static_cast<const Node*>(parent_)->GetWorldMatrix() * localMatrix_;
}

void TransformationGroup::Update(float dt) {
    RunUpdateCallback(dt);
    UpdateControllers(dt);
    // The callback and the controllers run first, so any change they make to the local matrix
    // takes effect in this same update.
    UpdateWithWorld(ParentWorldMatrix() * localMatrix_, dt, true);
}

void TransformationGroup::Draw() {
    if (showBounds_) SubmitDebugBox(boundingVolume_, GetDebugEffect());
}

const Core::SmartPointer<Renderer::Effect>& TransformationGroup::GetDebugEffect() const {
    if (!debugEffect_) debugEffect_ = Renderer::CreateTranslucentEffect();
    return debugEffect_;
}

}  // namespace Engine
