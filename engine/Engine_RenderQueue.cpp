#include "Engine_RenderQueue.h"

#include "Renderer_EffectFactory.h"
#include "Renderer_Enumerations.h"
#include "Renderer_Pass.h"
#include "Renderer_ScissorState.h"
#include "Renderer_States.h"
#include "Renderer_Technique.h"
#include "Renderer_TextureCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Engine {

namespace {

RenderQueue* g_currentQueue = nullptr;

// Screen-space items are seen through a 45-degree perspective from the
// distance at which one unit at z = 0 covers one pixel.
constexpr float kScreenFieldOfView = 45.0f;
constexpr float kScreenNear = 1.0f;
constexpr float kScreenFar = 10000.0f;

std::uintptr_t Address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// A depth the sort can order: NaN (a broken matrix) goes last, and -0 ties
// with +0.
float SortableDepth(float depth) {
    if (std::isnan(depth)) return std::numeric_limits<float>::infinity();
    return depth == 0.0f ? 0.0f : depth;
}

const float* Floats(const Math::Vector3D* vertices) { return reinterpret_cast<const float*>(vertices); }
const float* Floats(const Math::Point2D* points) { return reinterpret_cast<const float*>(points); }

// Technique 0 and its pass 0 of an effect; both none when either is missing.
struct DrawStates {
    Core::SmartPointer<Renderer::Technique> technique;
    Core::SmartPointer<Renderer::Pass> pass;

    explicit DrawStates(const Renderer::Effect* effect) {
        if (!effect) return;
        technique = effect->GetTechnique(0);
        if (technique) pass = technique->GetPass(0);
        if (!pass) technique = nullptr;
    }
    bool Complete() const { return technique && pass; }
};

void ClearArrays(Renderer::IRenderer& renderer) {
    renderer.SetVertexPointer(nullptr);
    renderer.SetIndexPointer16(nullptr);
    renderer.SetTexCoordPointer(0, nullptr);
    renderer.SetColorPointer(nullptr);
    renderer.SetSecondaryColorPointer(nullptr);
    renderer.SetNormalPointer(nullptr);
}

// Window-covering scissor (test off) and viewport; the previous ones are kept
// for Restore.
class FullWindow {
public:
    FullWindow(Renderer::IRenderer& renderer, int width, int height) : renderer_(renderer) {
        renderer.GetScissor(savedScissor_);
        Renderer::ScissorState full;
        full.x = 0;
        full.y = 0;
        full.width = width;
        full.height = height;
        full.enabled = false;
        renderer.SetScissor(full);
        savedViewport_ = renderer.GetViewport();
        renderer.SetViewport({0, 0, width, height, 0.0f, 1.0f});
    }
    void Restore() {
        renderer_.SetViewport(savedViewport_);
        renderer_.SetScissor(savedScissor_);
    }

private:
    Renderer::IRenderer& renderer_;
    Renderer::ScissorState savedScissor_;
    Renderer::ViewportRect savedViewport_;
};

}  // namespace

RenderQueue::RenderQueue() {
    g_currentQueue = this;
    lineEffect_ = Renderer::CreateLineEffect();
    pointEffect_ = Renderer::CreatePointEffect();
    spriteEffect_ = Renderer::CreateSpriteEffect();
    whiteSpriteEffect_ = Renderer::CreateWhiteSpriteEffect();
    backgroundEffect_ = Renderer::CreateBackgroundEffect();
    particleEffect_ = Renderer::CreateParticleEffect();

    // A unit square centred on the origin in the z = 0 plane, two triangles;
    // sprites scale it with their world matrix. Translucent, so a sprite quad
    // is always blended.
    unitQuad_ = ENGINE_NEW Mesh();
    unitQuad_->AddSubMesh({0, 5, true});
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                 {0.5f, 0.5f},   {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (int i = 0; i < 6; ++i) {
        unitQuad_->AddVertex({corners[i][0], corners[i][1], 0.0f});
        unitQuad_->AddIndex(static_cast<std::uint32_t>(i));
        unitQuad_->AddTexCoord({corners[i][0] + 0.5f, corners[i][1] + 0.5f});
    }
    // Drawn for every sprite that is not batched: from buffer objects where
    // the renderer has them.
    unitQuad_->SetStatic(true);
}

RenderQueue::~RenderQueue() {
    // Producers that outlive the scene graph (the GUI during shut-down) must
    // find no queue rather than a destroyed one.
    if (g_currentQueue == this) g_currentQueue = nullptr;
}

RenderQueue* RenderQueue::GetCurrent() { return g_currentQueue; }

bool RenderQueue::IsLastViewport() const {
    if (!viewportCount_ || !currentViewport_) return true;
    return *currentViewport_ == *viewportCount_ - 1;
}

namespace {

// True when drawing with `effect` in a colour whose alpha is 0 leaves every
// pixel, depth and stencil value as it was: one pass that blends by source
// alpha (source x alpha + destination x (1 - alpha)), textures that only
// modulate (so the fragment's alpha stays 0), and no depth written for the
// fragment (depth writes off, or an alpha test that drops alpha 0).
bool ClearColourDrawsNothing(const Renderer::Effect* effect) {
    if (!effect || effect->GetTechniqueCount() < 1) return false;
    const auto technique = effect->GetTechnique(0);
    if (!technique || technique->GetPassCount() != 1) return false;
    const auto pass = technique->GetPass(0);
    if (!pass) return false;
    bool blends = false, depthKept = false, alphaZeroDropped = false;
    for (int i = 0; i < pass->GetStateCount(); ++i) {
        const Renderer::State* state = pass->GetState(i).Get();
        if (const auto* blending = dynamic_cast<const Renderer::AlphaBlendingState*>(state)) {
            blends = blending->enabled && blending->sourceFactor == Renderer::kBlendSourceAlpha &&
                     blending->destinationFactor == Renderer::kBlendOneMinusSourceAlpha;
        } else if (const auto* depth = dynamic_cast<const Renderer::DepthBufferState*>(state)) {
            depthKept = !depth->testEnabled || !depth->writeEnabled;
        } else if (const auto* test = dynamic_cast<const Renderer::AlphaTestingState*>(state)) {
            alphaZeroDropped = test->enabled && test->reference == 0.0f &&
                               (test->compareFunction == Renderer::kCompareNotEqual ||
                                test->compareFunction == Renderer::kCompareGreater);
        } else if (const auto* texturing = dynamic_cast<const Renderer::TexturingState*>(state)) {
            if (texturing->enabled && texturing->environmentMode != Renderer::kEnvironmentModulate) return false;
        } else if (const auto* stencil = dynamic_cast<const Renderer::StencilBufferState*>(state)) {
            if (stencil->enabled) return false;
        }
    }
    return blends && (depthKept || alphaZeroDropped);
}

// A sprite quad whose world matrix folds the unit square onto a line or a
// point covers no pixel.
bool CollapsesTheQuad(const Math::Matrix4& world) {
    const float* m = world.m;
    const float cx = m[1] * m[6] - m[2] * m[5];
    const float cy = m[2] * m[4] - m[0] * m[6];
    const float cz = m[0] * m[5] - m[1] * m[4];
    return cx == 0.0f && cy == 0.0f && cz == 0.0f;
}

}  // namespace

bool RenderQueue::LeavesNoPixel(const Renderer::Effect* effect, const Math::Color& color) {
    return color.a <= 0.0f && ClearColourDrawsNothing(effect);
}

bool RenderQueue::AcceptsMeshItem(const RenderItem& item) const {
    return item.effect && item.subMeshIndex >= 0 && item.subMeshIndex < item.mesh->GetSubMeshCount();
}

void RenderQueue::Submit(RenderItem& item) {
    const bool last = IsLastViewport();
    if (item.spriteQuad) {
        item.effect = spriteEffect_;
        item.mesh = unitQuad_;
        if (!AcceptsMeshItem(item)) return;
        if (CollapsesTheQuad(item.worldMatrix) || LeavesNoPixel(item.effect.Get(), item.color)) return;
        if (!item.screenSpace) {
            blended_.push_back(item);
        } else if (last) {
            screenSpace_.push_back(item);
        }
        return;
    }
    if (item.screenSpace) {
        if (!last) return;
        if (item.particle) item.effect = particleEffect_;
        if (item.mesh && !AcceptsMeshItem(item)) return;
        screenSpace_.push_back(item);
        return;
    }
    const bool translucent = item.effect && item.effect->IsTransparent();
    if (item.mesh) {
        if (item.particle) item.effect = particleEffect_;
        if (!AcceptsMeshItem(item)) return;
        if (translucent || item.mesh->GetSubMesh(item.subMeshIndex).translucent) {
            blended_.push_back(item);
        } else {
            opaque_.push_back(item);
        }
        return;
    }
    if (item.primitiveType == Renderer::kPrimitiveLines || item.primitiveType == Renderer::kPrimitivePoints)
        blended_.push_back(item);
}

void RenderQueue::SubmitBackground(const IScreenRecord& record) {
    Core::SmartPointer<Renderer::ITexture> texture = record.GetTexture();
    if (!texture) return;
    const int indexCount = record.GetIndexCount();
    const std::uint16_t* indices = record.GetIndices();
    const Math::Vector3D* vertices = record.GetVertices();
    const Math::Point2D* texCoords = record.GetTexCoords();
    if (indexCount < 0 || indexCount > 6 || (indexCount > 0 && (!indices || !vertices || !texCoords))) return;
    Background background;
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] >= background.vertices.size()) return;
        background.indices[static_cast<std::size_t>(i)] = indices[i];
    }
    if (indexCount > 0) {
        for (std::size_t i = 0; i < background.vertices.size(); ++i) {
            background.vertices[i] = vertices[i];
            background.texCoords[i] = texCoords[i];
        }
    }
    background.effect = backgroundEffect_;
    background.texture = std::move(texture);
    background.worldMatrix = record.GetWorldMatrix();
    background.textureMatrix = record.GetTextureMatrix();
    background.color = record.GetColor();
    background.indexCount = indexCount;
    backgrounds_.push_back(std::move(background));
}

