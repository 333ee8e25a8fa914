#include "Engine_ParticleSystem.h"

#include "Engine_Group.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Math_Common.h"
#include "Renderer_Enumerations.h"
#include "Renderer_IRenderer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

const Math::Point2D kQuadTexCoords[6] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};

}  // namespace

ParticleSystem::ParticleSystem(const Core::SmartPointer<Renderer::ITexture>& texture, int count)
    : texture_(texture),
      particles_(static_cast<std::size_t>(std::max(count, 0))),
      mesh_(ENGINE_NEW Mesh()),
      sourceBlend_(Renderer::kBlendSourceAlpha),
      destinationBlend_(Renderer::kBlendOneMinusSourceAlpha),
      textureWidth_(texture ? static_cast<float>(texture->GetWidth()) : 0.0f),
      textureHeight_(texture ? static_cast<float>(texture->GetHeight()) : 0.0f) {
    const std::size_t vertices = particles_.size() * 6;
    mesh_->AddSubMesh({0, static_cast<std::int32_t>(vertices) - 1, true});
    mesh_->ReserveVertices(vertices);
    mesh_->ReserveColors(vertices);
    mesh_->ReserveTexCoords(vertices);
    for (std::size_t i = 0; i < vertices; ++i) {
        mesh_->AddVertex(Math::Vector3D(0.0f, 0.0f, 0.0f));
        mesh_->AddColor(Math::Color(0.0f, 0.0f, 0.0f, 1.0f));
        mesh_->AddIndex(static_cast<std::uint32_t>(i));
        mesh_->AddTexCoord(kQuadTexCoords[i % 6]);
    }
}

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Node(other),
      texture_(other.texture_),
      particles_(other.particles_),
      mesh_(other.mesh_->Clone()),
      sourceBlend_(other.sourceBlend_),
      destinationBlend_(other.destinationBlend_),
      textureWidth_(other.textureWidth_),
      textureHeight_(other.textureHeight_),
      useLocalCoordinates_(other.useLocalCoordinates_) {}

void ParticleSystem::Update(float dt) { RunUpdateCallback(dt); }

void ParticleSystem::SetBoundingSize(float size) {
    const float h = size / 2.0f;
    Math::BoundingBox box;
    const Math::Vector3D corners[8] = {
        {h, h, 0.0f},  {-h, h, 0.0f},  {-h, h, -1.0f},  {h, h, -1.0f},
        {h, -h, 0.0f}, {-h, -h, 0.0f}, {-h, -h, -1.0f}, {h, -h, -1.0f},
    };
    for (int i = 0; i < 8; ++i) box.corners[i] = corners[i];
    boundingVolume_.SetBox(box);
}

void ParticleSystem::GetWorldBoundingBox(Math::BoundingBox& out) {
    boundingVolume_.Transform(parent_ ? static_cast<const Node*>(parent_)->GetWorldMatrix() : Math::Matrix4());
    out = boundingVolume_.GetWorldBox();
}

void ParticleSystem::Draw() {
    if (!visible_) return;
    RenderQueue* queue = RenderQueue::GetCurrent();
    if (!queue) return;
    const Math::Matrix4 world = ParentWorldMatrix();
    if (!screenSpace_) {
        boundingVolume_.Transform(world);
        if (IsOutsideCurrentFrustum(boundingVolume_.GetWorldBox())) return;
    }

    // The camera's rotation (the inverse view's upper 3 x 3) turns each
    // quad to face it: a corner (x, y) of a quad turned by its rotation lands
    // at position + x * u + y * w, where u and w are the camera's right and up
    // axes turned by that rotation. (The same as Translation * billboard *
    // RotationZ applied to the corner, without the matrix products.)
    Math::Vector3D right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    if (const auto renderer = Renderer::GetRenderer()) {
        const Math::Matrix4 inverseView = Math::Inverse(renderer->GetViewMatrix());
        right = Math::Vector3D(inverseView.At(0, 0), inverseView.At(1, 0), inverseView.At(2, 0));
        up = Math::Vector3D(inverseView.At(0, 1), inverseView.At(1, 1), inverseView.At(2, 1));
    }

    for (std::size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        const float radians = p.rotation * Math::kDegreesToRadians;
        const float c = std::cos(radians), s = std::sin(radians);
        const float hw = textureWidth_ * 0.5f * p.scaleX;
        const float hh = textureHeight_ * 0.5f * p.scaleY;
        const Math::Vector3D u((c * right.x + s * up.x) * hw, (c * right.y + s * up.y) * hw,
                               (c * right.z + s * up.z) * hw);
        const Math::Vector3D w((c * up.x - s * right.x) * hh, (c * up.y - s * right.y) * hh,
                               (c * up.z - s * right.z) * hh);
        auto corner = [&](float x, float y) {
            return Math::Vector3D(p.x + x * u.x + y * w.x, p.y + x * u.y + y * w.y, p.z + x * u.z + y * w.z);
        };
        const Math::Vector3D quad[6] = {corner(-1, -1), corner(1, -1), corner(1, 1),
                                        corner(1, 1),   corner(-1, 1), corner(-1, -1)};
        const Math::Color color(p.red, p.green, p.blue, p.alpha);
        for (std::size_t v = 0; v < 6; ++v) {
            mesh_->SetVertex(6 * i + v, quad[v]);
            mesh_->SetColor(6 * i + v, color);
        }
    }

    RenderItem item;
    item.mesh = mesh_;
    item.texture = texture_;
    item.subMeshIndex = 0;
    item.primitiveType = Renderer::kPrimitiveTriangles;
    item.particle = true;
    item.sourceBlend = sourceBlend_;
    item.destinationBlend = destinationBlend_;
    item.screenSpace = screenSpace_;
    if (useLocalCoordinates_) item.worldMatrix = world;
    queue->Submit(item);
}

}  // namespace Engine
