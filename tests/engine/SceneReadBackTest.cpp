// The scene graph drawn for real (under Xvfb): one frame of two viewports is
// read back from the back buffer and checked pixel by pixel: sprite cells and
// a flipped sprite, a particle rectangle, a circle outline, screen-space items
// drawn once in the last viewport, a viewport background, and clears that
// leave the rest of the window alone. Also: a sprite animation read from a
// stream finds its texture under the resources folder.

#include "Core_MemoryFile.h"
#include "Engine_Camera.h"
#include "Engine_Circle.h"
#include "Engine_ParticleSystem.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"
#include "PAL_Process.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TestImages.h"
#include "TextureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using RendererTest::Near;
using RendererTest::Rgb;

constexpr int kWidth = 320;
constexpr int kHeight = 320;

Rgb PixelAt(const std::vector<std::uint8_t>& frame, int x, int y) {
    return RendererTest::PixelAt(frame, kWidth, x, y);
}

// Pixels of `size` filled with one colour per quadrant (rows top first, as
// image files hold them).
std::vector<std::uint8_t> Quadrants(int width, int height, const Rgb& topLeft, const Rgb& topRight,
                                    const Rgb& bottomLeft, const Rgb& bottomRight) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool top = y < height / 2, left = x < width / 2;
            const Rgb& c = top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                         static_cast<std::uint8_t>(c[2]), 255});
        }
    return pixels;
}

