/*
 * Turns a camera leaf's field of view and near and far planes into a perspective projection for a
 * given viewport. Between Begin and End it puts that projection, and the inverse of the world
 * matrix as the view, into the renderer. Update gives the camera its parent's world matrix, which
 * Begin, GetFrustum and the bounding volume then use. The frustum mesh and debug effect are built
 * on first use.
 */
#include "Engine_Camera.h"

#include "Engine_Group.h"
#include "Engine_TransformationGroup.h"
#include "Renderer_EffectFactory.h"

namespace Engine {

namespace {

// Twelve triangles over the eight corners of a box in the bounding-box
// corner order (top four, then bottom four).
const std::uint32_t kBoxIndices[36] = {
    0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
    5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1,
};

const Math::Color kFrustumColor(1.0f, 1.0f, 1.0f, 0.5f);

Math::BoundingBox UnitCube() {
    Math::BoundingBox box;
    const Math::Vector3D corners[8] = {
        {1.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, 1.0f},   {-1.0f, 1.0f, -1.0f},   {1.0f, 1.0f, -1.0f},
        {1.0f, -1.0f, 1.0f},  {-1.0f, -1.0f, 1.0f},  {-1.0f, -1.0f, -1.0f},  {1.0f, -1.0f, -1.0f},
    };
    for (int i = 0; i < 8; ++i) box.corners[i] = corners[i];
    return box;
}

}  // namespace

Camera::Camera(float fieldOfView, float nearPlane, float farPlane)
    : fieldOfView_(fieldOfView), near_(nearPlane), far_(farPlane) {
    // SetBox runs UpdateMesh before the scaling, so the debug corners are the unit cube's while
    // the world box becomes the cube scaled by 10, with corner (1, 1, 1) going to (10, 10, 10).
    // The first Update replaces that world box with the parent's transform of the unit cube.
    boundingVolume_.SetBox(UnitCube());
    boundingVolume_.Transform(Math::Matrix4::Scaling(10.0f, 10.0f, 10.0f));
}

const Core::SmartPointer<Mesh>& Camera::GetFrustumMesh() const {
    if (frustumMesh_) return frustumMesh_;
    frustumMesh_ = ENGINE_NEW Mesh();
    frustumMesh_->AddSubMesh({0, 35, true});
    for (int i = 0; i < 8; ++i) {
        frustumMesh_->AddVertex(frustum_.corners[i]);
        frustumMesh_->AddColor(kFrustumColor);
    }
    for (std::uint32_t index : kBoxIndices) frustumMesh_->AddIndex(index);
    return frustumMesh_;
}

const Core::SmartPointer<Renderer::Effect>& Camera::GetDebugEffect() const {
    if (!debugEffect_) debugEffect_ = Renderer::CreateTranslucentEffect();
    return debugEffect_;
}

Camera::Camera(const Camera& other)
    : Node(other),
      debugEffect_(other.debugEffect_),
      fieldOfView_(other.fieldOfView_),
      savedProjection_(other.savedProjection_),
      savedView_(other.savedView_),
      frustum_(other.frustum_),
      frustumMesh_(other.frustumMesh_ ? other.frustumMesh_->Clone() : nullptr),
      showFrustum_(other.showFrustum_),
      near_(other.near_),
      far_(other.far_) {}

void Camera::Update(float dt) {
    RunUpdateCallback(dt);
    UpdateControllers(dt);
    worldMatrix_ = ParentWorldMatrix();
    boundingVolume_.Transform(worldMatrix_);
    // The merge comes after the move, so the parent's box takes in this frame's box.
    MergeIntoParent();
}

void Camera::Draw() {
    if (showBounds_) SubmitDebugBox(boundingVolume_, GetDebugEffect());
    if (showFrustum_) {
        const Core::SmartPointer<Mesh>& mesh = GetFrustumMesh();
        for (int i = 0; i < 8; ++i) {
            // Vertices and colours are rewritten on every draw, so the mesh shows the frustum of
            // the latest Begin whenever it was built.
            mesh->SetVertex(static_cast<std::size_t>(i), frustum_.corners[i]);
            mesh->SetColor(static_cast<std::size_t>(i), kFrustumColor);
        }
        SubmitDebugMesh(mesh, GetDebugEffect());
    }
}

float Camera::AspectRatio(int width, int height) {
    // For example, 800 x 0 gives 800 / 1 = 800, and 1280 x 720 gives about 1.78.
    if (height <= 0) height = 1;
    return static_cast<float>(width) / static_cast<float>(height);
}

Math::Matrix4 Camera::Projection(int width, int height) const {
    return Math::Matrix4::Perspective(fieldOfView_, AspectRatio(width, height), near_, far_);
}

void Camera::GetFrustum(Math::Frustum& out, int width, int height) const {
    // These are the same steps Begin takes, but the result goes into `out` and the renderer is
    // left untouched.
    out.SetFromProjection(Projection(width, height));
    out.Transform(worldMatrix_);
}

Math::Vector3D Camera::GetPosition() const {
    const Math::Matrix4 parentWorld = parent_ ? static_cast<const Node*>(parent_)->GetWorldMatrix() : worldMatrix_;
    return parentWorld * Math::Vector3D(0.0f, 0.0f, 0.0f);
}

void Camera::Begin(Renderer::IRenderer& renderer, int width, int height) {
    const Math::Matrix4 projection = Projection(width, height);
    // The frustum comes from the projection before the renderer changes, and the renderer's
    // matrices are saved before they are set. A second Begin before End would overwrite the saved
    // pair with this camera's own matrices.
    frustum_.SetFromProjection(projection);
    frustum_.Transform(worldMatrix_);
    savedProjection_ = renderer.GetProjectionMatrix();
    savedView_ = renderer.GetViewMatrix();
    renderer.SetProjectionMatrix(projection);
    renderer.SetViewMatrix(Math::Inverse(worldMatrix_));
}

void Camera::End(Renderer::IRenderer& renderer) {
    renderer.SetProjectionMatrix(savedProjection_);
    renderer.SetViewMatrix(savedView_);
}

}  // namespace Engine
