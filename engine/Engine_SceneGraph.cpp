/*
 * Implements the root of the node tree: a file-level pointer tracks which scene graph is current,
 * the graph streams itself as an empty group record and rejects records carrying a parent or
 * children, and Render draws one viewport by walking the tree into the render queue and flushing
 * it. The current pointer is set by construction, copying and MakeCurrentAndUpdate, and is read by
 * IsOutsideCurrentFrustum. Leaves therefore cull against the frustum copied in the latest Render
 * of whichever graph is current.
 */
#include "Engine_SceneGraph.h"

#include "Core_File.h"
#include "Math_Common.h"
#include "Renderer_EffectFactory.h"

namespace Engine {

namespace {

// Not owned; only the destructor of the graph it names clears it, so destroying a graph that is
// not current leaves it alone.
SceneGraph* g_current = nullptr;

}  // namespace

SceneGraph::SceneGraph(Renderer::IRenderer* renderer) : renderer_(renderer) {
    renderQueue_.SetRenderer(renderer_);
    // The queue gets the addresses, not the values, of the two public counters, so it sees
    // whatever the frame loop writes into them later.
    renderQueue_.SetViewportCounters(&viewportCount, &currentViewport);
    g_current = this;
}

SceneGraph::SceneGraph(const SceneGraph& other)
    : Group(other),
      viewportCount(other.viewportCount),
      currentViewport(other.currentViewport),
      renderer_(other.renderer_) {
    // The copy's queue draws through the same renderer; without it its
    // first flush would have nothing to draw with.
    renderQueue_.SetRenderer(renderer_);
    // Points at this copy's counters, not the source's, so each graph's queue reads its own
    // viewport state.
    renderQueue_.SetViewportCounters(&viewportCount, &currentViewport);
    for (const auto& child : children_) child->Visit(this);
    g_current = this;
}

SceneGraph::~SceneGraph() {
    if (g_current == this) g_current = nullptr;
}

SceneGraph* SceneGraph::GetCurrent() { return g_current; }

void SceneGraph::Save(Core::File& file) {
    file << Math::Matrix4();
    // Load expects this null parent reference to read back as a zero byte.
    file.WriteObject(nullptr);
    file << streamFlag_ << mergeIntoParent_ << showBounds_ << visible_ << screenSpace_;
    file << name_;
    // Zero children; Load fails the file on any other count.
    file << std::uint32_t{0};
}

void SceneGraph::Load(Core::File& file) {
    Math::Matrix4 world;
    file >> world;
    std::uint8_t presence = 1;
    file >> presence;
    std::uint8_t flags[5] = {};
    for (std::uint8_t& flag : flags) file >> flag;
    Core::String name;
    std::uint32_t children = 1;
    file >> name >> children;
    // An already failed file stays failed; otherwise a parent or any child fails it, because this
    // graph's tree is never streamed.
    if (!file.HasFailed() && (presence != 0 || children != 0)) file.SetFailed();
}

void SceneGraph::Update(float dt) {
    RunUpdateCallback(dt);
    UpdateControllers(dt);
    UpdateWithWorld(worldMatrix_, dt, false);
}

void SceneGraph::Draw() {
    if (showBounds_) SubmitDebugBox(boundingVolume_, GetDebugEffect());
}

const Core::SmartPointer<Renderer::Effect>& SceneGraph::GetDebugEffect() const {
    // Created lazily in a const getter through the mutable member, so a graph that never shows
    // bounds never makes the effect.
    if (!debugEffect_) debugEffect_ = Renderer::CreateTranslucentEffect();
    return debugEffect_;
}

void SceneGraph::Flush() {
    // Acts on whichever queue is current, which need not be this graph's own renderQueue_.
    if (RenderQueue* queue = RenderQueue::GetCurrent()) {
        queue->Flush();
        queue->Clear();
    }
}

void SceneGraph::MakeCurrentAndUpdate(float dt) {
    g_current = this;
    Update(dt);
}

void SceneGraph::Render(const Core::SmartPointer<Camera>& camera, const Core::SmartPointer<Viewport>& viewport) {
    if (!camera || !viewport || !renderer_) return;
    Renderer::IRenderer& renderer = *renderer_;
    if (RenderQueue* queue = RenderQueue::GetCurrent()) queue->SetCamera(camera);
    viewport->Apply(renderer);
    camera->Begin(renderer, viewport->GetWidth(), viewport->GetHeight());
    // Copied so that IsOutsideCurrentFrustum culls against this viewport's frustum while the tree
    // walk submits.
    frustum_ = camera->GetFrustumReference();
    Render(frustum_);
    // The queue is flushed only after the clear and the background submission, not straight after
    // the walk.
    viewport->ClearAll(renderer);
    viewport->DrawBackground();
    Flush();
    camera->End(renderer);
    viewport->Restore(renderer);
}

void SceneGraph::ClearBackBuffer(const Math::Color& color) {
    if (!renderer_) return;
    const Renderer::DisplaySettings settings = renderer_->GetDisplaySettings();
    // Covers the full display size; applied and restored around the clear, so the earlier viewport
    // state comes back.
    Viewport window(0, 0, settings.width, settings.height);
    window.Apply(*renderer_);
    window.SetClearColor(color);
    window.ClearAll(*renderer_);
    window.Restore(*renderer_);
}

bool IsOutsideCurrentFrustum(const Math::BoundingBox& box) {
    const SceneGraph* current = SceneGraph::GetCurrent();
    // Only a kOutside result culls, so boxes that straddle the frustum are kept; with no current
    // graph nothing is culled.
    return current && current->GetFrustum().Classify(box) == Math::kOutside;
}

}  // namespace Engine