std::vector<std::uint8_t> Solid(int width, int height, const Rgb& c) { return Quadrants(width, height, c, c, c, c); }

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};
const Rgb kMagenta{255, 0, 255}, kCyan{0, 255, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
const Rgb kGrey{100, 100, 100}, kClearRed{200, 0, 0};

SmartPointer<Engine::TransformationGroup> At(float x, float y, float z = 0.0f) {
    SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
    group->SetLocalMatrix(Math::Matrix4::Translation(x, y, z));
    return group;
}

SmartPointer<Engine::Sprite> SpriteOf(const SmartPointer<Renderer::ITexture>& texture, int frameWidth,
                                      int frameHeight, int column, int row) {
    SmartPointer<Engine::SpriteAnimation> animation(
        ENGINE_NEW Engine::SpriteAnimation(texture, frameWidth, frameHeight, {{column, row, 1.0f}}));
    return SmartPointer<Engine::Sprite>(ENGINE_NEW Engine::Sprite({animation}));
}

// The distance at which a 45-degree camera sees one world unit at z = 0 as
// one pixel of a viewport `height` pixels high.
float PixelDistance(int height) {
    return static_cast<float>(height) / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
}

// Window 320 x 320. Viewport A covers (0, 0)-(160, 160), viewport B
// (160, 0)-(320, 160); the top half belongs to neither. Camera A sees world
// (x, y) at A's pixel (80 + x, 80 + y), camera B sees world (1000 + x, y) at
// window pixel (240 + x, 80 + y). Screen-space items put world (X, Y) at
// window pixel (160 + X, 160 + Y).
TEST(SceneReadBack, TwoViewportFrame) {
    RendererTest::GLWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Counted());
    Renderer::IRenderer* renderer = window.Counted().Get();
    TestSupport::TempFolder folder("scene_readback");
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("atlas.png"), 32, 32,
                                        Quadrants(32, 32, kRed, kGreen, kBlue, kYellow)));
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("halves.png"), 32, 16,
                                        Quadrants(32, 16, kMagenta, kCyan, kMagenta, kCyan)));
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("white.png"), 64, 32, Solid(64, 32, kWhite)));
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("grey.png"), 16, 16, Solid(16, 16, kGrey)));
    auto atlas = Renderer::GetTexture(folder.Path("atlas.png"), true);
    auto halves = Renderer::GetTexture(folder.Path("halves.png"), true);
    auto white = Renderer::GetTexture(folder.Path("white.png"), true);
    ASSERT_EQ(atlas->GetWidth(), 32);

    SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(renderer));
    const float d = PixelDistance(160);
    auto cameraGroupA = At(0, 0, d);
    auto cameraGroupB = At(1000, 0, d);
    SmartPointer<Engine::Camera> cameraA(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    SmartPointer<Engine::Camera> cameraB(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    cameraGroupA->AddChild(cameraA);
    cameraGroupB->AddChild(cameraB);
    scene->AddChild(cameraGroupA);
    scene->AddChild(cameraGroupB);

    // Cells count rows from the bottom of the image: (1, 0) is the bottom
    // right quadrant, (0, 1) the top left.
    auto place = [&](const SmartPointer<Engine::Node>& node, float x, float y) {
        auto group = At(x, y);
        group->AddChild(node);
        scene->AddChild(group);
    };
    place(SpriteOf(atlas, 16, 16, 1, 0), -40, 40);   // A pixel (40, 120)
    place(SpriteOf(atlas, 16, 16, 0, 1), -40, 0);    // A pixel (40, 80)
    auto flipped = SpriteOf(halves, 32, 16, 0, 0);
    flipped->SetFlipHorizontal(true);
    place(flipped, 0, 40);                            // A pixel (80, 120)
    place(SpriteOf(halves, 32, 16, 0, 0), 0, 0);      // A pixel (80, 80)
    SmartPointer<Engine::Circle> circle(ENGINE_NEW Engine::Circle(30.0f, 5));
    place(circle, 40, -40);                           // A pixel (120, 40)

    // Screen space: a particle rectangle, a half-transparent square over
    // viewport A and an orange square over viewport B.
    SmartPointer<Engine::ParticleSystem> particles(ENGINE_NEW Engine::ParticleSystem(white, 1));
    particles->GetParticles()[0] = {0, 0, 0, 1, 1, 0, 1, 1, 1, 1};
    particles->SetScreenSpace(true);
    place(particles, -120, -130);                     // window pixel (40, 30)
    auto glass = SpriteOf(white, 16, 16, 0, 0);
    glass->SetOpacity(0.5f);
    glass->SetScreenSpace(true);
    place(glass, -20, -30);                           // window pixel (140, 130)
    auto orange = SpriteOf(white, 16, 16, 0, 0);
    orange->SetModulationColor({1.0f, 0.5f, 0.0f, 1.0f});
    orange->SetScreenSpace(true);
    place(orange, 80, -120);                          // window pixel (240, 40)

    SmartPointer<Engine::Viewport> viewportA(ENGINE_NEW Engine::Viewport(0, 0, 160, 160));
    SmartPointer<Engine::Viewport> viewportB(ENGINE_NEW Engine::Viewport(160, 0, 160, 160));
    viewportA->SetClearColor({0, 0, 0, 1});
    viewportB->SetClearColor({0, 0, 1, 1});
    viewportB->SetBackground(folder.Path("grey.png"));
    ASSERT_TRUE(viewportB->GetBackground());

    const Math::Matrix4 projection = renderer->GetProjectionMatrix();
    const Math::Matrix4 view = renderer->GetViewMatrix();
    scene->MakeCurrentAndUpdate(0.016f);
    scene->ClearBackBuffer({200.0f / 255.0f, 0, 0, 1});
    scene->viewportCount = 2;
    scene->currentViewport = 0;
    scene->Render(cameraA, viewportA);
    scene->currentViewport = 1;
    scene->Render(cameraB, viewportB);
    const auto frame = renderer->ReadPixels();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    EXPECT_EQ(renderer->GetProjectionMatrix(), projection);
    EXPECT_EQ(renderer->GetViewMatrix(), view);

    // Sprite cells.
    EXPECT_TRUE(Near(PixelAt(frame, 40, 120), kYellow));
    EXPECT_TRUE(Near(PixelAt(frame, 40, 80), kRed));
    // The same two-colour cell, plain and mirrored.
    EXPECT_TRUE(Near(PixelAt(frame, 72, 80), kMagenta));
    EXPECT_TRUE(Near(PixelAt(frame, 88, 80), kCyan));
    EXPECT_TRUE(Near(PixelAt(frame, 72, 120), kCyan));
    EXPECT_TRUE(Near(PixelAt(frame, 88, 120), kMagenta));
    // The sprite's edges: 16 pixels from column 32 to 47.
    EXPECT_TRUE(Near(PixelAt(frame, 32, 120), kYellow));
    EXPECT_TRUE(Near(PixelAt(frame, 47, 120), kYellow));
    EXPECT_TRUE(Near(PixelAt(frame, 31, 120), kBlack));
    EXPECT_TRUE(Near(PixelAt(frame, 48, 120), kBlack));

    // The circle: lit around the outline at (150, 40), not in the middle.
    auto lit = [&](int cx, int cy) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (PixelAt(frame, cx + dx, cy + dy)[0] > 128) return true;
        return false;
    };
    EXPECT_TRUE(lit(150, 40));
    EXPECT_TRUE(lit(90, 40));
    EXPECT_TRUE(lit(120, 70));
    EXPECT_TRUE(lit(120, 10));
    EXPECT_TRUE(Near(PixelAt(frame, 120, 40), kBlack));
    EXPECT_TRUE(Near(PixelAt(frame, 130, 50), kBlack));

    // The particle: 64 x 32 pixels around (40, 30), columns 8-71, rows 14-45.
    for (auto [x, y] : {std::pair{8, 14}, std::pair{71, 14}, std::pair{8, 45}, std::pair{71, 45}, std::pair{40, 30}})
        EXPECT_TRUE(Near(PixelAt(frame, x, y), kWhite)) << x << "," << y;
    for (auto [x, y] : {std::pair{7, 30}, std::pair{72, 30}, std::pair{40, 13}, std::pair{40, 46}})
        EXPECT_TRUE(Near(PixelAt(frame, x, y), kBlack)) << x << "," << y;

    // Screen-space items are drawn once, in the last viewport's flush: the
    // half-transparent square is half white (twice would be three quarters),
    // and the square over viewport B survived B's clear.
    EXPECT_TRUE(Near(PixelAt(frame, 140, 130), {128, 128, 128}, 3));
    EXPECT_TRUE(Near(PixelAt(frame, 240, 40), {255, 128, 0}, 3));

    // Viewport B shows its background corner to corner; the top half of the
    // window, outside both viewports, keeps the back-buffer clear.
    EXPECT_TRUE(Near(PixelAt(frame, 160, 0), kGrey));
    EXPECT_TRUE(Near(PixelAt(frame, 319, 159), kGrey));
    EXPECT_TRUE(Near(PixelAt(frame, 240, 100), kGrey));
    EXPECT_TRUE(Near(PixelAt(frame, 159, 159), kBlack));
    EXPECT_TRUE(Near(PixelAt(frame, 0, 0), kBlack));
    EXPECT_TRUE(Near(PixelAt(frame, 0, 160), kClearRed));
    EXPECT_TRUE(Near(PixelAt(frame, 319, 319), kClearRed));
    EXPECT_TRUE(Near(PixelAt(frame, 200, 200), kClearRed));
}