void RenderQueue::AddScreenObject(const Core::SmartPointer<IScreenRecord>& object) {
    if (!object || !object->IsRenderable()) return;
    if (LeavesNoPixel(object->GetEffect().Get(), object->GetColor())) return;
    overlay_.push_back(object);
}

void RenderQueue::ClearScreenObjects() { overlay_.clear(); }

void RenderQueue::SortOpaque() {
    order_.clear();
    for (std::size_t i = 0; i < opaque_.size(); ++i) {
        const RenderItem& item = opaque_[i];
        order_.push_back({item.effect.Get(), item.mesh.Get(), static_cast<std::uint32_t>(item.subMeshIndex), 0.0f,
                          static_cast<std::uint32_t>(i)});
    }
    // The index as the last key makes the unstable sort stable without the
    // scratch buffer a stable sort would allocate.
    std::sort(order_.begin(), order_.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.effect != b.effect) return Address(a.effect) < Address(b.effect);
        if (a.mesh != b.mesh) return Address(a.mesh) < Address(b.mesh);
        if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
        return a.index < b.index;
    });
}

void RenderQueue::SortByDepth(List<RenderItem>& items) {
    order_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        RenderItem& item = items[i];
        item.depth = item.GetWorldZ();
        order_.push_back({nullptr, nullptr, 0, SortableDepth(item.depth), static_cast<std::uint32_t>(i)});
    }
    std::sort(order_.begin(), order_.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.index < b.index;
    });
}

// Items are drawn in list order. Consecutive items that draw with the same
// technique, pass and texture share one save, apply and restore of the
// effect's states (nothing between them changes a state of the pass), and runs
// of such sprite quads go to the renderer as one vertex array and one draw.
void RenderQueue::DrawSorted(List<RenderItem>& items) {
    ActiveStates active;
    const std::size_t count = order_.size();
    // The batch arrays grow with the lists, not within a frame's batches; at
    // least twice as large each time, so that a list growing by a few items
    // a frame (rain that starts) does not copy them into fresh memory every
    // frame.
    const std::size_t most = std::min(count, kMaxBatchQuads);
    auto reserve = [](auto& list, std::size_t size) {
        if (list.capacity() < size) list.reserve(std::max(size, 2 * list.capacity()));
    };
    reserve(batchSprites_, most);
    for (BatchArrays* arrays : {&batchBlended_, &batchOpaque_}) {
        reserve(arrays->positions, most * 4 * 3);
        reserve(arrays->colors, most * 4 * 4);
        reserve(arrays->texCoords, most * 4 * 2);
        reserve(arrays->indices, most * 6);
    }
    std::size_t i = 0;
    while (i < count) {
        RenderItem& item = items[order_[i].index];
        if (IsBatchable(item)) {
            std::size_t end = i + 1;
            while (end < count && end - i < kMaxBatchQuads) {
                const RenderItem& next = items[order_[end].index];
                if (!IsBatchable(next) || next.texture.Get() != item.texture.Get()) break;
                ++end;
            }
            if (end - i > 1 || IsWorthCuttingAlone(item)) {
                DrawSpriteBatch(items, i, end, active);
                i = end;
                continue;
            }
        }
        DrawItem(item, active);
        ++i;
    }
    EndStates(active);
}

bool RenderQueue::IsBatchable(const RenderItem& item) const {
    return item.spriteQuad && !item.particle && item.mesh.Get() == unitQuad_.Get() &&
           item.effect.Get() == spriteEffect_.Get() && item.primitiveType == Renderer::kPrimitiveTriangles &&
           item.subMeshIndex == 0;
}

namespace {

// A sprite this share of the viewport or larger counts as a large picture (a
// backdrop panel): worth cutting alone, and read from one mipmap level when
// shrunk. The cut's few triangles cost far less than the pixels it may save.
constexpr float kLargeShare = 0.125f;

float LargeArea(const Renderer::ViewportRect& viewport) {
    return kLargeShare * static_cast<float>(viewport.width) * static_cast<float>(viewport.height);
}

// The area of the parallelogram spanned by corners 0, 1 and 3.
float WindowArea(const std::array<Math::Vector3D, 4>& w) {
    return std::fabs((w[1].x - w[0].x) * (w[3].y - w[0].y) - (w[1].y - w[0].y) * (w[3].x - w[0].x));
}

}  // namespace

