// The OpenGL renderer on the machine's GL (Mesa's software rasteriser under
// Xvfb): the cost of ending a frame without the frame-rate limit, and of
// drawing 10,000 textured quads through the renderer interface. Needs an X
// display: run it under xvfb-run.

#include "Core_SmartPointer.h"
#include "Engine_RenderingApplication.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_OGLRenderer.h"
#include "Renderer_Pass.h"
#include "Renderer_Technique.h"
#include "Renderer_States.h"
#include "Renderer_TextureCache.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>

namespace {

class BenchmarkApplication : public Engine::RenderingApplication {
public:
    BenchmarkApplication() : RenderingApplication({1280, 768, 60, 0, false, false}) {}
};

std::unique_ptr<BenchmarkApplication> MakeApplication(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return nullptr;
    }
    return std::make_unique<BenchmarkApplication>();
}

// One BeginFrame / EndFrame cycle with the limiter off: a swap of the
// 1280 x 768 window and the frame-rate bookkeeping.
void BM_PresentAndLimitUnlocked(benchmark::State& state) {
    auto app = MakeApplication(state);
    if (!app) return;
    app->LockFrameRate(false);
    for (auto _ : state) {
        app->BeginFrame();
        app->EndFrame();
    }
    benchmark::DoNotOptimize(app->GetCurrentFrameRate());
}
BENCHMARK(BM_PresentAndLimitUnlocked)->Unit(benchmark::kMicrosecond);

// 10,000 quads of 16 x 16 pixels, each with its own world matrix and the
// texture rebound, drawn as triangle fans from one shared array; glFinish
// makes the rasterising part of the measured time.
void BM_DrawTexturedQuads(benchmark::State& state) {
    auto app = MakeApplication(state);
    if (!app) return;
    Renderer::IRenderer& r = *app->GetRenderer();
    const Core::SmartPointer<Renderer::ITexture> texture = Renderer::GetTexture("", false);  // the test pattern

    const float vertices[] = {0, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 0};
    const float uv[] = {0, 0, 1, 0, 1, 1, 0, 1};
    r.SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, 1280.0f, 0.0f, 768.0f));
    r.SetViewMatrix(Math::Matrix4());
    r.SetTexture(0, texture);
    Renderer::TextureUnit0State unit;
    unit.enabled = true;
    unit.environmentMode = Renderer::kEnvironmentModulate;
    unit.filter = Renderer::kFilterLinear;
    unit.Apply(r);
    Renderer::DepthBufferState depth;
    depth.testEnabled = false;
    depth.writeEnabled = false;
    depth.Apply(r);
    r.SetVertexPointer(vertices);
    r.SetTexCoordPointer(0, uv);
    r.SetCurrentColor({1.0f, 1.0f, 1.0f, 1.0f});

    constexpr int kQuads = 10000;
    for (auto _ : state) {
        r.ClearColor({0.0f, 0.0f, 0.0f, 1.0f});
        for (int i = 0; i < kQuads; ++i) {
            const float x = static_cast<float>((i * 16) % 1264);
            const float y = static_cast<float>((i / 79 * 16) % 752);
            r.SetWorldMatrix(Math::Matrix4::Translation(x, y, 0.0f));
            r.SetTexture(0, texture);
            r.DrawArrays(Renderer::kPrimitiveTriangleFan, 0, 2);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    r.SetTexture(0, nullptr);
}
BENCHMARK(BM_DrawTexturedQuads)->Unit(benchmark::kMillisecond);

// What the render queue does around every run of items that share states:
// bind the texture, save the renderer's states of every class the sprite
// effect's technique touches, apply its pass, restore, unbind. Argument 0
// keeps one texture, 1 alternates two (filters and wraps go to each texture
// object). Only what changes reaches OpenGL; glFinish is left out, nothing
// is drawn.
void BM_ApplySpriteEffectPass(benchmark::State& state) {
    auto app = MakeApplication(state);
    if (!app) return;
    Renderer::IRenderer& r = *app->GetRenderer();
    const Core::SmartPointer<Renderer::ITexture> first = Renderer::GetTexture("", false);
    // A name with no file behind it: another copy of the test pattern.
    const Core::SmartPointer<Renderer::ITexture> second = Renderer::GetTexture("no such texture", false);
    const Core::SmartPointer<Renderer::Effect> effect = Renderer::CreateSpriteEffect();
    const Core::SmartPointer<Renderer::Technique> technique = effect->GetTechnique(0);
    const Core::SmartPointer<Renderer::Pass> pass = technique ? technique->GetPass(0) : nullptr;
    if (!pass) {
        state.SkipWithError("the sprite effect has no pass 0");
        return;
    }
    const bool alternate = state.range(0) != 0;
    long applied = 0;
    for (auto _ : state) {
        r.SetTexture(0, alternate && (applied & 1) ? second : first);
        technique->SaveStates(r);
        pass->Apply(r);
        technique->RestoreStates(r);
        r.SetTexture(0, nullptr);
        ++applied;
    }
    state.SetItemsProcessed(applied);
}
BENCHMARK(BM_ApplySpriteEffectPass)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
