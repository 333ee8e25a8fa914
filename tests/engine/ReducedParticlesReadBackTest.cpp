// Particle systems drawn at half and at a quarter of the resolution and put
// over the frame, read back (under Xvfb) against the same systems drawn
// directly: a column of soft,
// coloured, see-through puffs over a picture with strong colours, with
// source-alpha and with additive blending, in the whole window and in a
// viewport of odd size away from the window's corner, two columns apart and
// over each other, and under a sprite. The two pictures agree
// up to the resolution. Where the reduced draw must not be used
// (something a depth test would see in the depth buffer, a blend pair it
// cannot keep, a small system, a screen-space system, a renderer that does
// not allow it) the picture is the direct one, to the bit.

#include "Engine_ParticleSystem.h"
#include "Engine_RenderQueue.h"
#include "GLTestSupport.h"
#include "Renderer_Enumerations.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Checks of two strong colours with a gradient across them, rows top first.
std::vector<std::uint8_t> Backdrop() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            const auto r = static_cast<std::uint8_t>(check ? 230 : 20 + 2 * x);
            const auto g = static_cast<std::uint8_t>(check ? 40 + 3 * y : 200);
            const auto b = static_cast<std::uint8_t>(check ? 40 : 230);
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    return pixels;
}

// A white puff fading out from the middle, clear past 30 texels.
std::vector<std::uint8_t> Puff() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
            const float a = std::max(0.0f, 1.0f - r / 30.0f);
            pixels.insert(pixels.end(), {255, 255, 255, static_cast<std::uint8_t>(std::lround(255.0f * a * a))});
        }
    return pixels;
}

// A column of puffs about x = `middle` (world units are pixels, 0 the
// viewport's middle), `spread` to either side, their colour channels up to
// `brightest`.
void FillColumn(Engine::ParticleSystem& system, unsigned seed, float middle = 0.0f, float spread = 45.0f,
                float brightest = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(middle - spread, middle + spread), y(-75.0f, 75.0f), scale(0.5f, 1.5f),
        rotation(0.0f, 360.0f), channel(0.0f, brightest), alpha(0.15f, 0.6f);
    Engine::ParticleSystem::Particle* p = system.GetParticles();
    for (int i = 0; i < system.GetParticleCount(); ++i) {
        const float s = scale(random);
        p[i] = {x(random), y(random), 0.0f, s, s, rotation(random), channel(random), channel(random),
                channel(random), alpha(random)};
    }
}

struct Frame {
    std::vector<std::uint8_t> pixels;
    int reduced = 0;
    // The particles' box in window pixels (left, bottom, right, top).
    int box[4] = {0, 0, 0, 0};
};

// Per-channel differences over a box of two frames.
struct Difference {
    double mean = 0.0;
    int largest = 0;
};

Difference Compare(const Frame& a, const Frame& b, const int box[4]) {
    Difference d;
    long long sum = 0, count = 0;
    for (int y = std::max(box[1], 0); y < std::min(box[3], kHeight); ++y)
        for (int x = std::max(box[0], 0); x < std::min(box[2], kWidth); ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3 +
                                      static_cast<std::size_t>(c);
                const int difference = std::abs(a.pixels[i] - b.pixels[i]);
                sum += difference;
                ++count;
                d.largest = std::max(d.largest, difference);
            }
    d.mean = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    return d;
}

class ReducedParticlesReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<RendererTest::GLWindow>(kWidth, kHeight);
        ASSERT_TRUE(window_->Counted());
        ASSERT_TRUE(TestSupport::WriteImage(folder_.Path("backdrop.png"), 64, 64, Backdrop()));
        ASSERT_TRUE(TestSupport::WriteImage(folder_.Path("puff.png"), 64, 64, Puff()));
        backdrop_ = Renderer::GetTexture(folder_.Path("backdrop.png"), false);
        puff_ = Renderer::GetTexture(folder_.Path("puff.png"), true);
        ASSERT_TRUE(backdrop_ && puff_);
    }
    void TearDown() override { window_.reset(); }

    Renderer::OGLRenderer& Gl() { return window_->Renderer(); }

    // Two frames of the backdrop over the viewport and the systems in front
    // (each system measures itself at each draw; the second frame is read
    // back), and with `front` a small see-through sprite nearer still, over
    // the middle. `dirtyDepth` leaves depth 0.9 in the depth buffer before
    // the draws, which hides the particles.
    Frame Draw(Engine::RenderQueue& queue, const std::vector<Engine::ParticleSystem*>& systems,
               const Renderer::ViewportRect& viewport, bool allowed, bool dirtyDepth = false, bool front = false) {
        Renderer::IRenderer& renderer = Gl();
        Gl().AllowReducedDraw(allowed);
        queue.SetRenderer(&renderer);
        const float width = static_cast<float>(viewport.width), height = static_cast<float>(viewport.height);
        const float distance = height / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
        Frame frame;
        for (int pass = 0; pass < 2; ++pass) {
            renderer.SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
            renderer.Clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
            if (dirtyDepth) renderer.ClearDepth(0.9f);
            renderer.SetViewport(viewport);
            renderer.SetProjectionMatrix(Math::Matrix4::Perspective(45.0f, width / height, 1.0f, 10000.0f));
            renderer.SetViewMatrix(Math::Matrix4::Translation(0.0f, 0.0f, -distance));
            renderer.SetWorldMatrix(Math::Matrix4::Identity());
            Engine::RenderItem background;
            background.spriteQuad = true;
            background.subMeshIndex = 0;
            background.texture = backdrop_;
            background.worldMatrix =
                Math::Matrix4::Translation(0.0f, 0.0f, -1.0f) * Math::Matrix4::Scaling(width, height, 1.0f);
            queue.Submit(background);
            for (Engine::ParticleSystem* system : systems) system->Draw();
            if (front) {
                Engine::RenderItem sprite = background;
                sprite.worldMatrix =
                    Math::Matrix4::Translation(0.0f, 0.0f, 1.0f) * Math::Matrix4::Scaling(60.0f, 60.0f, 1.0f);
                sprite.color = {1.0f, 1.0f, 1.0f, 0.8f};
                queue.Submit(sprite);
            }
            queue.ResetBatchStatistics();
            queue.Flush();
            queue.Clear();
        }
        frame.pixels = renderer.ReadPixels();
        frame.reduced = queue.GetBatchStatistics().reducedParticles;
        // The quads' corners, one unit one pixel about the viewport's middle.
        float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
        for (const Engine::ParticleSystem* system : systems) {
            const Engine::Mesh& mesh = *system->GetMesh();
            for (int v = 0; v <= mesh.GetSubMesh(0).last; ++v) {
                const Math::Vector3D& corner = mesh.GetVertices()[static_cast<std::size_t>(v)];
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
                bottom = std::min(bottom, corner.y);
                top = std::max(top, corner.y);
            }
        }
        const float cx = static_cast<float>(viewport.x) + 0.5f * width;
        const float cy = static_cast<float>(viewport.y) + 0.5f * height;
        frame.box[0] = std::max(static_cast<int>(std::floor(cx + left)) - 2, viewport.x);
        frame.box[1] = std::max(static_cast<int>(std::floor(cy + bottom)) - 2, viewport.y);
        frame.box[2] = std::min(static_cast<int>(std::ceil(cx + right)) + 2, viewport.x + viewport.width);
        frame.box[3] = std::min(static_cast<int>(std::ceil(cy + top)) + 2, viewport.y + viewport.height);
        return frame;
    }

    TestSupport::TempFolder folder_{"reduced_particles"};
    std::unique_ptr<RendererTest::GLWindow> window_;
    SmartPointer<Renderer::ITexture> backdrop_;
    SmartPointer<Renderer::ITexture> puff_;
};