bool RenderQueue::IsWorthCuttingAlone(const RenderItem& item) const {
    if (!item.texture || item.screenSpace) return false;
    const Renderer::ViewportRect viewport = renderer_->GetViewport();
    const Math::Matrix4 toWindow = renderer_->GetProjectionMatrix() * renderer_->GetViewMatrix() * item.worldMatrix;
    const float* c = toWindow.m;
    float x[3], y[3];
    const float corners[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int k = 0; k < 3; ++k) {
        const float cx = c[0] * corners[k][0] + c[4] * corners[k][1] + c[12];
        const float cy = c[1] * corners[k][0] + c[5] * corners[k][1] + c[13];
        const float cw = c[3] * corners[k][0] + c[7] * corners[k][1] + c[15];
        if (!(cw > 0.0f)) return false;
        x[k] = cx / cw * 0.5f * static_cast<float>(viewport.width);
        y[k] = cy / cw * 0.5f * static_cast<float>(viewport.height);
    }
    const float area = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]));
    // The coverage last: a texture's first request reads its pixels back.
    return area >= LargeArea(viewport) && item.texture->GetCoverage();
}

bool RenderQueue::BeginStates(Renderer::Effect* effect, const Core::SmartPointer<Renderer::ITexture>& texture,
                              bool particle, ActiveStates& active) {
    Renderer::IRenderer& renderer = *renderer_;
    const DrawStates states(effect);
    if (!states.Complete()) return false;
    // A particle item feeds its own blend factors into the particle effect's
    // states: those must be applied again for every one.
    if (!particle && states.pass.Get() == active.pass && states.technique.Get() == active.technique &&
        texture.Get() == active.texture)
        return true;
    EndStates(active);
    renderer.SetTexture(0, texture);
    states.technique->SaveStates(renderer);
    states.pass->Apply(renderer);
    active.technique = states.technique;
    active.pass = states.pass.Get();
    active.texture = texture.Get();
    return true;
}

void RenderQueue::EndStates(ActiveStates& active) {
    if (!active.technique) return;
    active.technique->RestoreStates(*renderer_);
    renderer_->SetTexture(0, nullptr);
    active = ActiveStates();
}

void RenderQueue::DrawItem(RenderItem& item, ActiveStates& active) {
    Renderer::IRenderer& renderer = *renderer_;
    if ((item.spriteQuad || item.particle) && item.effect) item.effect->SetTexture(1, item.texture);

    Renderer::Effect* effect = item.effect.Get();
    if (item.primitiveType == Renderer::kPrimitiveLines) effect = lineEffect_.Get();
    if (item.primitiveType == Renderer::kPrimitivePoints) effect = pointEffect_.Get();
    if (!effect || !DrawStates(effect).Complete()) return;
    const Core::SmartPointer<Renderer::ITexture> texture = item.texture ? item.texture : effect->GetTexture(1);

    if (item.particle) {
        particleEffect_->SetSourceFactor(item.sourceBlend);
        particleEffect_->SetDestinationFactor(item.destinationBlend);
        particleEffect_->UpdateStates();
    }
    renderer.SetPrimitiveType(item.primitiveType);
    if (!BeginStates(effect, texture, item.particle, active)) return;
    const bool reduced = item.particle && BeginReducedParticles(item);
    // Particles cut for their texture's level 0 read that level alone, at
    // whatever resolution they are drawn.
    const bool levelZero = item.particle && item.reducible;
    if (levelZero) renderer.SetLevelZeroFiltering(true);

    if (Mesh* mesh = item.mesh.Get()) {
        // A static mesh goes into buffer objects at its first draw.
        const bool buffered = mesh->PrepareBuffers(renderer);
        if (buffered) {
            mesh->BindBuffers(renderer);
        } else {
            mesh->Bind(renderer);
        }
        renderer.SetCurrentColor(item.color);
        renderer.SetWorldMatrix(item.worldMatrix);
        renderer.SetTextureMatrix(0, item.textureMatrix);
        if (buffered) {
            mesh->DrawSubMeshIndexed(renderer, item.subMeshIndex);
            mesh->UnbindBuffers(renderer);
        } else {
            mesh->DrawSubMesh(renderer, item.subMeshIndex);
            mesh->Unbind(renderer);
        }
    } else {
        renderer.SetWorldMatrix(item.worldMatrix);
        renderer.SetVertexPointer(item.vertices);
        renderer.SetCurrentColor(item.color);
        renderer.Draw(item.vertexCount);
        renderer.SetVertexPointer(nullptr);
        renderer.SetColorPointer(nullptr);
    }
    if (reduced) renderer.EndReducedDraw();
    if (levelZero) renderer.SetLevelZeroFiltering(false);
}

bool RenderQueue::BeginReducedParticles(const RenderItem& item) {
    if (item.screenSpace || !item.reducible || !item.mesh) return false;
    const Renderer::ViewportRect viewport = renderer_->GetViewport();
    const float width = static_cast<float>(viewport.width), height = static_cast<float>(viewport.height);
    // The box inside the viewport.
    const Renderer::IRenderer::ReducedBox box = {std::max(item.screenBox[0], 0.0f), std::max(item.screenBox[1], 0.0f),
                                                 std::min(item.screenBox[2], width),
                                                 std::min(item.screenBox[3], height)};
    if (!(box.right > box.left && box.top > box.bottom)) return false;
    const int factor =
        ReducedParticleFactor(item.screenArea, (box.right - box.left) * (box.top - box.bottom), width * height);
    if (factor <= 1) return false;
    if (!renderer_->BeginReducedDraw(box, item.sourceBlend, item.destinationBlend, factor)) return false;
    ++statistics_.reducedParticles;
    return true;
}

