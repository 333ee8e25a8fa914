#include "Engine_ParticleSystem.h"

#include "Engine_Group.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Math_Common.h"
#include "Renderer_Enumerations.h"
#include "Renderer_IRenderer.h"
#include "Renderer_TextureCoverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
      textureHeight_(texture ? static_cast<float>(texture->GetHeight()) : 0.0f),
      quadShapes_(particles_.size(), kWholeQuad) {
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
      useLocalCoordinates_(other.useLocalCoordinates_),
      quadShapes_(other.quadShapes_) {}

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

// The part of the quad a particle's samples can show, for every mipmap level
// a draw may read from. Level 0 is the texture's visible box; a texel of
// level k is the mean of a 2^k block of level 0 (the texture's sides are
// powers of two), so it is clear unless its block meets the visible texels,
// and a bilinear sample reaches half a texel of its level past the texel's
// edge. A box that reaches an edge of the texture is not cut: the particle
// texture repeats, and its other side may show there.
void ParticleSystem::BuildCuts() {
    cutTexture_ = texture_.Get();
    std::fill(quadShapes_.begin(), quadShapes_.end(), kUnknownShape);
    for (Cut& cut : cuts_) cut = Cut();
    Renderer::TextureCoverage* coverage = texture_ ? texture_->GetCoverage() : nullptr;
    if (!coverage || coverage->GetWidth() <= 0 || coverage->GetHeight() <= 0) return;
    const float width = static_cast<float>(coverage->GetWidth());
    const float height = static_cast<float>(coverage->GetHeight());
    const Renderer::TextureCoverage::Box visible = coverage->GetVisibleBox({0.0f, 0.0f, width, height});
    const bool powers = (coverage->GetWidth() & (coverage->GetWidth() - 1)) == 0 &&
                        (coverage->GetHeight() & (coverage->GetHeight() - 1)) == 0;
    for (std::size_t level = 0; level < cuts_.size(); ++level) {
        Cut& cut = cuts_[level];
        if (visible.IsEmpty()) {
            cut.empty = true;
            continue;
        }
        Renderer::TextureCoverage::Box box = visible;
        if (level > 0) {
            if (!powers) break;
            const float block = std::ldexp(1.0f, static_cast<int>(level));
            const float reach = block * 0.625f;  // half a texel and a margin
            box.x0 = std::floor(std::floor(visible.x0) / block) * block - reach;
            box.y0 = std::floor(std::floor(visible.y0) / block) * block - reach;
            box.x1 = std::ceil(std::ceil(visible.x1) / block) * block + reach;
            box.y1 = std::ceil(std::ceil(visible.y1) / block) * block + reach;
        }
        if (!(box.x0 > 0.0f && box.y0 > 0.0f && box.x1 < width && box.y1 < height)) break;
        cut.cut = true;
        cut.u0 = box.x0 / width;
        cut.v0 = box.y0 / height;
        cut.u1 = box.x1 / width;
        cut.v1 = box.y1 / height;
    }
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
    const auto renderer = Renderer::GetRenderer();
    // Particles in the world's perspective are cut to what their texture
    // shows at the mipmap levels their size on screen reads from.
    bool cutting = false;
    Math::Matrix4 toClip;
    float halfWidth = 0.0f, halfHeight = 0.0f;
    // Seen through a camera, the quads are measured on screen: their summed
    // area and their box tell the queue whether drawing them at a reduced
    // resolution pays. After a frame in which it might have, the quads are
    // cut to what level 0 of their texture shows: the queue samples that
    // level alone for them, whatever the resolution it draws them at
    // (shrunk a few times at most, a soft picture reads the same from it,
    // and a texel read per sample instead of two costs less).
    bool measuring = false, reducible = false;
    if (renderer) {
        const Math::Matrix4 inverseView = Math::Inverse(renderer->GetViewMatrix());
        right = Math::Vector3D(inverseView.At(0, 0), inverseView.At(1, 0), inverseView.At(2, 0));
        up = Math::Vector3D(inverseView.At(0, 1), inverseView.At(1, 1), inverseView.At(2, 1));
        if (!screenSpace_) {
            if (cutTexture_ != texture_.Get()) BuildCuts();
            const Renderer::ViewportRect viewport = renderer->GetViewport();
            cutting = cuts_[0].cut || cuts_[0].empty;
            toClip = renderer->GetProjectionMatrix() * renderer->GetViewMatrix();
            if (useLocalCoordinates_) toClip = toClip * world;
            halfWidth = 0.5f * static_cast<float>(viewport.width);
            halfHeight = 0.5f * static_cast<float>(viewport.height);
            measuring = true;
            reducible = queue->ReducedParticleFactor(lastScreenArea_, lastBoxArea_, 4.0f * halfWidth * halfHeight) > 1;
        }
    }
    const float* m = toClip.m;
    float area = 0.0f;
    float boxLeft = std::numeric_limits<float>::infinity(), boxBottom = boxLeft;
    float boxRight = -boxLeft, boxTop = -boxLeft;

    // Particles that cannot show (alpha 0, which the particle effect's alpha
    // test drops, or a quad folded flat) are left out; the rest keep their
    // order.
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        if (!(p.alpha > 0.0f) || p.scaleX == 0.0f || p.scaleY == 0.0f) continue;
        const float radians = p.rotation * Math::kDegreesToRadians;
        const float c = std::cos(radians), s = std::sin(radians);
        const float hw = textureWidth_ * 0.5f * p.scaleX;
        const float hh = textureHeight_ * 0.5f * p.scaleY;
        const Math::Vector3D u((c * right.x + s * up.x) * hw, (c * right.y + s * up.y) * hw,
                               (c * right.z + s * up.z) * hw);
        const Math::Vector3D w((c * up.x - s * right.x) * hh, (c * up.y - s * right.y) * hh,
                               (c * up.z - s * right.z) * hh);

        float x0 = -1.0f, y0 = -1.0f, x1 = 1.0f, y1 = 1.0f;
        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        std::uint8_t shape = kWholeQuad;
        if (cutting) {
            const std::size_t level = reducible ? 0 : CutLevel(m, p, u, w, halfWidth, halfHeight);
            const Cut& cut = cuts_[level];
            if (cut.empty) continue;
            if (cut.cut) {
                shape = static_cast<std::uint8_t>(level);
                u0 = cut.u0;
                v0 = cut.v0;
                u1 = cut.u1;
                v1 = cut.v1;
                x0 = 2.0f * u0 - 1.0f;
                y0 = 2.0f * v0 - 1.0f;
                x1 = 2.0f * u1 - 1.0f;
                y1 = 2.0f * v1 - 1.0f;
            }
        }
        auto corner = [&](float x, float y) {
            return Math::Vector3D(p.x + x * u.x + y * w.x, p.y + x * u.y + y * w.y, p.z + x * u.z + y * w.z);
        };
        const Math::Vector3D quad[6] = {corner(x0, y0), corner(x1, y0), corner(x1, y1),
                                        corner(x1, y1), corner(x0, y1), corner(x0, y0)};
        if (measuring) {
            // The corners in viewport pixels; a quad reaching behind the eye
            // has no box on screen (nor the system, which is drawn directly).
            float x[4] = {}, y[4] = {};
            for (int k = 0; k < 4 && measuring; ++k) {
                const Math::Vector3D& q = quad[k < 3 ? k : 4];
                const float cx = m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12];
                const float cy = m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13];
                const float cw = m[3] * q.x + m[7] * q.y + m[11] * q.z + m[15];
                measuring = cw > 1e-6f;
                x[k] = (cx / cw + 1.0f) * halfWidth;
                y[k] = (cy / cw + 1.0f) * halfHeight;
                boxLeft = std::min(boxLeft, x[k]);
                boxRight = std::max(boxRight, x[k]);
                boxBottom = std::min(boxBottom, y[k]);
                boxTop = std::max(boxTop, y[k]);
            }
            if (measuring) area += 0.5f * std::fabs((x[2] - x[0]) * (y[3] - y[1]) - (y[2] - y[0]) * (x[3] - x[1]));
        }
        const Math::Point2D uv[6] = {{u0, v0}, {u1, v0}, {u1, v1}, {u1, v1}, {u0, v1}, {u0, v0}};
        const Math::Color color(p.red, p.green, p.blue, p.alpha);
        for (std::size_t v = 0; v < 6; ++v) {
            mesh_->SetVertex(6 * drawn + v, quad[v]);
            mesh_->SetColor(6 * drawn + v, color);
        }
        // Texture coordinates only where the slot held another shape.
        if (quadShapes_[drawn] != shape) {
            quadShapes_[drawn] = shape;
            for (std::size_t v = 0; v < 6; ++v) mesh_->SetTexCoord(6 * drawn + v, uv[v]);
        }
        ++drawn;
    }
    mesh_->SetSubMesh(0, {0, static_cast<std::int32_t>(6 * drawn) - 1, true});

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
    // Not measured (or not measurable): an area of 0.
    if (measuring && drawn > 0 && std::isfinite(area) && std::isfinite(boxLeft + boxRight + boxBottom + boxTop)) {
        item.screenArea = area;
        item.screenBox = {boxLeft, boxBottom, boxRight, boxTop};
        item.reducible = reducible;
    }
    lastScreenArea_ = item.screenArea;
    // The box inside the viewport, as the queue measures it.
    lastBoxArea_ = item.screenArea > 0.0f
                       ? std::max(std::min(boxRight, 2.0f * halfWidth) - std::max(boxLeft, 0.0f), 0.0f) *
                             std::max(std::min(boxTop, 2.0f * halfHeight) - std::max(boxBottom, 0.0f), 0.0f)
                       : 0.0f;
    queue->Submit(item);
}