// The column drawn at half, a quarter and an eighth of the resolution shows
// what it shows drawn directly (sampled from every mipmap level it shrinks
// to): at each on average within 1.5 steps of a channel over its box (0.3
// to 0.8 measured), and nowhere more than 16 (7 to 12 measured: where the
// reduced resolution blurs a small puff's middle; 27 and more where the
// composite reads a texel past the cleared margin), or 24 at an eighth,
// where these puffs are 4 to 12 texels across (17 to 20 measured). A wrong blend of colour or alpha into the
// buffer, or a wrong composite, lets the backdrop through too much or too
// little all over the column and moves the mean by tens of steps; a
// composite or projection off by a texel shifts the column and does too.
// Two columns apart share the buffer; two over each other each have their
// own (sharing, the second's clear would wipe the first); a sprite in
// front is drawn over the column put over the frame.
TEST_F(ReducedParticlesReadBack, HalfResolutionShowsWhatTheDirectDrawShows) {
    ASSERT_TRUE(Gl().IsReducedDrawAvailable());
    struct Column {
        float middle, spread;
        unsigned seed;
    };
    struct Case {
        const char* name;
        int destination;
        Renderer::ViewportRect viewport;
        std::vector<Column> columns;
        bool front;
    };
    const int over = Renderer::kBlendOneMinusSourceAlpha, add = Renderer::kBlendOne;
    const Renderer::ViewportRect window{0, 0, kWidth, kHeight, 0.0f, 1.0f}, odd{13, 7, 291, 213, 0.0f, 1.0f};
    const Case cases[] = {
        {"source alpha, whole window", over, window, {{0.0f, 45.0f, 5}}, false},
        {"additive, whole window", add, window, {{0.0f, 45.0f, 5}}, false},
        {"source alpha, odd viewport", over, odd, {{0.0f, 45.0f, 5}}, false},
        {"additive, odd viewport", add, odd, {{0.0f, 45.0f, 5}}, false},
        {"two columns apart", over, window, {{-85.0f, 20.0f, 5}, {85.0f, 20.0f, 6}}, false},
        {"two columns over each other", over, window, {{0.0f, 45.0f, 5}, {10.0f, 45.0f, 6}}, false},
        {"a sprite in front", over, window, {{0.0f, 45.0f, 5}}, true},
    };
    const float never = std::numeric_limits<float>::infinity();
    for (const Case& c : cases) {
        for (const int factor : {2, 4, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", factor " + std::to_string(factor));
            Engine::RenderQueue queue;
            std::vector<SmartPointer<Engine::ParticleSystem>> systems;
            std::vector<Engine::ParticleSystem*> drawn;
            for (const Column& column : c.columns) {
                systems.emplace_back(ENGINE_NEW Engine::ParticleSystem(puff_, 300));
                // Dim colours when adding, so that the sum does not saturate
                // (which would hide what shows through).
                FillColumn(*systems.back(), column.seed, column.middle, column.spread,
                           c.destination == add ? 0.2f : 1.0f);
                systems.back()->SetDestinationBlend(c.destination);
                drawn.push_back(systems.back().Get());
            }
            queue.SetReducedParticleShare(never);
            const Frame direct = Draw(queue, drawn, c.viewport, true, false, c.front);
            queue.SetReducedParticleShare(0.0f);
            queue.SetQuarterParticleOverdraw(factor >= 4 ? 0.0f : never);
            queue.SetEighthParticleOverdraw(factor == 8 ? 0.0f : never);
            // The buffer first holds bright puffs all over: none of that may
            // show past the columns' boxes.
            SmartPointer<Engine::ParticleSystem> earlier(ENGINE_NEW Engine::ParticleSystem(puff_, 300));
            FillColumn(*earlier, 3, 0.0f, 160.0f);
            for (int i = 0; i < earlier->GetParticleCount(); ++i) {
                Engine::ParticleSystem::Particle& p = earlier->GetParticles()[i];
                p.y *= 1.6f;
                p.red = p.green = p.blue = 1.0f;
                p.alpha = 0.9f;
            }
            earlier->SetDestinationBlend(c.destination);
            EXPECT_EQ(Draw(queue, {earlier.Get()}, c.viewport, true).reduced, 1);
            const Frame reduced = Draw(queue, drawn, c.viewport, true, false, c.front);
            EXPECT_EQ(direct.reduced, 0);
            EXPECT_EQ(reduced.reduced, static_cast<int>(c.columns.size()));
            EXPECT_EQ(Gl().GetReducedFactor(), factor);
            // The buffer has half the viewport's size, rounded up, whatever
            // the factor.
            EXPECT_EQ(Gl().GetReducedTextureWidth(), (c.viewport.width + 1) / 2);
            EXPECT_EQ(Gl().GetReducedTextureHeight(), (c.viewport.height + 1) / 2);
            const Difference d = Compare(direct, reduced, direct.box);
            EXPECT_LT(d.mean, 1.5);
            EXPECT_LE(d.largest, factor == 8 ? 24 : 16);
            // The quads drawn reduced are cut to what level 0 of the puff
            // shows, the one level they read (the cuts for the coarser
            // levels a shrunk puff reads otherwise reach the picture's edges
            // and leave the quads whole).
            int whole = 0;
            for (const Engine::ParticleSystem* system : drawn) {
                const Engine::Mesh& mesh = *system->GetMesh();
                for (int v = 0; v <= mesh.GetSubMesh(0).last; ++v) {
                    const Math::Point2D& uv = mesh.GetTexCoords()[static_cast<std::size_t>(v)];
                    if (!(uv.x > 0.0f && uv.x < 1.0f && uv.y > 0.0f && uv.y < 1.0f)) ++whole;
                }
            }
            EXPECT_EQ(whole, 0);
            // Outside the box (and the viewport) nothing changes.
            const int above[4] = {0, direct.box[3] + 2, kWidth, kHeight};
            EXPECT_EQ(Compare(direct, reduced, above).largest, 0);
            // The columns show: the backdrop is covered well beyond a step.
            queue.SetReducedParticleShare(never);
            const Frame empty = Draw(queue, {}, c.viewport, false, false, c.front);
            EXPECT_GT(Compare(direct, empty, direct.box).mean, 20.0);
        }
    }
}

