#include "Engine_RenderQueue.h"

#include "Renderer_EffectFactory.h"
#include "Renderer_Enumerations.h"
#include "Renderer_Pass.h"
#include "Renderer_ScissorState.h"
#include "Renderer_Technique.h"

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

bool RenderQueue::AcceptsMeshItem(const RenderItem& item) const {
    return item.effect && item.subMeshIndex >= 0 && item.subMeshIndex < item.mesh->GetSubMeshCount();
}

void RenderQueue::Submit(RenderItem& item) {
    const bool last = IsLastViewport();
    if (item.spriteQuad) {
        item.effect = spriteEffect_;
        item.mesh = unitQuad_;
        if (!AcceptsMeshItem(item)) return;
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
    if (object && object->IsRenderable()) overlay_.push_back(object);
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
            if (end - i > 1) {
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
}

void RenderQueue::DrawSpriteBatch(List<RenderItem>& items, std::size_t first, std::size_t end,
                                  ActiveStates& active) {
    Renderer::IRenderer& renderer = *renderer_;
    RenderItem& head = items[order_[first].index];
    spriteEffect_->SetTexture(1, head.texture);
    renderer.SetPrimitiveType(Renderer::kPrimitiveTriangles);
    if (!BeginStates(spriteEffect_.Get(), head.texture, false, active)) return;

    // The unit quad's triangles, each sprite's through its own world and
    // texture matrices, in its own colour.
    const std::vector<Math::Vector3D>& corners = unitQuad_->GetVertices();
    const std::vector<Math::Point2D>& uvs = unitQuad_->GetTexCoords();
    const std::vector<std::uint32_t>& indices = unitQuad_->GetIndices();
    const SubMesh quad = unitQuad_->GetSubMesh(0);
    const std::size_t perQuad = static_cast<std::size_t>(quad.last - quad.first + 1);
    const std::size_t vertices = perQuad * (end - first);
    batchPositions_.resize(vertices * 3);
    batchColors_.resize(vertices * 4);
    batchTexCoords_.resize(vertices * 2);
    float* position = batchPositions_.data();
    float* color = batchColors_.data();
    float* uv = batchTexCoords_.data();
    for (std::size_t i = first; i < end; ++i) {
        const RenderItem& item = items[order_[i].index];
        const float* w = item.worldMatrix.m;
        const float* t = item.textureMatrix.m;
        for (std::size_t k = 0; k < perQuad; ++k) {
            const std::uint32_t index = indices[static_cast<std::size_t>(quad.first) + k];
            const Math::Vector3D& v = corners[index];
            position[0] = w[0] * v.x + w[4] * v.y + w[8] * v.z + w[12];
            position[1] = w[1] * v.x + w[5] * v.y + w[9] * v.z + w[13];
            position[2] = w[2] * v.x + w[6] * v.y + w[10] * v.z + w[14];
            position += 3;
            const Math::Point2D& c = uvs[index];
            const float q = t[3] * c.x + t[7] * c.y + t[15];
            const float s = t[0] * c.x + t[4] * c.y + t[12];
            const float r = t[1] * c.x + t[5] * c.y + t[13];
            uv[0] = q == 1.0f || q == 0.0f ? s : s / q;
            uv[1] = q == 1.0f || q == 0.0f ? r : r / q;
            uv += 2;
            color[0] = item.color.r;
            color[1] = item.color.g;
            color[2] = item.color.b;
            color[3] = item.color.a;
            color += 4;
        }
    }

    renderer.SetWorldMatrix(Math::Matrix4::Identity());
    renderer.SetTextureMatrix(0, Math::Matrix4::Identity());
    renderer.SetVertexPointer(batchPositions_.data());
    renderer.SetIndexPointer32(nullptr);
    renderer.SetNormalPointer(nullptr);
    renderer.SetColorPointer(batchColors_.data());
    renderer.SetSecondaryColorPointer(nullptr);
    renderer.SetTexCoordPointer(0, batchTexCoords_.data());
    renderer.DrawRange(0, static_cast<int>(vertices) - 1);
    renderer.SetVertexPointer(nullptr);
    renderer.SetColorPointer(nullptr);
    renderer.SetTexCoordPointer(0, nullptr);
    // The colour array leaves the current colour undefined: the last item's
    // is the one the renderer has on record.
    renderer.SetCurrentColor(items[order_[end - 1].index].color);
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
}

void RenderQueue::Clear() {
    opaque_.clear();
    blended_.clear();
    if (IsLastViewport()) screenSpace_.clear();
    backgrounds_.clear();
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

    const Renderer::DisplaySettings display = renderer.GetDisplaySettings();
    FullWindow window(renderer, display.width, display.height);
    const Math::Matrix4 savedView = renderer.GetViewMatrix();
    renderer.SetViewMatrix(Math::Matrix4::Identity());
    const Math::Matrix4 savedProjection = renderer.GetProjectionMatrix();
    renderer.SetProjectionMatrix(
        Math::Matrix4::Orthographic(0.0f, static_cast<float>(display.width), 0.0f, static_cast<float>(display.height)));

    for (const SortEntry& entry : order_) {
        // Held while drawing: a hook may let go of the object.
        const Core::SmartPointer<IScreenRecord> object = overlay_[entry.index];
        const Core::SmartPointer<Renderer::Effect> effect = object->GetEffect();
        const DrawStates states(effect.Get());
        if (!states.Complete()) continue;
        const Core::SmartPointer<Renderer::ITexture> texture = object->GetTexture();
        object->PrepareEffect();
        if (texture) renderer.SetTexture(0, texture);
        states.technique->SaveStates(renderer);
        states.pass->Apply(renderer);
        renderer.SetWorldMatrix(object->GetWorldMatrix());
        renderer.SetTextureMatrix(0, object->GetTextureMatrix());
        renderer.SetColorPointer(nullptr);
        renderer.SetSecondaryColorPointer(nullptr);
        renderer.SetNormalPointer(nullptr);
        renderer.SetVertexPointer(Floats(object->GetVertices()));
        renderer.SetIndexPointer16(object->GetIndices());
        renderer.SetTexCoordPointer(0, Floats(object->GetTexCoords()));
        renderer.SetCurrentColor(object->GetColor());
        renderer.SetPrimitiveType(object->GetPrimitiveType());
        const int indexCount = object->GetIndexCount();
        if (indexCount > 0) renderer.DrawRange(0, indexCount - 1);
        ClearArrays(renderer);
        states.technique->RestoreStates(renderer);
        if (texture) renderer.SetTexture(0, nullptr);
    }

    renderer.SetTextureMatrix(0, Math::Matrix4::Identity());
    renderer.SetProjectionMatrix(savedProjection);
    renderer.SetViewMatrix(savedView);
    window.Restore();
    overlay_.clear();
}

}  // namespace Engine
