// Records that cannot change a pixel are left out of the frame: a sprite whose
// opacity is 0 (the sprite effect blends by alpha), a sprite folded flat by a
// scale of 0, and a screen record of alpha 0 under an effect that blends by
// alpha. Read back under Xvfb: the picture is the same, pixel for pixel, with
// and without such a sprite over a scene; at opacity 0.5 it draws.

#include "Engine_Camera.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_ScreenObject.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"
#include "Renderer_AlphaBlendingState.h"
#include "Renderer_DepthBufferState.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_Pass.h"
#include "Renderer_Technique.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kCell = 32;

float PixelDistance(int height) {
    return static_cast<float>(height) / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
}

// A 32 x 32 picture: a ramp, opaque but for a clear corner.
std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(40 + 6 * x), static_cast<std::uint8_t>(250 - 7 * y),
                                         90, static_cast<std::uint8_t>(x < 8 && y < 8 ? 0 : 255)});
    return pixels;
}

struct Cover {
    float opacity = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
};

// Twelve sprites over the window and, when asked, a window-sized sprite in
// front of them; drawn in one frame and read back.
std::vector<std::uint8_t> Draw(Renderer::IRenderer* renderer, const SmartPointer<Renderer::ITexture>& picture,
                               std::optional<Cover> cover) {
    SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(renderer));
    SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
    cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, PixelDistance(kHeight)));
    SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    cameraGroup->AddChild(camera);
    scene->AddChild(cameraGroup);
    auto add = [&](const Math::Matrix4& placement, float opacity, const Math::Color& tint) {
        SmartPointer<Engine::SpriteAnimation> animation(
            ENGINE_NEW Engine::SpriteAnimation(picture, kCell, kCell, {{0, 0, 1.0f}}));
        SmartPointer<Engine::Sprite> sprite(ENGINE_NEW Engine::Sprite({animation}));
        sprite->SetModulationColor(tint);
        sprite->SetOpacity(opacity);
        SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
        group->SetLocalMatrix(placement);
        group->AddChild(sprite);
        scene->AddChild(group);
    };
    for (int i = 0; i < 12; ++i)
        add(Math::Matrix4::Translation(-130.0f + 24.0f * static_cast<float>(i), -80.0f + 14.0f * static_cast<float>(i),
                                       0.01f * static_cast<float>(i)) *
                Math::Matrix4::RotationZ(17.0f * static_cast<float>(i)) * Math::Matrix4::Scaling(2.0f, 2.0f, 1.0f),
            i % 4 == 3 ? 0.6f : 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    if (cover) {
        // In front of the pile, a little larger than the window, tinted dark
        // as a fade is.
        add(Math::Matrix4::Translation(0.0f, 0.0f, 1.0f) *
                Math::Matrix4::Scaling(cover->scaleX * 11.0f, cover->scaleY * 8.0f, 1.0f),
            cover->opacity, {0.1f, 0.0f, 0.2f, 1.0f});
    }
    SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight));
    viewport->SetClearColor({0.1f, 0.2f, 0.3f, 1.0f});
    scene->MakeCurrentAndUpdate(0.0f);
    scene->ClearBackBuffer({0, 0, 0, 1});
    scene->viewportCount = 1;
    scene->currentViewport = 0;
    scene->Render(camera, viewport);
    return renderer->ReadPixels();
}

int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
    return count;
}

TEST(ClearSpriteReadBack, AnInvisibleCoverLeavesThePictureAsItWasAndHalfOpaqueItDraws) {
    RendererTest::GLWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Counted());
    TestSupport::TempFolder folder("clear_sprite");
    for (const bool mipmaps : {false, true}) {
        SCOPED_TRACE(mipmaps ? "mipmaps" : "no mipmaps");
        const std::string path = folder.Path(mipmaps ? "picture_mipmapped.png" : "picture.png");
        ASSERT_TRUE(TestSupport::WriteImage(path, kCell, kCell, Picture()));
        auto picture = Renderer::GetTexture(path, mipmaps);
        ASSERT_TRUE(picture);
        Renderer::IRenderer* renderer = window.Counted().Get();
        const auto bare = Draw(renderer, picture, std::nullopt);
        ASSERT_EQ(bare.size(), static_cast<std::size_t>(kWidth * kHeight * 3));

        struct Case {
            const char* what;
            Cover cover;
            bool changes;
        };
        const Case cases[] = {
            {"opacity 0", {0.0f, 1.0f, 1.0f}, false},
            {"opacity below 0", {-0.5f, 1.0f, 1.0f}, false},
            {"no width", {1.0f, 0.0f, 1.0f}, false},
            {"no height", {1.0f, 1.0f, 0.0f}, false},
            {"opacity 0.5", {0.5f, 1.0f, 1.0f}, true},
            {"faintly visible", {0.02f, 1.0f, 1.0f}, true},
        };
        for (const Case& c : cases) {
            const int differing = DifferingPixels(Draw(renderer, picture, c.cover), bare);
            if (c.changes) {
                EXPECT_GT(differing, kWidth * kHeight / 2) << c.what;
            } else {
                EXPECT_EQ(differing, 0) << c.what;
            }
        }
    }
}