namespace {

// The unit quad's corners in the order sprites keep them, and their texture
// coordinates (the corner plus one half).
constexpr float kQuadCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

// Texels of the texture per window pixel at most, along either window axis,
// for a sprite still counted as not shrunk: a hair above 1 lets a sprite drawn
// one texel to the pixel through a rotation or a float matrix pass.
constexpr float kMagnifiedLimit = 1.0001f;

bool IsWhite(const Math::Color& color) {
    return color.r == 1.0f && color.g == 1.0f && color.b == 1.0f && color.a == 1.0f;
}

// The texels of level 0 per window pixel along window x and along window y
// (squared lengths of the texel position's derivatives), from the affine map
// between the two spaces spanned by the corners 0, 1 and 3; false when the
// quad is folded flat on screen.
bool TexelsPerPixel(const std::array<Math::Vector3D, 4>& window, const std::array<Math::Point2D, 4>& texels,
                    float& alongX, float& alongY) {
    const float ax = window[1].x - window[0].x, ay = window[1].y - window[0].y;
    const float bx = window[3].x - window[0].x, by = window[3].y - window[0].y;
    const float det = ax * by - ay * bx;
    if (!(std::fabs(det) > 1e-12f)) return false;
    const float ux = texels[1].x - texels[0].x, uy = texels[1].y - texels[0].y;
    const float vx = texels[3].x - texels[0].x, vy = texels[3].y - texels[0].y;
    const float dxS = (ux * by - vx * ay) / det, dxT = (uy * by - vy * ay) / det;
    const float dyS = (vx * ax - ux * bx) / det, dyT = (vy * ax - uy * bx) / det;
    alongX = dxS * dxS + dxT * dxT;
    alongY = dyS * dyS + dyT * dyT;
    return true;
}

// Whether the texture is read at one texel per window pixel or less.
bool IsMagnified(const std::array<Math::Vector3D, 4>& window, const std::array<Math::Point2D, 4>& texels) {
    float alongX = 0.0f, alongY = 0.0f;
    if (!TexelsPerPixel(window, texels, alongX, alongY)) return false;
    const float limit = kMagnifiedLimit * kMagnifiedLimit;
    return alongX <= limit && alongY <= limit;
}

// How far (in texels of level 0) the mipmap levels a shrunk sprite's samples
// may read spread what a texel of level 0 holds, or a negative number when
// the answer is "anywhere". The rasteriser reads the two levels around
// log2 of the texels per pixel; one more level allows for its estimate of
// that ratio (the same rule as the particles'). A texel of level k is made
// from level k - 1 by halving or, for odd sides, by a resampling filter that
// reaches four texels of level k - 1 out; with the bilinear sample's half a
// texel and a margin that is under 8 * 2^k texels of level 0.
float MipmapReach(const std::array<Math::Vector3D, 4>& window, const std::array<Math::Point2D, 4>& texels) {
    float alongX = 0.0f, alongY = 0.0f;
    if (!TexelsPerPixel(window, texels, alongX, alongY)) return -1.0f;
    const float rho = std::sqrt(std::max(alongX, alongY));
    if (!(rho < 64.0f)) return -1.0f;
    float level = 1.0f;
    for (float limit = 0.5f; !(rho < limit); limit *= 2.0f) level *= 2.0f;
    return 8.0f * level;
}

}  // namespace

// The part of `region` whose samples may show something when the texels of
// level 0 spread `reach` texels in the levels read: the visible box of the
// texels within reach of the region, grown by the reach, inside the region.
Renderer::TextureCoverage::Box RenderQueue::GrownVisibleBox(Renderer::TextureCoverage& coverage,
                                                            const Renderer::TextureCoverage::Box& region,
                                                            float reach) {
    const float width = static_cast<float>(coverage.GetWidth());
    const float height = static_cast<float>(coverage.GetHeight());
    const Renderer::TextureCoverage::Box around = {std::max(region.x0 - reach, 0.0f),
                                                   std::max(region.y0 - reach, 0.0f),
                                                   std::min(region.x1 + reach, width),
                                                   std::min(region.y1 + reach, height)};
    const Renderer::TextureCoverage::Box visible = coverage.GetVisibleBox(around);
    if (visible.IsEmpty()) return {};
    const Renderer::TextureCoverage::Box grown = {std::max(visible.x0 - reach, region.x0),
                                                  std::max(visible.y0 - reach, region.y0),
                                                  std::min(visible.x1 + reach, region.x1),
                                                  std::min(visible.y1 + reach, region.y1)};
    return grown.IsEmpty() ? Renderer::TextureCoverage::Box() : grown;
}

// The texels a sprite's quad spans.
Renderer::TextureCoverage::Box RenderQueue::TexelRegion(const BatchSprite& sprite) {
    const auto& t = sprite.texels;
    return {std::min({t[0].x, t[1].x, t[2].x, t[3].x}), std::min({t[0].y, t[1].y, t[2].y, t[3].y}),
            std::max({t[0].x, t[1].x, t[2].x, t[3].x}), std::max({t[0].y, t[1].y, t[2].y, t[3].y})};
}

