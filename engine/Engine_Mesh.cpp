/*
 * Holds parallel vertex-attribute arrays, indices, sub-meshes and effects, and optionally buffer
 * objects that copy those arrays. Every array edit goes through Edited, which drops buffers the
 * mesh made itself, and PrepareBuffers packs the arrays into one vertex buffer plus an index
 * buffer when the mesh is static and suited to it. Drawing uses one of two sequences: Bind,
 * DrawSubMesh and Unbind for client arrays, or BindBuffers, DrawSubMeshIndexed and UnbindBuffers
 * for buffers. The static_asserts let Floats view each array as packed floats.
 */
#include "Engine_Mesh.h"

#include <type_traits>

namespace Engine {

namespace {

// The renderer takes the arrays as tightly packed floats.
static_assert(sizeof(Math::Vector3D) == 3 * sizeof(float) && std::is_standard_layout_v<Math::Vector3D>);
static_assert(sizeof(Math::Color) == 4 * sizeof(float) && std::is_standard_layout_v<Math::Color>);
static_assert(sizeof(Math::Point2D) == 2 * sizeof(float) && std::is_standard_layout_v<Math::Point2D>);

template <typename T>
const float* Floats(const std::vector<T>& list) {
    // An empty array gives no pointer, so Bind clears that attribute instead of pointing at no
    // data.
    return list.empty() ? nullptr : reinterpret_cast<const float*>(list.data());
}

}  // namespace

Mesh::Mesh(const Mesh& other)
    : Core::Object(other),
      subMeshes_(other.subMeshes_),
      vertices_(other.vertices_),
      normals_(other.normals_),
      colors_(other.colors_),
      secondaryColors_(other.secondaryColors_),
      texCoords_(other.texCoords_),
      indices_(other.indices_),
      // Buffers made from the other mesh's arrays stay its own: the copy
      // makes its own when drawn, so that editing one never changes the other.
      vertexBuffer_(other.ownsBuffers_ ? nullptr : other.vertexBuffer_),
      indexBuffer_(other.ownsBuffers_ ? nullptr : other.indexBuffer_),
      primitiveType_(other.primitiveType_),
      static_(other.static_) {
    // Effects are cloned so the copy never shares effect state. A null effect stays null.
    effects_.reserve(other.effects_.size());
    for (const auto& effect : other.effects_) {
        effects_.emplace_back(effect ? effect->Clone() : nullptr);
    }
}

void Mesh::SetVertex(std::size_t i, const Math::Vector3D& vertex) {
    // An index out of range returns before Edited, so an ignored set keeps the buffers.
    if (i >= vertices_.size()) return;
    Edited();
    vertices_[i] = vertex;
}

void Mesh::SetColor(std::size_t i, const Math::Color& color) {
    if (i >= colors_.size()) return;
    Edited();
    colors_[i] = color;
}

void Mesh::SetTexCoord(std::size_t i, const Math::Point2D& uv) {
    if (i >= texCoords_.size()) return;
    Edited();
    texCoords_[i] = uv;
}

void Mesh::SetSubMesh(int i, const SubMesh& subMesh) {
    if (i < 0 || i >= GetSubMeshCount()) return;
    subMeshes_[static_cast<std::size_t>(i)] = subMesh;
}

void Mesh::SetStatic(bool isStatic) {
    static_ = isStatic;
    // Turning static on makes nothing yet; PrepareBuffers does that on the next draw. Buffers
    // attached by hand survive turning it off.
    if (!isStatic && ownsBuffers_) DropOwnBuffers();
}

void Mesh::DropOwnBuffers() {
    vertexBuffer_ = nullptr;
    indexBuffer_ = nullptr;
    ownsBuffers_ = false;
}

// The buffer path draws indexed triangles with every attribute array the
// client path would bind.
bool Mesh::SuitsBuffers() const {
    const std::size_t n = vertices_.size();
    // An empty attribute array is skipped, but a filled one must cover every vertex because append
    // copies n elements. For example, 4 vertices with 2 normals fails.
    auto covers = [n](std::size_t size) { return size == 0 || size >= n; };
    return primitiveType_ == Renderer::kPrimitiveTriangles && n > 0 && !indices_.empty() && covers(normals_.size()) &&
           covers(colors_.size()) && covers(secondaryColors_.size()) && covers(texCoords_.size());
}

bool Mesh::PrepareBuffers(Renderer::IRenderer& renderer) {
    // Own buffers that are no longer usable are dropped here so they can be made again below.
    if (ownsBuffers_ && !(vertexBuffer_->IsUsable() && indexBuffer_->IsUsable())) DropOwnBuffers();
    // Any vertex buffer counts, including one attached by hand.
    if (vertexBuffer_) return true;
    // An index buffer attached without a vertex buffer blocks making new ones.
    if (!static_ || indexBuffer_ || !SuitsBuffers()) return false;

    // The arrays one after another, each as the client path binds it.
    const std::size_t n = vertices_.size();
    Renderer::VertexLayout layout;
    std::vector<std::uint8_t> data;
    // Records each array's byte offset in the packed block. For example, 4 vertices and 4 colours
    // put the positions at 0 and the colours at 48, for 112 bytes in all.
    auto append = [&data, n](const auto& list, std::ptrdiff_t& offset) {
        if (list.empty()) return;
        offset = static_cast<std::ptrdiff_t>(data.size());
        const std::size_t bytes = n * sizeof(list[0]);
        const auto* first = reinterpret_cast<const std::uint8_t*>(list.data());
        data.insert(data.end(), first, first + bytes);
    };
    append(vertices_, layout.position);
    append(normals_, layout.normal);
    append(colors_, layout.color);
    append(secondaryColors_, layout.secondaryColor);
    append(texCoords_, layout.texCoord);

    Core::SmartPointer<Renderer::IBufferObject> vertices = renderer.CreateBufferObject(data.data(), data.size(), &layout);
    // Nothing is stored until both buffers exist. If the index buffer fails, the new vertex buffer
    // is released with its local pointer.
    if (!vertices) return false;
    Core::SmartPointer<Renderer::IBufferObject> indices =
        renderer.CreateBufferObject(indices_.data(), indices_.size() * sizeof(std::uint32_t), nullptr);
    if (!indices) return false;
    vertexBuffer_ = vertices;
    indexBuffer_ = indices;
    ownsBuffers_ = true;
    return true;
}

void Mesh::Clear() {
    // Runs Edited so own buffers go too, even though Clear leaves attached ones in place.
    Edited();
    subMeshes_.clear();
    vertices_.clear();
    normals_.clear();
    colors_.clear();
    secondaryColors_.clear();
    texCoords_.clear();
    indices_.clear();
    effects_.clear();
}

SubMesh Mesh::GetSubMesh(int i) const {
    if (i < 0 || i >= GetSubMeshCount()) return SubMesh{};
    return subMeshes_[static_cast<std::size_t>(i)];
}

Core::SmartPointer<Renderer::Effect> Mesh::GetEffect(int i) const {
    if (i < 0 || i >= GetEffectCount()) return nullptr;
    return effects_[static_cast<std::size_t>(i)];
}

void Mesh::Bind(Renderer::IRenderer& renderer) const {
    if (!vertices_.empty()) renderer.SetVertexPointer(Floats(vertices_));
    if (!indices_.empty()) renderer.SetIndexPointer32(indices_.data());
    renderer.SetNormalPointer(Floats(normals_));
    renderer.SetColorPointer(Floats(colors_));
    renderer.SetSecondaryColorPointer(Floats(secondaryColors_));
    renderer.SetTexCoordPointer(0, Floats(texCoords_));
    renderer.SetPrimitiveType(primitiveType_);
}

void Mesh::Unbind(Renderer::IRenderer& renderer) const {
    renderer.SetVertexPointer(nullptr);
    renderer.SetIndexPointer32(nullptr);
    renderer.SetNormalPointer(nullptr);
    renderer.SetColorPointer(nullptr);
    renderer.SetSecondaryColorPointer(nullptr);
    renderer.SetTexCoordPointer(0, nullptr);
}

void Mesh::DrawSubMesh(Renderer::IRenderer& renderer, int i) const {
    if (i < 0 || i >= GetSubMeshCount()) return;
    const SubMesh& subMesh = subMeshes_[static_cast<std::size_t>(i)];
    renderer.DrawRange(subMesh.first, subMesh.last);
}

void Mesh::BindBuffers(Renderer::IRenderer& renderer) const {
    renderer.SetVertexBuffer(0, vertexBuffer_);
    renderer.SetIndexBuffer(indexBuffer_);
}

void Mesh::DrawSubMeshIndexed(Renderer::IRenderer& renderer, int i) const {
    if (i < 0 || i >= GetSubMeshCount()) return;
    const SubMesh& subMesh = subMeshes_[static_cast<std::size_t>(i)];
    // The renderer takes a primitive count: the sub-mesh's indices make
    // (last - first + 1) / 3 triangles.
    long long indices = static_cast<long long>(subMesh.last) - subMesh.first + 1;
    if (indices < 3) return;
    renderer.DrawIndexBuffer(Renderer::kPrimitiveTriangles, subMesh.first, static_cast<int>(indices / 3));
}

void Mesh::UnbindBuffers(Renderer::IRenderer& renderer) const {
    renderer.SetVertexBuffer(0, nullptr);
    renderer.SetIndexBuffer(nullptr);
}

}  // namespace Engine