// What the queue keeps: a sprite quad is dropped only when it cannot show;
// a screen record of alpha 0 only under an effect where alpha 0 shows
// nothing.
TEST(ClearSpriteReadBack, TheQueueDropsOnlyWhatCannotShow) {
    RendererTest::GLWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Counted());
    Engine::RenderQueue queue;
    // The quad's y axis turned into z: seen edge-on from the front, but not
    // flat in the world (kept: only a quad folded in the world is dropped).
    Math::Matrix4 edgeOn = Math::Matrix4::Scaling(10, 10, 1);
    edgeOn.m[5] = 0.0f;
    edgeOn.m[6] = 10.0f;
    struct SpriteCase {
        const char* what;
        float alpha;
        Math::Matrix4 world;
        bool kept;
    };
    const SpriteCase sprites[] = {
        {"visible", 1.0f, Math::Matrix4::Scaling(10, 10, 1), true},
        {"faint", 0.001f, Math::Matrix4::Scaling(10, 10, 1), true},
        {"clear", 0.0f, Math::Matrix4::Scaling(10, 10, 1), false},
        {"zero width", 1.0f, Math::Matrix4::Scaling(0, 10, 1), false},
        {"zero scale", 1.0f, Math::Matrix4::Scaling(0, 0, 0), false},
        {"rotated and flipped", 1.0f, Math::Matrix4::RotationZ(40.0f) * Math::Matrix4::Scaling(-10, 10, 1), true},
        {"edge on", 1.0f, edgeOn, true},
    };
    for (const SpriteCase& c : sprites) {
        for (const bool screenSpace : {false, true}) {
            Engine::RenderItem item;
            item.spriteQuad = true;
            item.screenSpace = screenSpace;
            item.subMeshIndex = 0;
            item.color = Math::Color(1.0f, 1.0f, 1.0f, c.alpha);
            item.worldMatrix = c.world;
            queue.Submit(item);
            const std::size_t kept = queue.GetBlendedItems().size() + queue.GetScreenSpaceItems().size();
            EXPECT_EQ(kept, c.kept ? 1u : 0u) << c.what << (screenSpace ? " in screen space" : "");
            queue.Clear();
        }
    }

    // The first state of type T in the effect's pass, changed by `change`.
    auto changed = [](SmartPointer<Renderer::Effect> effect, auto change) {
        const auto pass = effect->GetTechnique(0)->GetPass(0);
        for (int i = 0; i < pass->GetStateCount(); ++i) change(pass->GetState(i).Get());
        return effect;
    };
    // An effect that writes depth whatever the alpha changes the frame even
    // when nothing shows.
    const auto depthWriting = changed(Renderer::CreateTranslucentEffect(), [](Renderer::State* state) {
        if (auto* depth = dynamic_cast<Renderer::DepthBufferState*>(state)) depth->writeEnabled = true;
    });
    const auto unblended = changed(Renderer::CreateTextEffect(), [](Renderer::State* state) {
        if (auto* blending = dynamic_cast<Renderer::AlphaBlendingState*>(state)) blending->enabled = false;
    });
    struct RecordCase {
        const char* what;
        SmartPointer<Renderer::Effect> effect;
        float alpha;
        bool kept;
    };
    const RecordCase records[] = {
        {"text, visible", Renderer::CreateTextEffect(), 1.0f, true},
        {"text, clear", Renderer::CreateTextEffect(), 0.0f, false},
        {"blended without texture, clear", Renderer::CreateTranslucentEffect(), 0.0f, false},
        {"texture replaces the colour", Renderer::CreateWhiteSpriteEffect(), 0.0f, true},
        {"depth written", depthWriting, 0.0f, true},
        {"lines, clear", Renderer::CreateLineEffect(), 0.0f, false},
        {"not blended", unblended, 0.0f, true},
    };
    for (const RecordCase& c : records) {
        SmartPointer<Engine::TextRenderContext> record(ENGINE_NEW Engine::TextRenderContext());
        record->effect = c.effect;
        record->color = Math::Color(1.0f, 1.0f, 1.0f, c.alpha);
        queue.AddScreenObject(SmartPointer<Engine::IScreenRecord>(record));
        EXPECT_EQ(queue.GetScreenObjectCount(), c.kept ? 1 : 0) << c.what;
        queue.ClearScreenObjects();
    }
}

}  // namespace
