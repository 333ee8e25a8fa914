#pragma once
// Engine::Camera: a leaf holding a perspective projection. Like every leaf it
// takes its position and orientation from its parent (a transformation group
// places it). The scene graph renders each viewport with that viewport's
// camera: Begin sets the renderer's projection and view and rebuilds the
// frustum the leaves cull against; End puts the renderer's matrices back.
//
// A camera saves and loads as a plain node and reports the node's class name
// and size: its own fields are not part of the stream.

#include "Engine_Mesh.h"
#include "Engine_Node.h"
#include "Math_Frustum.h"
#include "Renderer_Effect.h"
#include "Renderer_IRenderer.h"

namespace Engine {

class Camera : public Node {
public:
    // Vertical field of view in degrees; the framework uses near 0.1 and far
    // 10000.
    explicit Camera(float fieldOfView = 45.0f, float nearPlane = 0.1f, float farPlane = 10000.0f);
    // Every field; the debug effect is shared and the frustum mesh copied.
    Camera(const Camera& other);

    Camera* Clone() const override { return ENGINE_NEW Camera(*this); }

    int GetType() const override { return kTypeCamera; }
    // Callback, controllers, the parent's world matrix, the bounding volume
    // moved by it, the merge into the parent.
    void Update(float dt) override;
    // The debug box when show-bounds is set, the frustum when show-frustum
    // is set.
    void Draw() override;
    void DrawTree() override { Draw(); }

    void SetFOV(float degrees) { fieldOfView_ = degrees; }
    float GetFOV() const { return fieldOfView_; }
    float GetNear() const { return near_; }
    float GetFar() const { return far_; }
    void SetShowFrustum(bool show) { showFrustum_ = show; }
    bool GetShowFrustum() const { return showFrustum_; }

    // The frustum as the last Begin built it.
    const Math::Frustum& GetFrustumReference() const { return frustum_; }
    // The frustum for a viewport of width x height, moved by the camera's
    // world matrix.
    void GetFrustum(Math::Frustum& out, int width, int height) const;
    // Where the parent's world matrix puts the origin.
    Math::Vector3D GetPosition() const;

    // Saves the renderer's projection and view, then sets the projection for
    // a viewport of width x height and the view to the inverse of the world
    // matrix; the frustum is rebuilt from them.
    void Begin(Renderer::IRenderer& renderer, int width, int height);
    // Restores the projection, then the view, saved by Begin.
    void End(Renderer::IRenderer& renderer);

    // width / height; a height of 0 or less counts as 1, so that an empty
    // viewport never gives a NaN projection and frustum.
    static float AspectRatio(int width, int height);

    // Both made on first use (debug drawing is rare); copies share the
    // effect and clone the mesh once made.
    const Core::SmartPointer<Mesh>& GetFrustumMesh() const;
    const Core::SmartPointer<Renderer::Effect>& GetDebugEffect() const;

private:
    Math::Matrix4 Projection(int width, int height) const;

    mutable Core::SmartPointer<Renderer::Effect> debugEffect_;
    float fieldOfView_;
    Math::Matrix4 savedProjection_;
    Math::Matrix4 savedView_;
    Math::Frustum frustum_;
    mutable Core::SmartPointer<Mesh> frustumMesh_;
    bool showFrustum_ = false;
    float near_;
    float far_;
};

}  // namespace Engine