// A run of sprite quads of one texture goes out as one indexed array (two, with
// depth layers), each sprite through its own world and texture matrices.
//
// What the texture's alpha allows (when its coverage is known and the samples
// come from level 0):
//   - each sprite is cut to the box of its cell's visible texels, since a
//     blended draw of alpha 0 changes no pixel;
//   - when the sprites pile up (see SetLayeringOverdraw), lie parallel to the
//     screen and the renderer lends its depth buffer as layers, the opaque
//     cores of the nearer half's fully opaque sprites are drawn first, front
//     to back, each writing its sprite's layer depth; the blended sprites
//     then follow back to front and the depth test leaves out what a nearer
//     core hides. A pixel under a core shows that core and whatever lies in
//     front of it, exactly as the blended draw alone would give. The cores go
//     to the rasteriser at once, while the rest is prepared.
// Textures with mipmaps are sampled from level 0 when no sprite of the run
// shrinks its texture, which is what the mipmap filter would do as well.
// When some sprite does, the run keeps the mipmap filter, and sprites lying
// parallel to the screen are cut to their visible box grown by the reach of
// the coarser levels their samples read (no cores). A lone sprite takes this
// path too when it covers much of the viewport (IsWorthCuttingAlone).
void RenderQueue::DrawSpriteBatch(List<RenderItem>& items, std::size_t first, std::size_t end,
                                  ActiveStates& active) {
    Renderer::IRenderer& renderer = *renderer_;
    RenderItem& head = items[order_[first].index];
    const std::size_t count = end - first;

    // Corners of every sprite, and whether all of them lie parallel to the
    // screen in front of the camera.
    const Renderer::ViewportRect viewport = renderer.GetViewport();
    const Math::Matrix4 projection = renderer.GetProjectionMatrix();
    const Math::Matrix4 view = renderer.GetViewMatrix();
    const Math::Matrix4 toClip = projection * view;
    const float* c = toClip.m;
    Renderer::TextureCoverage* coverage = head.texture ? head.texture->GetCoverage() : nullptr;
    const float texelsX = coverage ? static_cast<float>(coverage->GetWidth()) : 1.0f;
    const float texelsY = coverage ? static_cast<float>(coverage->GetHeight()) : 1.0f;
    bool white = true, flat = viewport.width > 0 && viewport.height > 0;
    batchSprites_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const RenderItem& item = items[order_[first + i].index];
        BatchSprite& sprite = batchSprites_[i];
        const float* w = item.worldMatrix.m;
        const float* t = item.textureMatrix.m;
        sprite.color = item.color;
        sprite.affine = t[3] == 0.0f && t[7] == 0.0f && t[15] != 0.0f;
        white = white && IsWhite(item.color);
        float firstW = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float x = kQuadCorners[k][0], y = kQuadCorners[k][1];
            Math::Vector3D& p = sprite.world[static_cast<std::size_t>(k)];
            p.x = w[0] * x + w[4] * y + w[12];
            p.y = w[1] * x + w[5] * y + w[13];
            p.z = w[2] * x + w[6] * y + w[14];
            const float u = x + 0.5f, v = y + 0.5f;
            const float q = t[3] * u + t[7] * v + t[15];
            const float s = t[0] * u + t[4] * v + t[12];
            const float r = t[1] * u + t[5] * v + t[13];
            Math::Point2D& uv = sprite.texCoords[static_cast<std::size_t>(k)];
            uv.x = q == 1.0f || q == 0.0f ? s : s / q;
            uv.y = q == 1.0f || q == 0.0f ? r : r / q;
            sprite.texels[static_cast<std::size_t>(k)] = {uv.x * texelsX, uv.y * texelsY};
            if (!flat) continue;
            const float cx = c[0] * p.x + c[4] * p.y + c[8] * p.z + c[12];
            const float cy = c[1] * p.x + c[5] * p.y + c[9] * p.z + c[13];
            const float cz = c[2] * p.x + c[6] * p.y + c[10] * p.z + c[14];
            const float cw = c[3] * p.x + c[7] * p.y + c[11] * p.z + c[15];
            if (k == 0) firstW = cw;
            // In front of the camera, inside the depth range, and at one w:
            // then the window mapping is affine over the sprite.
            if (!(cw > 0.0f) || !(std::fabs(cz) <= cw) || std::fabs(cw - firstW) > 1e-5f * std::fabs(firstW)) {
                flat = false;
                continue;
            }
            Math::Vector3D& window = sprite.window[static_cast<std::size_t>(k)];
            window.x = static_cast<float>(viewport.x) + (cx / cw + 1.0f) * 0.5f * static_cast<float>(viewport.width);
            window.y = static_cast<float>(viewport.y) + (cy / cw + 1.0f) * 0.5f * static_cast<float>(viewport.height);
            window.z = cz / cw;
        }
    }

    const bool mipmaps = head.texture && head.texture->HasMipmaps();
    bool levelZero = false;
    if (mipmaps && flat && coverage) {
        levelZero = true;
        for (std::size_t i = 0; i < count && levelZero; ++i)
            levelZero = batchSprites_[i].affine && IsMagnified(batchSprites_[i].window, batchSprites_[i].texels);
    }
    const bool shapes = coverage && (!mipmaps || levelZero);
    // Mipmapped sprites that shrink their texture, lying parallel to the
    // screen, are cut too: to their visible box grown by the reach of the
    // levels their samples read.
    const bool mipmapCuts = coverage && mipmaps && !levelZero && flat;
    // Large pictures drawn shrunk (backdrop panels, see kLargeShare) read the
    // one mipmap level nearest their size.
    bool nearestLevel = mipmaps && !levelZero && flat;
    for (std::size_t i = 0; i < count && nearestLevel; ++i)
        nearestLevel = WindowArea(batchSprites_[i].window) >= LargeArea(viewport);

    Renderer::Effect* effect = white ? whiteSpriteEffect_.Get() : spriteEffect_.Get();
    effect->SetTexture(1, head.texture);
    renderer.SetPrimitiveType(Renderer::kPrimitiveTriangles);
    if (!BeginStates(effect, head.texture, false, active)) return;

    // The cells' shapes, and whether opaque cores are worth the depth
    // layers: only sprites drawn at full alpha have them, and they pay only
    // where sprites pile up (the sprites' area over the viewport's).
    bool cores = false;
    float area = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        BatchSprite& sprite = batchSprites_[i];
        // A cell squeezed to a line or a point of texels (a zero scale in the
        // texture matrix) still shows what it samples: it keeps its quad.
        const Renderer::TextureCoverage::Box region = TexelRegion(sprite);
        sprite.shaped = shapes && sprite.affine && !region.IsEmpty();
        sprite.mipmapCut = false;
        sprite.reach = 0.0f;
        if (!sprite.shaped) {
            if (mipmapCuts && sprite.affine && !region.IsEmpty()) {
                const float reach = MipmapReach(sprite.window, sprite.texels);
                if (reach >= 0.0f) {
                    sprite.mipmapCut = true;
                    sprite.reach = reach;
                    sprite.shapes.core = Renderer::TextureCoverage::Box();
                    sprite.shapes.visible = GrownVisibleBox(*coverage, region, reach);
                }
            }
            continue;
        }
        sprite.shapes = coverage->GetShapes(region);
        cores = cores || (i >= count / 2 && sprite.color.a == 1.0f && !sprite.shapes.core.IsEmpty());
        if (flat) area += WindowArea(sprite.window);
    }
    const float overdraw = area / (static_cast<float>(viewport.width) * static_cast<float>(viewport.height));
    float layerFirst = 0.0f, layerStep = 0.0f;
    const bool layered = cores && flat && overdraw >= layeringOverdraw_ &&
                         renderer.BeginDepthLayers(static_cast<int>(count), layerFirst, layerStep);
    ++statistics_.batches;
    if (layered) ++statistics_.layeredBatches;

    // The cores front to back, then the blended part back to front. Layer i
    // sits at a window depth given as the eye z of the orthographic
    // projection used for layers (z_ndc = -z_eye).
    const bool colors = !white;
    auto layerZ = [&](std::size_t i) { return 1.0f - 2.0f * (layerFirst - static_cast<float>(i) * layerStep); };
    auto corners = [](const Renderer::TextureCoverage::Box& box, Math::Point2D out[4]) {
        out[0] = {box.x0, box.y0};
        out[1] = {box.x1, box.y0};
        out[2] = {box.x1, box.y1};
        out[3] = {box.x0, box.y1};
    };
    Math::Point2D rectangle[4];
    Math::Point2D outline[Renderer::TextureCoverage::kOutlineCorners];
    float outlineCorners[2 * Renderer::TextureCoverage::kOutlineCorners];

    if (levelZero) renderer.SetLevelZeroFiltering(true);
    if (nearestLevel) renderer.SetNearestLevelFiltering(true);
    renderer.SetWorldMatrix(Math::Matrix4::Identity());
    renderer.SetTextureMatrix(0, Math::Matrix4::Identity());
    Renderer::DepthBufferState savedDepth;
    if (layered) {
        renderer.SetViewMatrix(Math::Matrix4::Identity());
        renderer.SetProjectionMatrix(Math::Matrix4::Orthographic(
            static_cast<float>(viewport.x), static_cast<float>(viewport.x + viewport.width),
            static_cast<float>(viewport.y), static_cast<float>(viewport.y + viewport.height)));
        batchOpaque_.Clear();
        // Only the nearer half of the batch: a core hides what lies behind
        // it, and the cores of the farther half would cost their triangles
        // for little.
        for (std::size_t i = count; i-- > count / 2;) {
            const BatchSprite& sprite = batchSprites_[i];
            if (!sprite.shaped || sprite.color.a != 1.0f || sprite.shapes.core.IsEmpty()) continue;
            corners(sprite.shapes.core, rectangle);
            AddSpritePolygon(batchOpaque_, sprite, rectangle, 4, true, layerZ(i), colors);
            ++statistics_.opaqueCores;
        }
        Renderer::DepthBufferState depth;
        Renderer::AlphaBlendingState blending, savedBlending;
        Renderer::AlphaTestingState testing, savedTesting;
        renderer.GetDepthBuffer(savedDepth);
        renderer.GetAlphaBlending(savedBlending);
        renderer.GetAlphaTesting(savedTesting);
        depth = savedDepth;
        depth.compareFunction = Renderer::kCompareLess;
        depth.testEnabled = true;
        depth.writeEnabled = true;
        blending = savedBlending;
        blending.enabled = false;
        testing = savedTesting;
        testing.enabled = false;
        renderer.SetDepthBuffer(depth);
        renderer.SetAlphaBlending(blending);
        renderer.SetAlphaTesting(testing);
        DrawBatchArrays(batchOpaque_, colors);
        // The rasteriser can fill the cores while the rest is prepared.
        renderer.FlushCommands();
        depth.writeEnabled = false;
        renderer.SetDepthBuffer(depth);
        renderer.SetAlphaBlending(savedBlending);
        renderer.SetAlphaTesting(savedTesting);
    }
    batchBlended_.Clear();
    for (std::size_t i = 0; i < count; ++i) {
        const BatchSprite& sprite = batchSprites_[i];
        const float z = layered ? layerZ(i) : 0.0f;
        if (!sprite.shaped && !sprite.mipmapCut) {
            AddSpritePolygon(batchBlended_, sprite, nullptr, 0, layered, z, colors);
            continue;
        }
        // Nothing of the cell is visible: nothing to draw.
        const Renderer::TextureCoverage::Box& visible = sprite.shapes.visible;
        if (visible.IsEmpty()) continue;
        const Renderer::TextureCoverage::Box region = TexelRegion(sprite);
        const bool whole =
            visible.x0 == region.x0 && visible.y0 == region.y0 && visible.x1 == region.x1 && visible.y1 == region.y1;
        // A large picture drawn shrunk (a backdrop panel: a mountain, a
        // slope) is cut closer, to the outline of its visible texels: its
        // few more triangles cost nothing beside the clear pixels of the box
        // they leave out. (Drawn one texel a pixel or larger, a cut across
        // the texels would show the rasteriser's rounding at hard edges.)
        if (sprite.mipmapCut && WindowArea(sprite.window) >= LargeArea(viewport)) {
            const int count = coverage->GetOutline(region, sprite.reach, outlineCorners);
            if (count == 0) continue;
            if (!(whole && count == 4)) {
                for (int k = 0; k < count; ++k) outline[k] = {outlineCorners[2 * k], outlineCorners[2 * k + 1]};
                AddSpritePolygon(batchBlended_, sprite, outline, count, layered, z, colors);
                ++statistics_.sprites;
                ++statistics_.outlined;
                continue;
            }
        }
        // A cell visible to its edges keeps its own corners.
        if (whole) {
            AddSpritePolygon(batchBlended_, sprite, nullptr, 0, layered, z, colors);
            continue;
        }
        ++statistics_.sprites;
        corners(visible, rectangle);
        AddSpritePolygon(batchBlended_, sprite, rectangle, 4, layered, z, colors);
    }
    DrawBatchArrays(batchBlended_, colors);
    if (layered) {
        renderer.EndDepthLayers();
        renderer.SetDepthBuffer(savedDepth);
        renderer.SetProjectionMatrix(projection);
        renderer.SetViewMatrix(view);
    }
    if (levelZero) renderer.SetLevelZeroFiltering(false);
    if (nearestLevel) renderer.SetNearestLevelFiltering(false);
    // The colour array leaves the current colour undefined: the last item's
    // is the one the renderer has on record.
    renderer.SetCurrentColor(items[order_[end - 1].index].color);
}

