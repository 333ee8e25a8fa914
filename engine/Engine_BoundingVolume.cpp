/*
 * Keeps a node's local and world boxes and builds the box-shaped debug mesh only when GetMesh is
 * first called. Until then, meshCorners_ and color_ hold what the mesh will be made from.
 * Transform, Merge and SetBox change the boxes, and the mesh follows the world box only through
 * UpdateMesh.
 */
#include "Engine_BoundingVolume.h"

#include "Math_Random.h"

namespace Engine {

namespace {

const Math::Vector3D kDefaultCorners[8] = {
    {5.0f, 5.0f, 5.0f},   {-5.0f, 5.0f, 5.0f},   {-5.0f, 5.0f, -5.0f},   {5.0f, 5.0f, -5.0f},
    {5.0f, -5.0f, 5.0f},  {-5.0f, -5.0f, 5.0f},  {-5.0f, -5.0f, -5.0f},  {5.0f, -5.0f, -5.0f},
};

// Twelve triangles over the corners above.
const std::uint32_t kBoxIndices[36] = {
    0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
    5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1,
};

}  // namespace

BoundingVolume::BoundingVolume() {
    // Three draws in this order from the program's one random source, which
    // particles and jukeboxes share: the sequence they see depends on it.
    float red = Math::RandomUnit();
    float green = Math::RandomUnit();
    float blue = Math::RandomUnit();
    // The draws are separate statements because C++ leaves the evaluation order of one call's
    // arguments unspecified, which would lose the fixed red, green, blue order.
    color_ = Math::Color(red, green, blue, 0.5f);
    for (int i = 0; i < 8; ++i) localBox_.corners[i] = kDefaultCorners[i];
    worldBox_ = localBox_;
}

// Each copy gets its own Clone of the mesh, so UpdateMesh on one volume never moves the other's
// vertices.
BoundingVolume::BoundingVolume(const BoundingVolume& other)
    : worldBox_(other.worldBox_),
      localBox_(other.localBox_),
      mesh_(other.mesh_ ? other.mesh_->Clone() : nullptr),
      color_(other.color_) {
    for (int i = 0; i < 8; ++i) meshCorners_[i] = other.meshCorners_[i];
}

BoundingVolume& BoundingVolume::operator=(const BoundingVolume& other) {
    if (this != &other) {
        worldBox_ = other.worldBox_;
        localBox_ = other.localBox_;
        mesh_ = other.mesh_ ? other.mesh_->Clone() : nullptr;
        color_ = other.color_;
        for (int i = 0; i < 8; ++i) meshCorners_[i] = other.meshCorners_[i];
    }
    return *this;
}

const Core::SmartPointer<Mesh>& BoundingVolume::GetMesh() const {
    if (mesh_) return mesh_;
    Core::SmartPointer<Mesh> mesh(ENGINE_NEW Mesh());
    mesh->AddSubMesh({0, 35, true});
    mesh->ReserveVertices(8);
    mesh->ReserveColors(8);
    for (int i = 0; i < 8; ++i) {
        mesh->AddVertex(meshCorners_[i]);
        mesh->AddColor(color_);
    }
    for (std::uint32_t index : kBoxIndices) mesh->AddIndex(index);
    // The mesh is stored in the mutable member, so later calls return the same mesh and the
    // returned reference stays valid for as long as the volume lives.
    mesh_ = mesh;
    return mesh_;
}

void BoundingVolume::Transform(const Math::Matrix4& matrix) {
    for (int i = 0; i < 8; ++i) worldBox_.corners[i] = matrix * localBox_.corners[i];
}

void BoundingVolume::Merge(const BoundingVolume& other) {
    worldBox_ = Math::MergeBoundingBoxes(worldBox_, other.worldBox_, 0.0f);
}

void BoundingVolume::SetBox(const Math::BoundingBox& box) {
    localBox_ = box;
    worldBox_ = box;
    UpdateMesh();
}

// The corners are recorded even without a mesh, so that a later GetMesh builds the mesh at the
// current world box.
void BoundingVolume::UpdateMesh() {
    for (int i = 0; i < 8; ++i) meshCorners_[i] = worldBox_.corners[i];
    if (!mesh_) return;
    for (int i = 0; i < 8; ++i) mesh_->SetVertex(static_cast<std::size_t>(i), worldBox_.corners[i]);
}

void BoundingVolume::BuildMesh(const Math::Color& color) {
    color_ = color;
    for (int i = 0; i < 8; ++i) meshCorners_[i] = Math::Vector3D(0.0f, 0.0f, 0.0f);
    // Dropping the mesh and zeroing the corners first makes GetMesh build a fresh mesh in the new
    // colour at the origin. The boxes are reset only afterwards, so the vertices stay at the
    // origin rather than at the default cube.
    mesh_ = nullptr;
    GetMesh();
    for (int i = 0; i < 8; ++i) localBox_.corners[i] = kDefaultCorners[i];
    worldBox_ = localBox_;
}

}  // namespace Engine