// The coarsest mipmap level a trilinear sample of the particle's quad may
// read: its texels per pixel (rho) on screen put it between levels
// floor(log2 rho) and the one after; one more level allows for the
// rasteriser's estimate of rho. Quads behind the eye take the last level,
// which is never cut.
std::size_t ParticleSystem::CutLevel(const float* m, const Particle& p, const Math::Vector3D& u,
                                     const Math::Vector3D& w, float halfWidth, float halfHeight) const {
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(cw > 0.0f)) return kCutLevels - 1;
    const float nx = cx / cw, ny = cy / cw;
    // Pixels along a quad axis (a half side), through the projection's
    // derivative at the centre.
    auto pixels = [&](const Math::Vector3D& a) {
        const float dx = m[0] * a.x + m[4] * a.y + m[8] * a.z;
        const float dy = m[1] * a.x + m[5] * a.y + m[9] * a.z;
        const float dw = m[3] * a.x + m[7] * a.y + m[11] * a.z;
        const float px = (dx - nx * dw) / cw * halfWidth, py = (dy - ny * dw) / cw * halfHeight;
        return 2.0f * std::sqrt(px * px + py * py);
    };
    const float rho = std::max(textureWidth_ / pixels(u), textureHeight_ / pixels(w));
    if (!(rho < 1e6f)) return kCutLevels - 1;
    std::size_t level = 0;
    for (float limit = 0.5f; level + 1 < kCutLevels && !(rho < limit); limit *= 2.0f) ++level;
    return level;
}

}  // namespace Engine