void RenderQueue::AddSpritePolygon(BatchArrays& arrays, const BatchSprite& sprite, const Math::Point2D* texels,
                                   int count, bool window, float z, bool colors) {
    const std::array<Math::Vector3D, 4>& corners = window ? sprite.window : sprite.world;
    const std::uint32_t base = static_cast<std::uint32_t>(arrays.positions.size() / 3);
    auto emit = [&](const Math::Vector3D& position, const Math::Point2D& uv) {
        arrays.positions.push_back(position.x);
        arrays.positions.push_back(position.y);
        arrays.positions.push_back(window ? z : position.z);
        arrays.texCoords.push_back(uv.x);
        arrays.texCoords.push_back(uv.y);
        if (colors) {
            arrays.colors.push_back(sprite.color.r);
            arrays.colors.push_back(sprite.color.g);
            arrays.colors.push_back(sprite.color.b);
            arrays.colors.push_back(sprite.color.a);
        }
    };
    int emitted = 4;
    if (count <= 0) {
        for (std::size_t k = 0; k < 4; ++k) emit(corners[k], sprite.texCoords[k]);
    } else {
        // Texel point -> quad parameters (s, t) along the corner 0->1 and
        // 0->3 edges; the quad is a parallelogram in every space.
        const Math::Point2D& t0 = sprite.texels[0];
        const float ux = sprite.texels[1].x - t0.x, uy = sprite.texels[1].y - t0.y;
        const float vx = sprite.texels[3].x - t0.x, vy = sprite.texels[3].y - t0.y;
        const float det = ux * vy - uy * vx;
        if (!(std::fabs(det) > 1e-12f)) {
            for (std::size_t k = 0; k < 4; ++k) emit(corners[k], sprite.texCoords[k]);
        } else {
            const Math::Point2D& uv0 = sprite.texCoords[0];
            const float du0 = sprite.texCoords[1].x - uv0.x, dv0 = sprite.texCoords[1].y - uv0.y;
            const float du1 = sprite.texCoords[3].x - uv0.x, dv1 = sprite.texCoords[3].y - uv0.y;
            const Math::Vector3D& p0 = corners[0];
            const Math::Vector3D e0{corners[1].x - p0.x, corners[1].y - p0.y, corners[1].z - p0.z};
            const Math::Vector3D e1{corners[3].x - p0.x, corners[3].y - p0.y, corners[3].z - p0.z};
            for (int k = 0; k < count; ++k) {
                const float px = texels[k].x - t0.x, py = texels[k].y - t0.y;
                const float s = (px * vy - py * vx) / det;
                const float t = (ux * py - uy * px) / det;
                emit({p0.x + s * e0.x + t * e1.x, p0.y + s * e0.y + t * e1.y, p0.z + s * e0.z + t * e1.z},
                     {uv0.x + s * du0 + t * du1, uv0.y + s * dv0 + t * dv1});
            }
            emitted = count;
        }
    }
    if (emitted == 4) {
        // The unit quad's own triangles, vertex for vertex: the rasteriser
        // interpolates from a triangle's first vertex, so the same order
        // gives the same rounding.
        for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) arrays.indices.push_back(base + k);
        return;
    }
    for (int k = 1; k + 1 < emitted; ++k) {
        arrays.indices.push_back(base);
        arrays.indices.push_back(base + static_cast<std::uint32_t>(k));
        arrays.indices.push_back(base + static_cast<std::uint32_t>(k + 1));
    }
}

void RenderQueue::DrawBatchArrays(const BatchArrays& arrays, bool colors) {
    if (arrays.indices.empty()) return;
    Renderer::IRenderer& renderer = *renderer_;
    renderer.SetVertexPointer(arrays.positions.data());
    renderer.SetIndexPointer32(arrays.indices.data());
    renderer.SetNormalPointer(nullptr);
    renderer.SetColorPointer(colors ? arrays.colors.data() : nullptr);
    renderer.SetSecondaryColorPointer(nullptr);
    renderer.SetTexCoordPointer(0, arrays.texCoords.data());
    renderer.DrawRange(0, static_cast<int>(arrays.indices.size()) - 1);
    renderer.SetVertexPointer(nullptr);
    renderer.SetIndexPointer32(nullptr);
    renderer.SetColorPointer(nullptr);
    renderer.SetTexCoordPointer(0, nullptr);
}

