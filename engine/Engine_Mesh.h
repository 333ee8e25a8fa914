#pragma once
// Engine::Mesh: the engine's geometry container: parallel vertex-attribute
// arrays, a 32-bit index array and sub-meshes, each a contiguous range of
// indices (or of vertices, for a mesh without indices) drawn in one call.
// Meshes are built by code; there is no mesh file. The render queue binds a
// mesh's arrays to the renderer as client-side arrays and draws it one
// sub-mesh at a time.
//
// A mesh marked static (SetStatic) whose geometry suits the buffer path
// (triangles, with vertices and indices) is copied into buffer objects the
// first time it is drawn, where the renderer offers them, and drawn from
// there. Any edit of its arrays drops that copy; the next draw makes a new
// one. Without buffer objects it stays on client arrays.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Math_Vector3D.h"
#include "Renderer_Effect.h"
#include "Renderer_Enumerations.h"
#include "Renderer_IBufferObject.h"
#include "Renderer_IRenderer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

struct SubMesh {
    std::int32_t first = 0;
    std::int32_t last = -1;     // inclusive: the range covers last - first + 1 elements
    bool translucent = false;   // the render queue sends translucent sub-meshes to its blended list
};

class Mesh : public Core::Object {
public:
    Mesh() = default;
    // Copies every list, clones every effect, shares the two buffers.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    Mesh* Clone() const override { return ENGINE_NEW Mesh(*this); }

    // Building. Set with an index at or past the count is ignored.
    void AddVertex(const Math::Vector3D& vertex) {
        Edited();
        vertices_.push_back(vertex);
    }
    void AddNormal(const Math::Vector3D& normal) {
        Edited();
        normals_.push_back(normal);
    }
    void AddColor(const Math::Color& color) {
        Edited();
        colors_.push_back(color);
    }
    void AddSecondaryColor(const Math::Color& color) {
        Edited();
        secondaryColors_.push_back(color);
    }
    void AddTexCoord(const Math::Point2D& uv) {
        Edited();
        texCoords_.push_back(uv);
    }
    void AddIndex(std::uint32_t index) {
        Edited();
        indices_.push_back(index);
    }
    void AddSubMesh(const SubMesh& subMesh) { subMeshes_.push_back(subMesh); }
    void AddEffect(const Core::SmartPointer<Renderer::Effect>& effect) { effects_.push_back(effect); }
    void SetVertex(std::size_t i, const Math::Vector3D& vertex);
    void SetColor(std::size_t i, const Math::Color& color);
    void SetTexCoord(std::size_t i, const Math::Point2D& uv);
    // Ignored outside the list.
    void SetSubMesh(int i, const SubMesh& subMesh);
    void ReserveVertices(std::size_t n) { vertices_.reserve(n); }
    void ReserveColors(std::size_t n) { colors_.reserve(n); }
    void ReserveTexCoords(std::size_t n) { texCoords_.reserve(n); }
    // Empties every list (sub-meshes, attributes, indices, effects); the
    // primitive type and the buffers stay.
    void Clear();

    const std::vector<Math::Vector3D>& GetVertices() const { return vertices_; }
    const std::vector<Math::Vector3D>& GetNormals() const { return normals_; }
    const std::vector<Math::Color>& GetColors() const { return colors_; }
    const std::vector<Math::Color>& GetSecondaryColors() const { return secondaryColors_; }
    const std::vector<Math::Point2D>& GetTexCoords() const { return texCoords_; }
    const std::vector<std::uint32_t>& GetIndices() const { return indices_; }

    int GetSubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Outside the list: an empty range {0, -1}.
    SubMesh GetSubMesh(int i) const;
    int GetEffectCount() const { return static_cast<int>(effects_.size()); }
    // None outside the list.
    Core::SmartPointer<Renderer::Effect> GetEffect(int i) const;

    // Engine primitive code; triangles unless set.
    int GetPrimitiveType() const { return primitiveType_; }
    void SetPrimitiveType(int type) { primitiveType_ = type; }

    // Buffers attached to the mesh (none unless attached, or made for a
    // static mesh). Buffers attached by hand stay until replaced; they are
    // never made over.
    const Core::SmartPointer<Renderer::IBufferObject>& GetVertexBuffer() const { return vertexBuffer_; }
    const Core::SmartPointer<Renderer::IBufferObject>& GetIndexBuffer() const { return indexBuffer_; }
    void SetVertexBuffer(const Core::SmartPointer<Renderer::IBufferObject>& buffer) {
        ownsBuffers_ = false;
        vertexBuffer_ = buffer;
    }
    void SetIndexBuffer(const Core::SmartPointer<Renderer::IBufferObject>& buffer) {
        ownsBuffers_ = false;
        indexBuffer_ = buffer;
    }

    // Static geometry (see above). Off by default; switching it off drops
    // the buffers the mesh made.
    void SetStatic(bool isStatic);
    bool IsStatic() const { return static_; }
    // Makes the buffers of a static mesh that has none (or whose buffers
    // belong to a renderer that is gone) through the renderer; true when the
    // mesh then has a vertex buffer to draw from.
    bool PrepareBuffers(Renderer::IRenderer& renderer);
    // Whether the buffers are the mesh's own copy of its arrays.
    bool HasOwnBuffers() const { return ownsBuffers_; }

    // Drawing through client-side arrays. Bind sets the vertex and index
    // pointers only when the mesh has vertices and indices (otherwise the
    // previous ones stay), the normal, colour, secondary-colour and unit-0
    // texture-coordinate pointers to the mesh's arrays or none, then the
    // primitive type. The arrays must not change between Bind and Unbind.
    void Bind(Renderer::IRenderer& renderer) const;
    // Every pointer Bind may set back to none; the primitive type stays.
    void Unbind(Renderer::IRenderer& renderer) const;
    // DrawRange over sub-mesh i; nothing for an index outside the list.
    void DrawSubMesh(Renderer::IRenderer& renderer, int i) const;

    // Drawing through the attached buffers, instead of the three above.
    void BindBuffers(Renderer::IRenderer& renderer) const;
    // The indices of sub-mesh i as triangles from the index buffer.
    void DrawSubMeshIndexed(Renderer::IRenderer& renderer, int i) const;
    void UnbindBuffers(Renderer::IRenderer& renderer) const;

private:
    // The arrays change: a copy of them in buffers is out of date.
    void Edited() {
        if (ownsBuffers_) DropOwnBuffers();
    }
    void DropOwnBuffers();
    bool SuitsBuffers() const;

    std::vector<SubMesh> subMeshes_;
    std::vector<Math::Vector3D> vertices_;
    std::vector<Math::Vector3D> normals_;
    std::vector<Math::Color> colors_;
    std::vector<Math::Color> secondaryColors_;
    std::vector<Math::Point2D> texCoords_;
    std::vector<std::uint32_t> indices_;
    std::vector<Core::SmartPointer<Renderer::Effect>> effects_;
    Core::SmartPointer<Renderer::IBufferObject> vertexBuffer_;
    Core::SmartPointer<Renderer::IBufferObject> indexBuffer_;
    int primitiveType_ = Renderer::kPrimitiveTriangles;
    bool static_ = false;
    bool ownsBuffers_ = false;
};

}  // namespace Engine