// A particle's quad is cut to what its texture shows at the mipmap levels
// its size on screen reads from, and the picture stays the one the whole
// quad gives. The texture is clear but for a white 16 x 16 block in its
// middle; the reference texture adds one texel of alpha 1 in a corner, which
// keeps every quad whole and changes no pixel by more than one step. A
// particle of alpha 0 and one folded flat are left out of the mesh.
TEST(SceneReadBack, ParticleQuadsCutToTheVisiblePartOfTheirPicture) {
    RendererTest::GLWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Counted());
    Renderer::IRenderer* renderer = window.Counted().Get();
    TestSupport::TempFolder folder("particle_cut");
    std::vector<std::uint8_t> block(64 * 64 * 4, 0);
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x)
            for (int k = 0; k < 4; ++k) block[static_cast<std::size_t>((y * 64 + x) * 4 + k)] = 255;
    std::vector<std::uint8_t> marked = block;
    marked[0] = marked[1] = marked[2] = 255;
    marked[3] = 1;
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("block.png"), 64, 64, block));
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("marked.png"), 64, 64, marked));
    const auto blockTexture = Renderer::GetTexture(folder.Path("block.png"), true);
    const auto markedTexture = Renderer::GetTexture(folder.Path("marked.png"), true);

    struct Case {
        float scale;       // the quad's side over the texture's, one unit one pixel
        float keptWidth;   // of the quad's side after the cut
    };
    // Magnified: level 0's box (texels 23.5 to 40.5 and a margin of 1/64);
    // shrunk 1.25 times: up to level 2's 4-texel blocks (17.5 to 46.5);
    // shrunk 2.5 times: level 3's 8-texel blocks (11 to 53); shrunk 8 times:
    // level 5's blocks cover the texture, nothing is cut.
    const Case cases[] = {
        {2.5f, (17.0f + 2.0f / 64.0f) / 64.0f}, {0.8f, 29.0f / 64.0f}, {0.4f, 42.0f / 64.0f}, {0.125f, 1.0f}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(renderer));
            auto cameraGroup = At(0, 0, PixelDistance(kHeight));
            SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
            cameraGroup->AddChild(camera);
            scene->AddChild(cameraGroup);
            SmartPointer<Engine::ParticleSystem> system(
                ENGINE_NEW Engine::ParticleSystem(pass == 0 ? blockTexture : markedTexture, 4));
            Engine::ParticleSystem::Particle* p = system->GetParticles();
            p[0] = {0, 0, 0, 0.5f, 0.5f, 0, 1, 1, 1, 0};             // alpha 0
            p[1] = {3.5f, 2.5f, 0, c.scale, c.scale, 0, 1, 1, 1, 1};
            p[2] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 1};                    // folded flat
            p[3] = {-70.5f, -50.5f, 0, c.scale, c.scale, 30, 1, 1, 1, 1};
            auto group = At(0, 0);
            group->AddChild(system);
            scene->AddChild(group);
            SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight));
            viewport->SetClearColor({0, 0, 0, 1});
            scene->MakeCurrentAndUpdate(0.016f);
            scene->ClearBackBuffer({0, 0, 0, 1});
            scene->viewportCount = 1;
            scene->currentViewport = 0;
            scene->Render(camera, viewport);
            frames[pass] = renderer->ReadPixels();

            // Two quads of six corners; the first is the upright one.
            const auto& mesh = *system->GetMesh();
            ASSERT_EQ(mesh.GetSubMesh(0).last, 11) << c.scale;
            float left = 1e9f, right = -1e9f;
            for (int v = 0; v < 6; ++v) {
                left = std::min(left, mesh.GetVertices()[static_cast<std::size_t>(v)].x);
                right = std::max(right, mesh.GetVertices()[static_cast<std::size_t>(v)].x);
            }
            const float side = 64.0f * c.scale, kept = pass == 0 ? c.keptWidth : 1.0f;
            EXPECT_NEAR(right - left, side * kept, 1e-3f) << c.scale << " pass " << pass;
            EXPECT_NEAR(0.5f * (left + right), 3.5f, 1e-3f) << c.scale;
        }
        ASSERT_EQ(frames[0].size(), frames[1].size());
        int different = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i)
            different += std::abs(frames[0][i] - frames[1][i]) > 1 ? 1 : 0;
        EXPECT_EQ(different, 0) << c.scale;
        // The block shows where it should.
        if (c.scale >= 0.4f) {
            EXPECT_TRUE(Near(PixelAt(frames[0], 163, 162), kWhite)) << c.scale;
        }
    }
}