void RenderQueue::DrawBackgrounds() {
    Renderer::IRenderer& renderer = *renderer_;
    const Renderer::ViewportRect viewport = renderer.GetViewport();
    const Math::Matrix4 savedView = renderer.GetViewMatrix();
    renderer.SetViewMatrix(Math::Matrix4::Identity());
    const Math::Matrix4 savedProjection = renderer.GetProjectionMatrix();
    renderer.SetProjectionMatrix(Math::Matrix4::Orthographic(
        static_cast<float>(viewport.x), static_cast<float>(viewport.x + viewport.width),
        static_cast<float>(viewport.y), static_cast<float>(viewport.y + viewport.height)));

    // Consecutive backgrounds that share texture, technique and pass set,
    // save and restore their states once.
    const std::size_t count = backgrounds_.size();
    const Renderer::ITexture* previousTexture = nullptr;
    const Renderer::Technique* previousTechnique = nullptr;
    const Renderer::Pass* previousPass = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const Background& background = backgrounds_[i];
        const DrawStates states(background.effect.Get());
        const Renderer::ITexture* texture = background.texture.Get();
        const Renderer::ITexture* nextTexture = nullptr;
        const Renderer::Technique* nextTechnique = nullptr;
        if (i + 1 < count) {
            nextTexture = backgrounds_[i + 1].texture.Get();
            nextTechnique = DrawStates(backgrounds_[i + 1].effect.Get()).technique.Get();
        }

        if (texture && texture != previousTexture) renderer.SetTexture(0, background.texture);
        if (states.technique && states.technique.Get() != previousTechnique) states.technique->SaveStates(renderer);
        if (states.pass && states.pass.Get() != previousPass) states.pass->Apply(renderer);

        renderer.SetWorldMatrix(background.worldMatrix);
        renderer.SetTextureMatrix(0, background.textureMatrix);
        renderer.SetColorPointer(nullptr);
        renderer.SetSecondaryColorPointer(nullptr);
        renderer.SetNormalPointer(nullptr);
        renderer.SetVertexPointer(Floats(background.vertices.data()));
        renderer.SetIndexPointer16(background.indices.data());
        renderer.SetTexCoordPointer(0, Floats(background.texCoords.data()));
        renderer.SetCurrentColor(background.color);
        renderer.SetPrimitiveType(Renderer::kPrimitiveTriangles);
        if (background.indexCount > 0) renderer.DrawRange(0, background.indexCount - 1);
        ClearArrays(renderer);

        if (states.technique && states.technique.Get() != nextTechnique) states.technique->RestoreStates(renderer);
        if (texture && texture != nextTexture) renderer.SetTexture(0, nullptr);

        previousTexture = texture;
        previousTechnique = states.technique.Get();
        previousPass = states.pass.Get();
    }

    renderer.SetTextureMatrix(0, Math::Matrix4::Identity());
    renderer.SetProjectionMatrix(savedProjection);
    renderer.SetViewMatrix(savedView);
}

void RenderQueue::DrawScreenSpace() {
    Renderer::IRenderer& renderer = *renderer_;
    const Renderer::DisplaySettings display = renderer.GetDisplaySettings();
    const float width = static_cast<float>(display.width);
    const float height = static_cast<float>(display.height);
    FullWindow window(renderer, display.width, display.height);

    SortByDepth(screenSpace_);

    const Math::Matrix4 savedView = renderer.GetViewMatrix();
    const Math::Matrix4 savedProjection = renderer.GetProjectionMatrix();
    const float aspect = display.height > 0 ? width / height : 1.0f;
    renderer.SetProjectionMatrix(Math::Matrix4::Perspective(kScreenFieldOfView, aspect, kScreenNear, kScreenFar));
    const float distance = height / (2.0f * std::tan(kScreenFieldOfView * 0.5f * 3.14159265358979f / 180.0f));
    renderer.SetViewMatrix(Math::Matrix4::Translation(0.0f, 0.0f, -distance));

    DrawSorted(screenSpace_);

    renderer.SetViewMatrix(savedView);
    renderer.SetProjectionMatrix(savedProjection);
    window.Restore();
}

void RenderQueue::Flush() {
    if (!renderer_) return;
    DrawBackgrounds();
    SortOpaque();
    DrawSorted(opaque_);
    SortByDepth(blended_);
    DrawSorted(blended_);
    if (IsLastViewport()) DrawScreenSpace();
    // Particles drawn at half resolution are over the frame when Flush ends.
    renderer_->CompositeReduced();
}

void RenderQueue::Clear() {
    opaque_.clear();
    blended_.clear();
    if (IsLastViewport()) screenSpace_.clear();
    backgrounds_.clear();
}

