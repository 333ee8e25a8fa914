#pragma once
// Engine::ParticleSystem: a leaf that draws a fixed number of camera-facing
// textured quads, one per particle record. The owner (the framework's
// particle emitter) rewrites the records every frame: emission, motion,
// ageing, colour and size; this class only turns them into geometry. A
// particle of scale 0 collapses to a point: owners use that for dead ones.
//
// The mesh keeps its size: the six vertices and colours of every particle
// are rewritten in place on each draw, so drawing allocates nothing.
//
// Saved and loaded as a plain node (the owner rebuilds the system), and
// reports the node's class name and size.

#include "Engine_Mesh.h"
#include "Engine_Node.h"
#include "Math_BoundingBox.h"
#include "Renderer_ITexture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class ParticleSystem : public Node {
public:
    // Ten 4-byte fields, written by the owner.
    struct Particle {
        float x = 0.0f, y = 0.0f, z = 0.0f;  // local or world, see SetUseLocalCoordinates
        float scaleX = 0.0f, scaleY = 0.0f;  // quad size in texture widths and heights
        float rotation = 0.0f;               // degrees about the quad's own axis
        float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    };

    // `count` zeroed particles (a negative count counts as 0), the texture
    // and its pixel size, blending source alpha over one minus source alpha,
    // local coordinates.
    ParticleSystem(const Core::SmartPointer<Renderer::ITexture>& texture, int count);
    // The texture, particles, blend factors, texture size and flag; the mesh
    // is cloned.
    ParticleSystem(const ParticleSystem& other);

    ParticleSystem* Clone() const override { return ENGINE_NEW ParticleSystem(*this); }

    // Only the update callback: the owner moves the particles.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    void DrawTree() override { Draw(); }
    // Rebuilds the quads facing the renderer's camera and submits them as
    // one particle item; nothing when hidden or outside the current frustum
    // (screen-space systems are never culled).
    void Draw() override;

    // The box becomes x and y from -size/2 to size/2, z from -1 to 0.
    void SetBoundingSize(float size);
    // The box through the parent's world matrix (computed up the tree).
    void GetWorldBoundingBox(Math::BoundingBox& out);
    // Off: the particle positions are world positions, so moving the parent
    // does not move particles already placed.
    void SetUseLocalCoordinates(bool local) { useLocalCoordinates_ = local; }
    bool GetUseLocalCoordinates() const { return useLocalCoordinates_; }

    Particle* GetParticles() { return particles_.data(); }
    const Particle* GetParticles() const { return particles_.data(); }
    int GetParticleCount() const { return static_cast<int>(particles_.size()); }
    void SetSourceBlend(std::int32_t factor) { sourceBlend_ = factor; }
    std::int32_t GetSourceBlend() const { return sourceBlend_; }
    void SetDestinationBlend(std::int32_t factor) { destinationBlend_ = factor; }
    std::int32_t GetDestinationBlend() const { return destinationBlend_; }
    const Core::SmartPointer<Renderer::ITexture>& GetTexture() const { return texture_; }
    const Core::SmartPointer<Mesh>& GetMesh() const { return mesh_; }

private:
    // What a particle's quad keeps at one mipmap level, in texture
    // coordinates: the whole quad unless cut, nothing when empty.
    struct Cut {
        bool cut = false;
        bool empty = false;
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    };
    static constexpr std::size_t kCutLevels = 8;
    void BuildCuts();
    std::size_t CutLevel(const float* toClip, const Particle& p, const Math::Vector3D& u, const Math::Vector3D& w,
                         float halfWidth, float halfHeight) const;

    Core::SmartPointer<Renderer::ITexture> texture_;
    std::vector<Particle> particles_;
    Core::SmartPointer<Mesh> mesh_;
    std::int32_t sourceBlend_;
    std::int32_t destinationBlend_;
    float textureWidth_;
    float textureHeight_;
    bool useLocalCoordinates_ = true;
    // The cuts, made for this texture at the first draw.
    std::array<Cut, kCutLevels> cuts_{};
    const Renderer::ITexture* cutTexture_ = nullptr;
    // Per quad of the mesh, the cut level its texture coordinates hold, or
    // the whole quad.
    static constexpr std::uint8_t kWholeQuad = 0xFF;
    static constexpr std::uint8_t kUnknownShape = 0xFE;
    std::vector<std::uint8_t> quadShapes_;
    // The summed area of the quads on screen at the last draw (0 when not
    // measured), and the area of their box within the viewport.
    float lastScreenArea_ = 0.0f;
    float lastBoxArea_ = 0.0f;
};

}  // namespace Engine
