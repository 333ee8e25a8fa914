#pragma once
// Engine::RenderItem: one draw record handed by a scene-graph leaf to the
// current render queue. A plain value: copies share the counted effect, mesh
// and texture.
//
// What producers set: a sprite sets the sprite-quad flag, texture, colour,
// world and texture matrices, sub-mesh 0 and triangles (the queue supplies
// the unit quad and the sprite effect); a text sets its effect, its font's
// atlas as the texture, mesh, colour, world matrix and sub-mesh; a particle system sets mesh, texture, world
// matrix, sub-mesh 0, the particle flag and both blend factors (and, seen
// through a camera, its area and box on screen); a circle has
// no mesh and sets the vertex array, vertex count, colour, world matrix and
// lines. Any of them may set the screen-space flag.

#include "Core_SmartPointer.h"
#include "Engine_Mesh.h"
#include "Math_Color.h"
#include "Math_Matrix4.h"
#include "Renderer_Effect.h"
#include "Renderer_Enumerations.h"
#include "Renderer_ITexture.h"

#include <array>
#include <cstdint>

namespace Engine {

struct RenderItem {
    // Model transform, set as the renderer's world matrix.
    Math::Matrix4 worldMatrix;
    // Set as the texture matrix of unit 0.
    Math::Matrix4 textureMatrix;
    // Set as the current colour after the effect's states, so it overrides
    // the effect's own current colour.
    Math::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Core::SmartPointer<Renderer::Effect> effect;
    // None for a vertex-array item.
    Core::SmartPointer<Mesh> mesh;
    // The texture of sprite-quad and particle items; for other items, when
    // set, it is bound in place of the effect's texture slot 1 (a text's
    // atlas: copies of a text share one effect).
    Core::SmartPointer<Renderer::ITexture> texture;
    std::int32_t primitiveType = Renderer::kPrimitiveTriangles;
    // Three floats per vertex for a mesh-less item; owned by the submitter and
    // valid until the flush.
    const float* vertices = nullptr;
    // The sort key of the blended and screen-space lists: world z, filled in
    // by the queue.
    float depth = 0.0f;
    std::int32_t subMeshIndex = -1;
    std::int32_t vertexCount = 0;
    // Particle items only.
    std::int32_t sourceBlend = Renderer::kBlendSourceAlpha;
    std::int32_t destinationBlend = Renderer::kBlendOneMinusSourceAlpha;
    // Particle items only: the summed area of the quads on screen and the
    // box around them (left, bottom, right, top), in pixels of the viewport
    // the producer drew for; an area of 0 when not measured. `reducible`:
    // the quads are cut to what level 0 of their texture shows, and are to
    // be sampled from that level alone (which holds at any resolution, and
    // the queue does for such items).
    float screenArea = 0.0f;
    std::array<float, 4> screenBox{};
    bool reducible = false;
    // Draw the queue's unit quad with its sprite effect and this texture.
    bool spriteQuad = false;
    // Draw in the screen-space pass of the frame's last viewport, where one
    // world unit at z = 0 is one window pixel.
    bool screenSpace = false;
    // Draw with the queue's particle effect and this item's blend factors.
    bool particle = false;

    // The z of the item's world position.
    float GetWorldZ() const { return worldMatrix.m[14]; }
};

}  // namespace Engine