// A stored animation names its texture relative to the resources folder and
// finds it again there, not the test pattern.
TEST(SceneReadBack, StoredAnimationFindsItsTextureUnderTheResources) {
    RendererTest::GLWindow window(kWidth, kHeight);
    ASSERT_TRUE(window.Counted());
    TestSupport::TempFolder folder("scene_resources");
    std::filesystem::create_directories(folder.Path("Resources/Animations"));
    ASSERT_TRUE(TestSupport::WriteImage(folder.Path("Resources/Animations/walk.png"), 64, 32,
                                        Quadrants(64, 32, kRed, kGreen, kBlue, kYellow)));
    const std::string root = folder.Path("");
    TestSupport::ExecutableDirectory executableDirectory(root.substr(0, root.size() - 1));
    const Core::String fullName = Core::Concatenate(PAL::GetExecutableDirectory(), "\\Resources\\Animations\\walk.png");

    std::vector<std::uint8_t> bytes;
    {
        auto texture = Renderer::GetTexture(fullName.View(), true);
        ASSERT_EQ(texture->GetWidth(), 64);
        SmartPointer<Engine::SpriteAnimation> animation(
            ENGINE_NEW Engine::SpriteAnimation(texture, 32, 16, {{1, 1, 0.1f}}));
        Core::MemoryFile out;
        out.WriteObject(animation.Get());
        bytes = out.GetBuffer().bytes;
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("Animations\\walk.png"), std::string::npos);
        EXPECT_EQ(text.find(root), std::string::npos);  // no install folder in the stream

        // While the texture lives, the loaded animation shares it.
        Core::MemoryFile in(bytes);
        SmartPointer<Engine::SpriteAnimation> loaded(Core::ReadObjectAs<Engine::SpriteAnimation>(in));
        ASSERT_FALSE(in.HasFailed());
        EXPECT_EQ(loaded->GetTexture(), texture);
    }
    // Once released, it is read from the file again.
    Core::MemoryFile in(bytes);
    SmartPointer<Engine::SpriteAnimation> loaded(Core::ReadObjectAs<Engine::SpriteAnimation>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(loaded->GetTexture());
    EXPECT_EQ(loaded->GetTexture()->GetWidth(), 64);
    EXPECT_EQ(loaded->GetTexture()->GetHeight(), 32);
    EXPECT_EQ(loaded->GetTexture()->GetName(), fullName);
}

}  // namespace

