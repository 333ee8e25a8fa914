#pragma once
// Engine::SceneGraph: the root group of the node tree. It owns the render
// queue, knows the renderer, and carries the two counters the framework sets
// while one frame is rendered into several viewports: screen-space items are
// drawn only while the last viewport is rendered.
//
// One frame: MakeCurrentAndUpdate(dt) once; ClearBackBuffer when the level
// asks; then, with viewportCount set, for each viewport i: currentViewport =
// i and Render(camera, viewport). The GUI draws its screen records after.
//
// The scene graph constructed, copied or made current last is the current
// one: the sprite, text and particle leaves cull against its frustum copy.
//
// A scene graph reports the class name and size of a group and is streamed
// as an empty group: its tree is not part of the stream (the framework saves
// its layers itself), but a node saved with it as parent reads back cleanly.

#include "Engine_Camera.h"
#include "Engine_Group.h"
#include "Engine_RenderQueue.h"
#include "Engine_Viewport.h"
#include "Math_Color.h"
#include "Math_Frustum.h"
#include "Renderer_Effect.h"
#include "Renderer_IRenderer.h"

#include <cstdint>

namespace Engine {

class SceneGraph : public Group {
public:
    // Builds the render queue (which becomes current) with the renderer
    // (not counted; none draws nothing) and becomes current.
    explicit SceneGraph(Renderer::IRenderer* renderer);
    // The children cloned, the renderer and counters copied; a render queue
    // of its own with the same renderer (current), its own debug effect; the
    // copy visits its children with itself and becomes current.
    SceneGraph(const SceneGraph& other);
    // Stops being current when it is.
    ~SceneGraph() override;

    SceneGraph* Clone() const override { return ENGINE_NEW SceneGraph(*this); }

    // An empty group record: identity world matrix, no parent, the flags, the
    // name and no children.
    void Save(Core::File& file) override;
    // Reads such a record and keeps nothing of it; anything else (a parent,
    // children) fails the file.
    void Load(Core::File& file) override;

    int GetType() const override { return kTypeSceneGraph; }
    // Callback, controllers, the bounding volume at the identity, then the
    // children in order; a root merges into nothing.
    void Update(float dt) override;
    // The debug box when show-bounds is set.
    void Draw() override;

    // Called by nothing here; for subclasses.
    virtual void OnRender() {}
    // Flushes the current render queue, then clears it.
    virtual void Flush();
    // Becomes the current scene graph, then updates the whole tree.
    virtual void MakeCurrentAndUpdate(float dt);

    using Group::Render;
    // One viewport of the frame: the queue's camera, the viewport applied,
    // the camera begun, the frustum copied, the tree walked (leaves submit),
    // the viewport cleared, its background submitted, the queue flushed, the
    // camera ended and the viewport restored. Nothing without a camera, a
    // viewport or a renderer.
    void Render(const Core::SmartPointer<Camera>& camera, const Core::SmartPointer<Viewport>& viewport);
    // Clears the whole window's colour buffer with `color`.
    void ClearBackBuffer(const Math::Color& color);

    // The scene graph constructed, copied or made current last; none once
    // it is destroyed.
    static SceneGraph* GetCurrent();

    const Math::Frustum& GetFrustum() const { return frustum_; }
    Renderer::IRenderer* GetRenderer() const { return renderer_; }
    RenderQueue& GetRenderQueue() { return renderQueue_; }
    // Made on first use.
    const Core::SmartPointer<Renderer::Effect>& GetDebugEffect() const;

    // Set by whoever renders the frame.
    std::int32_t viewportCount = 0;
    std::int32_t currentViewport = 0;

private:
    Math::Frustum frustum_;
    Renderer::IRenderer* renderer_;
    mutable Core::SmartPointer<Renderer::Effect> debugEffect_;
    RenderQueue renderQueue_;
};

// True when there is a current scene graph and `box` lies outside its
// frustum; what the leaves cull with.
bool IsOutsideCurrentFrustum(const Math::BoundingBox& box);

}  // namespace Engine
