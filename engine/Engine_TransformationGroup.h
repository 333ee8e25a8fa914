#pragma once
// Engine::TransformationGroup: a group with a local matrix, the only node that
// positions what lies below it: its world matrix is its parent's world matrix
// times the local matrix. Every game object hangs its leaf under one.
//
// Stream form: the group part (children included), then the local matrix and
// two further matrices that are kept for the stream only.

#include "Engine_Group.h"
#include "Renderer_Effect.h"

namespace Engine {

class TransformationGroup : public Group {
    CORE_DECLARE_CLASS(TransformationGroup)
public:
    // Makes the translucent effect its bounds are drawn with.
    TransformationGroup();
    // The group part and the local matrix; the two stream-only matrices start
    // as the identity. The debug effect is shared with the source.
    TransformationGroup(const TransformationGroup& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    int GetType() const override { return kTypeTransformationGroup; }
    // The parent's world matrix x the local matrix; the local matrix alone
    // without a parent.
    Math::Matrix4 GetWorldMatrix() const override;
    // Unlike a plain group, a transformation group does not pass a
    // notification on to its children.
    void Notify() override {}
    void Update(float dt) override;
    // With show-bounds set: refreshes the debug mesh and submits it as one
    // translucent box.
    void Draw() override;

    void SetLocalMatrix(const Math::Matrix4& matrix) { localMatrix_ = matrix; }
    const Math::Matrix4& GetLocalMatrix() const { return localMatrix_; }
    // Made on first use (bounds are rarely shown); copies share it once made.
    const Core::SmartPointer<Renderer::Effect>& GetDebugEffect() const;

private:
    Math::Matrix4 localMatrix_;
    Math::Matrix4 streamMatrixA_;
    Math::Matrix4 streamMatrixB_;
    mutable Core::SmartPointer<Renderer::Effect> debugEffect_;
};

}  // namespace Engine
