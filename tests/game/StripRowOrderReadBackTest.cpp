// The resource generator and the sprite engine agree on where a strip's
// frames lie (under Xvfb): the generator's row-order strip (3 x 3 cells, 7
// frames, each frame one flat colour, written with the same layout as every
// strip) is drawn through Engine::Sprite frame by frame, with frame i at
// column i mod 3 and row i div 3 as the game's strips are cut, and the read
// back colour is frame i's. Frame 0 is the bottom-left cell of the picture.

#include "Engine_Camera.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"
#include "Renderer_TextureCache.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kSize = 128;
constexpr int kColumns = 3, kFrames = 7, kCell = 32;

// The generator's colour of frame i (resgen_pictures.row_order_colour).
RendererTest::Rgb FrameColour(int i) { return {30 + 25 * i, 220 - 20 * i, i % 2 ? 200 : 50}; }

TEST(StripRowOrderReadBack, FrameIIsTheCellTheEngineCuts) {
    RendererTest::GLWindow window(kSize, kSize);
    ASSERT_TRUE(window.Counted());
    auto texture = Renderer::GetTexture(std::string(GAME_REVIEW_DIR) + "/row_order_strip.png", false);
    ASSERT_TRUE(texture);
    std::vector<Engine::SpriteAnimation::Frame> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back({i % kColumns, i / kColumns, 1.0f});
    SmartPointer<Engine::SpriteAnimation> animation(
        ENGINE_NEW Engine::SpriteAnimation(texture, kCell, kCell, frames));
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(window.Counted().Get()));
        SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
        // One unit one pixel at the sprite's depth.
        const float distance = kSize / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
        cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, distance));
        SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
        cameraGroup->AddChild(camera);
        scene->AddChild(cameraGroup);
        SmartPointer<Engine::Sprite> sprite(ENGINE_NEW Engine::Sprite({animation}));
        sprite->SetCurrentFrameIndex(i, true);
        scene->AddChild(sprite);
        SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kSize, kSize));
        scene->MakeCurrentAndUpdate(0.0f);
        scene->ClearBackBuffer({0, 0, 0, 1});
        scene->viewportCount = 1;
        scene->currentViewport = 0;
        scene->Render(camera, viewport);
        const auto pixels = window.Counted()->ReadPixels();
        EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(pixels, kSize, kSize / 2, kSize / 2), FrameColour(i), 3));
    }
}

}  // namespace
