// The render queue on a busy level: 5,000 sprites submitted, sorted and drawn
// through the OpenGL renderer each frame, in items per second. Run it under
// Xvfb (or on a desktop): it opens a hidden window.
//
// Counters: "engine allocs/frame" counts the heap allocations made by the
// engine's own code (queue, effects, renderer) and by any operator new during
// the timed frames; once the lists have grown in the first frame it is 0:
// routing, the opaque and depth sorts and the drawing reuse their storage.
// "all allocs/frame" adds the OpenGL driver's own.

#include "Engine_RenderItem.h"
#include "Engine_RenderQueue.h"
#include "Math_Matrix4.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeapCounter.h"

using HeapCounter::g_allocations;
using HeapCounter::g_counting;
using HeapCounter::g_engineAllocations;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kSpriteSheets = 16;

// A level's worth of sprites: scattered over the window, at depths within the
// orthographic range, sharing a few sprite sheets.
std::vector<Engine::RenderItem> MakeSprites(int count) {
    std::vector<Core::SmartPointer<Renderer::ITexture>> sheets;
    for (int i = 0; i < kSpriteSheets; ++i)
        sheets.push_back(Renderer::GetTexture("missing_sheet_" + std::to_string(i) + ".tga", false));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, kWidth), y(0.0f, kHeight), z(-0.9f, 0.9f);
    std::vector<Engine::RenderItem> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Engine::RenderItem& item = items[static_cast<std::size_t>(i)];
        item.spriteQuad = true;
        item.subMeshIndex = 0;
        item.texture = sheets[static_cast<std::size_t>(i % kSpriteSheets)];
        item.worldMatrix = Math::Matrix4::Translation(x(random), y(random), z(random)) * Math::Matrix4::Scaling(24, 24, 1);
    }
    return items;
}

void BM_RenderQueueFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto window = std::make_unique<PAL::Window>(kWidth, kHeight);
    Renderer::DisplaySettings settings(kWidth, kHeight);
    settings.window = window.get();
    Core::SmartPointer<Renderer::IRenderer> renderer = Renderer::CreateRenderer(settings);
    if (!renderer) {
        state.SkipWithError("no OpenGL renderer (run under Xvfb)");
        return;
    }
    {
        renderer->SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, kWidth, 0.0f, kHeight));
        renderer->SetViewMatrix(Math::Matrix4::Identity());
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        std::vector<Engine::RenderItem> sprites = MakeSprites(count);

        auto frame = [&] {
            for (Engine::RenderItem& sprite : sprites) queue.Submit(sprite);
            queue.Flush();
            queue.Clear();
            glFinish();
        };
        frame();  // the lists grow to their working size here
        g_allocations = 0;
        g_engineAllocations = 0;
        for (auto _ : state) {
            g_counting = true;
            frame();
            g_counting = false;
        }
        state.SetItemsProcessed(state.iterations() * count);
        const double frames = static_cast<double>(state.iterations());
        state.counters["engine allocs/frame"] = static_cast<double>(g_engineAllocations.load()) / frames;
        state.counters["all allocs/frame"] = static_cast<double>(g_allocations.load()) / frames;
    }
    renderer = nullptr;
}
BENCHMARK(BM_RenderQueueFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
