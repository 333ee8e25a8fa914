#pragma once
// One frame of a strip drawn through Engine::Sprite in a square window of
// the real renderer and read back, for the strips' read-back tests (under
// Xvfb): the camera makes one unit one pixel at the sprite's depth, with
// the window's centre on the origin.

#include "Engine_Camera.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace StripReadBack {

// Frame `frame` of the animation drawn under the transformation `place`
// over the background colour in the size x size window; the frame read back
// (RGB, rows from the bottom).
inline std::vector<std::uint8_t> DrawFrame(RendererTest::GLWindow& window, int size,
                                           const Core::SmartPointer<Engine::SpriteAnimation>& animation, int frame,
                                           const Math::Matrix4& place, const Math::Color& background) {
    using Core::SmartPointer;
    SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(window.Counted().Get()));
    SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
    const float distance = static_cast<float>(size) / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
    cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, distance));
    SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    cameraGroup->AddChild(camera);
    scene->AddChild(cameraGroup);
    SmartPointer<Engine::TransformationGroup> placed(ENGINE_NEW Engine::TransformationGroup());
    placed->SetLocalMatrix(place);
    SmartPointer<Engine::Sprite> sprite(ENGINE_NEW Engine::Sprite({animation}));
    sprite->SetCurrentFrameIndex(frame, true);
    placed->AddChild(sprite);
    scene->AddChild(placed);
    SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, size, size));
    scene->MakeCurrentAndUpdate(0.0f);
    scene->ClearBackBuffer(background);
    scene->viewportCount = 1;
    scene->currentViewport = 0;
    scene->Render(camera, viewport);
    return window.Counted()->ReadPixels();
}

}  // namespace StripReadBack