namespace {

// How many draws back a screen record looks for one it can join.
constexpr std::size_t kScreenLookBack = 32;
constexpr std::uint32_t kNoMember = 0xFFFFFFFFu;
constexpr float kFar = std::numeric_limits<float>::infinity();
// The variant of records that take their effect as it stands.
constexpr std::int32_t kNoVariant = std::numeric_limits<std::int32_t>::min();

bool SameColor(const Math::Color& a, const Math::Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Records are gathered in drawing order. A record that can be joined (drawn
// as triangles through identity matrices) looks back over the last draws for
// one of its effect, variant and texture; it joins that draw at its end when
// it overlaps no record of the draws in between, so that moving it before
// them changes no pixel (each draws only inside its own bounds). A record it
// overlaps, or one that cannot be joined (its bounds count as the whole
// window), stops the search.
//
// The effect state a record draws with stays the one it would have drawn
// with in order. A record that takes its effect as it stands inherits the
// variant of the last record before it that put one into that effect (whose
// PrepareEffect is called again for it), or none; no record moves past a draw
// of its effect with another variant. So the variants go into each effect in
// their order, and the effect is left as drawing in order leaves it.
void RenderQueue::GatherScreenBatches() {
    screenMembers_.clear();
    screenBatches_.clear();
    screenSetters_.clear();
    const Math::Matrix4 identity = Math::Matrix4::Identity();
    for (const SortEntry& entry : order_) {
        IScreenRecord* record = overlay_[entry.index].Get();
        const int indexCount = record->GetIndexCount();
        const std::uint16_t* indices = record->GetIndices();
        const Math::Vector3D* vertices = record->GetVertices();
        // Nothing to draw, or no states to draw it with.
        if (indexCount <= 0 || !indices || !vertices) continue;
        const Core::SmartPointer<Renderer::Effect> effect = record->GetEffect();
        if (!DrawStates(effect.Get()).Complete()) continue;

        ScreenMember member{record, {kFar, kFar, -kFar, -kFar}, 0, kNoMember, kNoMember};
        std::uint32_t most = 0;
        for (int i = 0; i < indexCount; ++i) most = std::max<std::uint32_t>(most, indices[i]);
        member.vertexCount = most + 1;
        bool finite = true;
        for (std::uint32_t v = 0; v <= most; ++v) {
            const Math::Vector3D& p = vertices[v];
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            member.bounds.left = std::min(member.bounds.left, p.x);
            member.bounds.bottom = std::min(member.bounds.bottom, p.y);
            member.bounds.right = std::max(member.bounds.right, p.x);
            member.bounds.top = std::max(member.bounds.top, p.y);
        }
        const bool joinable = screenBatching_ && finite && record->GetTexCoords() &&
                              record->GetPrimitiveType() == Renderer::kPrimitiveTriangles &&
                              record->GetWorldMatrix() == identity && record->GetTextureMatrix() == identity;
        if (!joinable) member.bounds = {-kFar, -kFar, kFar, kFar};

        Renderer::ITexture* texture = record->GetTexture().Get();
        const auto index = static_cast<std::uint32_t>(screenMembers_.size());
        std::int32_t variant = 0;
        ScreenSetter* setter = nullptr;
        for (ScreenSetter& s : screenSetters_)
            if (s.effect == effect.Get()) setter = &s;
        if (record->GetEffectVariant(variant)) {
            member.prepare = index;
            if (setter) {
                setter->member = index;
                setter->variant = variant;
            } else {
                screenSetters_.push_back({effect.Get(), index, variant});
            }
        } else if (setter) {
            member.prepare = setter->member;
            variant = setter->variant;
        } else {
            variant = kNoVariant;
        }
        screenMembers_.push_back(member);

        ScreenBatch* target = nullptr;
        for (std::size_t back = 0; joinable && back < kScreenLookBack && back < screenBatches_.size(); ++back) {
            ScreenBatch& batch = screenBatches_[screenBatches_.size() - 1 - back];
            if (batch.joinable && batch.effect == effect.Get() && batch.texture == texture && batch.variant == variant) {
                target = &batch;
                break;
            }
            bool blocked = batch.effect == effect.Get() && batch.variant != variant;
            if (!blocked && batch.bounds.Overlaps(member.bounds))
                for (std::uint32_t m = batch.head; m != kNoMember && !blocked; m = screenMembers_[m].next)
                    blocked = screenMembers_[m].bounds.Overlaps(member.bounds);
            if (blocked) break;
        }
        if (target) {
            screenMembers_[target->tail].next = index;
            target->tail = index;
            ++target->count;
            ScreenBounds& b = target->bounds;
            b = {std::min(b.left, member.bounds.left), std::min(b.bottom, member.bounds.bottom),
                 std::max(b.right, member.bounds.right), std::max(b.top, member.bounds.top)};
        } else {
            screenBatches_.push_back({effect.Get(), texture, variant, joinable, member.bounds, index, index, 1});
        }
    }
}

void RenderQueue::DrawScreenBatch(const ScreenBatch& batch, ActiveStates& active, std::int32_t& activeVariant) {
    Renderer::IRenderer& renderer = *renderer_;
    IScreenRecord& head = *screenMembers_[batch.head].record;
    // A variant goes into the effect's states, which must then be applied
    // anew.
    if (batch.variant != activeVariant) EndStates(active);
    if (const std::uint32_t prepare = screenMembers_[batch.head].prepare; prepare != kNoMember)
        screenMembers_[prepare].record->PrepareEffect();
    if (!BeginStates(batch.effect, head.GetTexture(), false, active)) return;
    activeVariant = batch.variant;
    renderer.SetPrimitiveType(head.GetPrimitiveType());
    statistics_.screenRecords += static_cast<int>(batch.count);
    ++statistics_.screenDraws;

    if (batch.count == 1) {
        renderer.SetWorldMatrix(head.GetWorldMatrix());
        renderer.SetTextureMatrix(0, head.GetTextureMatrix());
        renderer.SetColorPointer(nullptr);
        renderer.SetSecondaryColorPointer(nullptr);
        renderer.SetNormalPointer(nullptr);
        renderer.SetVertexPointer(Floats(head.GetVertices()));
        renderer.SetIndexPointer16(head.GetIndices());
        renderer.SetTexCoordPointer(0, Floats(head.GetTexCoords()));
        renderer.SetCurrentColor(head.GetColor());
        renderer.DrawRange(0, head.GetIndexCount() - 1);
        ClearArrays(renderer);
        return;
    }

    // One array of every member's vertices, its indices moved past those
    // before it; one colour for all, or a colour per vertex.
    const Math::Color color = head.GetColor();
    bool oneColor = true;
    for (std::uint32_t m = batch.head; m != kNoMember && oneColor; m = screenMembers_[m].next)
        oneColor = SameColor(screenMembers_[m].record->GetColor(), color);
    BatchArrays& arrays = screenArrays_;
    arrays.Clear();
    for (std::uint32_t m = batch.head; m != kNoMember; m = screenMembers_[m].next) {
        const ScreenMember& member = screenMembers_[m];
        const IScreenRecord& record = *member.record;
        const auto base = static_cast<std::uint32_t>(arrays.positions.size() / 3);
        const Math::Vector3D* vertices = record.GetVertices();
        const Math::Point2D* texCoords = record.GetTexCoords();
        const Math::Color c = record.GetColor();
        for (std::uint32_t v = 0; v < member.vertexCount; ++v) {
            arrays.positions.insert(arrays.positions.end(), {vertices[v].x, vertices[v].y, vertices[v].z});
            arrays.texCoords.insert(arrays.texCoords.end(), {texCoords[v].x, texCoords[v].y});
            if (!oneColor) arrays.colors.insert(arrays.colors.end(), {c.r, c.g, c.b, c.a});
        }
        const std::uint16_t* indices = record.GetIndices();
        const int indexCount = record.GetIndexCount();
        for (int i = 0; i < indexCount; ++i) arrays.indices.push_back(base + indices[i]);
    }
    const Math::Matrix4 identity = Math::Matrix4::Identity();
    renderer.SetWorldMatrix(identity);
    renderer.SetTextureMatrix(0, identity);
    renderer.SetCurrentColor(color);
    DrawBatchArrays(arrays, !oneColor);
}

void RenderQueue::DrawScreenObjects() {
    if (!renderer_) {
        overlay_.clear();
        return;
    }
    Renderer::IRenderer& renderer = *renderer_;

    order_.clear();
    for (std::size_t i = 0; i < overlay_.size(); ++i)
        order_.push_back({nullptr, nullptr, 0, SortableDepth(overlay_[i]->GetDepth()), static_cast<std::uint32_t>(i)});
    std::sort(order_.begin(), order_.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.index < b.index;
    });
    GatherScreenBatches();

    const Renderer::DisplaySettings display = renderer.GetDisplaySettings();
    FullWindow window(renderer, display.width, display.height);
    const Math::Matrix4 savedView = renderer.GetViewMatrix();
    renderer.SetViewMatrix(Math::Matrix4::Identity());
    const Math::Matrix4 savedProjection = renderer.GetProjectionMatrix();
    renderer.SetProjectionMatrix(
        Math::Matrix4::Orthographic(0.0f, static_cast<float>(display.width), 0.0f, static_cast<float>(display.height)));

    ActiveStates active;
    std::int32_t activeVariant = kNoVariant;
    for (const ScreenBatch& batch : screenBatches_) DrawScreenBatch(batch, active, activeVariant);
    EndStates(active);

    renderer.SetTextureMatrix(0, Math::Matrix4::Identity());
    renderer.SetProjectionMatrix(savedProjection);
    renderer.SetViewMatrix(savedView);
    window.Restore();
    // Drawn: nothing may name the records any more.
    screenMembers_.clear();
    screenBatches_.clear();
    overlay_.clear();
}

}  // namespace Engine