// A fresh renderer and a screen-space sprite where no viewport with a camera
// clears: the depth-tested sprite still shows (the new depth buffer is
// cleared at creation and by the back-buffer clear), whether or not the
// back-buffer clear runs first.
TEST(SceneReadBack, ScreenSpaceItemOutsideEveryViewportShowsOnAFreshRenderer) {
    for (bool clearFirst : {false, true}) {
        SCOPED_TRACE(clearFirst ? "back buffer cleared" : "no back-buffer clear");
        RendererTest::GLWindow window(kWidth, kHeight);
        ASSERT_TRUE(window.Counted());
        Renderer::IRenderer* renderer = window.Counted().Get();
        TestSupport::TempFolder folder("scene_fresh_depth");
        ASSERT_TRUE(TestSupport::WriteImage(folder.Path("white.png"), 16, 16, Solid(16, 16, kWhite)));
        auto white = Renderer::GetTexture(folder.Path("white.png"), true);

        SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(renderer));
        auto cameraGroup = At(0, 0, PixelDistance(160));
        SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
        cameraGroup->AddChild(camera);
        scene->AddChild(cameraGroup);
        auto badge = SpriteOf(white, 16, 16, 0, 0);
        badge->SetModulationColor({0.0f, 1.0f, 0.0f, 1.0f});
        badge->SetScreenSpace(true);
        auto group = At(80, 80);  // window pixel (240, 240), above the viewport
        group->AddChild(badge);
        scene->AddChild(group);
        SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, 160, 160));

        scene->MakeCurrentAndUpdate(0.016f);
        if (clearFirst) {
            // Depth writes off while clearing must not keep the clear away.
            Renderer::DepthBufferState noWrites;
            noWrites.writeEnabled = false;
            renderer->SetDepthBuffer(noWrites);
            scene->ClearBackBuffer({0, 0, 0, 1});
            renderer->SetDepthBuffer(Renderer::DepthBufferState());
        }
        scene->viewportCount = 1;
        scene->currentViewport = 0;
        scene->Render(camera, viewport);
        const auto frame = renderer->ReadPixels();
        EXPECT_TRUE(Near(PixelAt(frame, 240, 240), kGreen));
        EXPECT_TRUE(Near(PixelAt(frame, 233, 233), kGreen));
        EXPECT_TRUE(Near(PixelAt(frame, 246, 246), kGreen));
    }
}
