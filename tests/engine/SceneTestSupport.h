#pragma once
// Small helpers shared by the scene-graph tests.

#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "Math_Matrix4.h"
#include "RecordingRenderer.h"
#include "Renderer_ITexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SceneTest {

// A texture of a given pixel size that never touches GL.
class SizedTexture : public Renderer::ITexture {
public:
    SizedTexture(int width, int height) : width_(width), height_(height) {}
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    int GetFormat() const override { return 0; }
    int GetType() const override { return 1; }
    std::uint32_t GetHandle() const override { return 0; }
    void Reload() override {}
    void ReleaseHandle() override {}
    bool HasMipmaps() const override { return false; }

private:
    int width_;
    int height_;
};

inline Core::SmartPointer<Renderer::ITexture> MakeTexture(int width, int height) {
    return Core::SmartPointer<Renderer::ITexture>(ENGINE_NEW SizedTexture(width, height));
}

// An animation of `count` frames in one row, each lasting `duration`.
inline Core::SmartPointer<Engine::SpriteAnimation> MakeAnimation(int count, float duration,
                                                                 const Core::SmartPointer<Renderer::ITexture>& texture =
                                                                     nullptr,
                                                                 int frameWidth = 32, int frameHeight = 32) {
    std::vector<Engine::SpriteAnimation::Frame> frames;
    for (int i = 0; i < count; ++i) frames.push_back({i, 0, duration});
    return Core::SmartPointer<Engine::SpriteAnimation>(
        ENGINE_NEW Engine::SpriteAnimation(texture, frameWidth, frameHeight, frames));
}

inline Core::SmartPointer<Engine::TransformationGroup> MakeGroup(const Math::Matrix4& local = Math::Matrix4()) {
    Core::SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
    group->SetLocalMatrix(local);
    return group;
}

inline bool IsFinite(const Math::Matrix4& m) {
    for (float e : m.m)
        if (!std::isfinite(e)) return false;
    return true;
}

inline void ExpectNear(const Math::Vector3D& p, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

// A scene graph over a recording renderer of 400 x 300, with a camera 500
// units up the z axis and one viewport over the window.
class RecordingScene : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = RendererTest::CreateRecordingRenderer(Renderer::DisplaySettings(400, 300));
        scene.Reset(ENGINE_NEW Engine::SceneGraph(renderer.Get()));
        cameraGroup = MakeGroup(Math::Matrix4::Translation(0.0f, 0.0f, 500.0f));
        camera.Reset(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
        cameraGroup->AddChild(camera);
        scene->AddChild(cameraGroup);
        viewport.Reset(ENGINE_NEW Engine::Viewport(0, 0, 400, 300));
        scene->viewportCount = 1;
    }

    // One update and render of the whole scene: builds the frustum that
    // nodes cull against when drawn on their own.
    void RenderOnce() {
        scene->MakeCurrentAndUpdate(0.0f);
        scene->Render(camera, viewport);
    }

    Engine::RenderQueue& Queue() { return scene->GetRenderQueue(); }

    Core::SmartPointer<RendererTest::RecordingRenderer> renderer;
    Core::SmartPointer<Engine::SceneGraph> scene;
    Core::SmartPointer<Engine::TransformationGroup> cameraGroup;
    Core::SmartPointer<Engine::Camera> camera;
    Core::SmartPointer<Engine::Viewport> viewport;
};

}  // namespace SceneTest