// The renderer takes the factors 2, 4 and 8 and boxes of finite numbers
// only; anything else is refused (the caller draws directly), and a refused
// call leaves no reduced draw begun.
TEST_F(ReducedParticlesReadBack, OnlyTheKnownFactorsAndFiniteBoxes) {
    ASSERT_TRUE(Gl().IsReducedDrawAvailable());
    Gl().AllowReducedDraw(true);
    Gl().SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
    Gl().Clear({0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Renderer::IRenderer::ReducedBox box{40.0f, 40.0f, 200.0f, 180.0f};
    const int source = Renderer::kBlendSourceAlpha, over = Renderer::kBlendOneMinusSourceAlpha;
    struct Case {
        int factor;
        Renderer::IRenderer::ReducedBox box;
        bool taken;
    };
    const Case cases[] = {
        {2, box, true},    {4, box, true},   {8, box, true},   {0, box, false},
        {1, box, false},   {3, box, false},  {16, box, false}, {-4, box, false},
        {4, {nan, 40.0f, 200.0f, 180.0f}, false},
        {4, {40.0f, 40.0f, inf, 180.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(Gl().BeginReducedDraw(c.box, source, over, c.factor), c.taken);
        if (c.taken) {
            EXPECT_EQ(Gl().GetReducedFactor(), c.factor);
            Gl().EndReducedDraw();
        }
        Gl().CompositeReduced();
        // Nothing is left begun: the next call may begin one.
        EXPECT_TRUE(Gl().BeginReducedDraw(box, source, over, 2));
        Gl().EndReducedDraw();
        Gl().CompositeReduced();
    }
}

// Where the reduced resolution must not be used, the direct picture comes
// out to the bit; a large column under the default rule is the one case
// that takes it: at an eighth of the resolution where its puffs pile up at
// least 12 deep, at a quarter where fewer of them pile up at least 6 deep,
// at half where they are spread thinner.
TEST_F(ReducedParticlesReadBack, DirectWhereHalfResolutionMustNotBeUsed) {
    struct Case {
        const char* name;
        int particles;
        float spread;
        int source, destination;
        bool dirtyDepth;
        bool screenSpace;
        bool allowed;
        int reduced;  // draws at a reduced resolution expected
        int factor;   // and their factor
    };
    const int over = Renderer::kBlendOneMinusSourceAlpha;
    const Case cases[] = {
        {"a large column", 300, 45.0f, Renderer::kBlendSourceAlpha, over, false, false, true, 1, 8},
        {"a thinner column", 120, 45.0f, Renderer::kBlendSourceAlpha, over, false, false, true, 1, 4},
        {"a sparse column", 60, 160.0f, Renderer::kBlendSourceAlpha, over, false, false, true, 1, 2},
        {"depth written before", 300, 45.0f, Renderer::kBlendSourceAlpha, over, true, false, true, 0, 0},
        {"premultiplied blending", 300, 45.0f, Renderer::kBlendOne, over, false, false, true, 0, 0},
        {"colour blending", 300, 45.0f, Renderer::kBlendSourceColor, Renderer::kBlendOneMinusSourceColor, false,
         false, true, 0, 0},
        {"a few particles", 3, 45.0f, Renderer::kBlendSourceAlpha, over, false, false, true, 0, 0},
        {"screen space", 300, 45.0f, Renderer::kBlendSourceAlpha, over, false, true, true, 0, 0},
        {"not allowed", 300, 45.0f, Renderer::kBlendSourceAlpha, over, false, false, false, 0, 0},
    };
    const Renderer::ViewportRect viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::RenderQueue queue;
        SmartPointer<Engine::ParticleSystem> system(ENGINE_NEW Engine::ParticleSystem(puff_, c.particles));
        FillColumn(*system, 9, 0.0f, c.spread);
        system->SetSourceBlend(c.source);
        system->SetDestinationBlend(c.destination);
        system->SetScreenSpace(c.screenSpace);
        const Frame direct = Draw(queue, {system.Get()}, viewport, false, c.dirtyDepth);
        const Frame frame = Draw(queue, {system.Get()}, viewport, c.allowed, c.dirtyDepth);
        EXPECT_EQ(frame.reduced, c.reduced);
        if (c.reduced == 0) {
            EXPECT_EQ(frame.pixels, direct.pixels);
        } else {
            EXPECT_EQ(Gl().GetReducedFactor(), c.factor);
        }
    }
}

}  // namespace
