// The render queue on a busy level: 5,000 sprites submitted, sorted and drawn
// through the OpenGL renderer each frame, in items per second. Run it under
// Xvfb (or on a desktop): it opens a hidden window.
//
// Counters: "engine allocs/frame" counts the heap allocations made by the
// engine's own code (queue, effects, renderer) and by any operator new during
// the timed frames; once the lists have grown in the first frame it is 0:
// routing, the opaque and depth sorts and the drawing reuse their storage.
// "all allocs/frame" adds the OpenGL driver's own.
//
// BM_SpriteBatchFrame draws rotated sprites of one real sprite sheet piled
// over the window (eight deep at 2,000), so that the batch path runs whole:
// cells cut to their visible texels, level-0 sampling, and the opaque cores
// first in depth layers.
//
// BM_CoverageLargePicture: what a large picture's first draw asks of its
// coverage (no window): the visible box of a 1500 x 1500 backdrop (a
// mountain with clear sky beside it, like level 4's volcanoes) alone
// (argument 0, what a shrunk panel's cut needs) and with its opaque core
// (argument 1), each on a fresh coverage (the alpha copy not timed).

#include "Engine_RenderItem.h"
#include "Engine_RenderQueue.h"
#include "Math_Matrix4.h"
#include "PAL_Window.h"
#include "PixelWindow.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"
#include "Renderer_TextureCache.h"
#include "Renderer_TextureCoverage.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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


// Times `frame` once per iteration, counting the allocations made inside it,
// and reports `count` items a frame.
template <typename Frame>
void TimeFrames(benchmark::State& state, int count, Frame& frame) {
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

void BM_RenderQueueFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PixelWindow pixels(kWidth, kHeight);
    Core::SmartPointer<Renderer::IRenderer>& renderer = pixels.renderer;
    if (!pixels.Ready(state)) return;
    {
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
        TimeFrames(state, count, frame);
    }
}
BENCHMARK(BM_RenderQueueFrame)->Arg(5000)->Unit(benchmark::kMillisecond);

// A 512 x 256 sheet of 64 x 64 balls: opaque inside, a soft rim, clear
// corners.
std::string WriteBallSheet() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cogsley_batch_sheet_" + std::to_string(getpid()) + ".png");
    std::vector<std::uint8_t> pixels(512 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const float r = std::hypot(static_cast<float>(x % 64) - 31.5f, static_cast<float>(y % 64) - 31.5f);
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 4];
            p[0] = static_cast<std::uint8_t>(x / 2);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 160;
            p[3] = r < 28.0f ? 255 : (r < 31.5f ? 128 : 0);
        }
    stbi_write_png(path.string().c_str(), 512, 256, 4, pixels.data(), 512 * 4);
    return path.string();
}

void BM_SpriteBatchFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    PixelWindow pixels(kWidth, kHeight);
    Core::SmartPointer<Renderer::IRenderer>& renderer = pixels.renderer;
    if (!pixels.Ready(state)) return;
    const std::string sheetPath = WriteBallSheet();
    {
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        auto sheet = Renderer::GetTexture(sheetPath, true);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0.0f, kWidth), y(0.0f, kHeight), angle(0.0f, 6.2831853f);
        std::vector<Engine::RenderItem> sprites(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Engine::RenderItem& item = sprites[static_cast<std::size_t>(i)];
            item.spriteQuad = true;
            item.subMeshIndex = 0;
            item.texture = sheet;
            item.worldMatrix = Math::Matrix4::Translation(x(random), y(random), 0.0f) *
                               Math::Matrix4::RotationZ(angle(random)) * Math::Matrix4::Scaling(64, 64, 1);
            item.textureMatrix = Math::Matrix4::Translation(0.125f * static_cast<float>(i % 8),
                                                            0.25f * static_cast<float>((i / 8) % 4), 0.0f) *
                                 Math::Matrix4::Scaling(0.125f, 0.25f, 1.0f);
        }
        auto frame = [&] {
            renderer->Clear({0, 0, 0, 1}, 1.0f, 0);
            for (Engine::RenderItem& sprite : sprites) queue.Submit(sprite);
            queue.Flush();
            queue.Clear();
            glFinish();
        };
        frame();  // the lists grow, and the cells' shapes are found, here
        queue.ResetBatchStatistics();
        TimeFrames(state, count, frame);
        const double frames = static_cast<double>(state.iterations());
        state.counters["layered batches/frame"] =
            static_cast<double>(queue.GetBatchStatistics().layeredBatches) / frames;
    }
    std::filesystem::remove(sheetPath);
}
BENCHMARK(BM_SpriteBatchFrame)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_CoverageLargePicture(benchmark::State& state) {
    constexpr int kSide = 1500;
    // A mountain: opaque below two slopes that meet at the top middle, clear
    // above them, a soft edge of a few texels between.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4, 0);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const float slope = static_cast<float>(kSide - j) - 1.6f * std::fabs(static_cast<float>(i) - kSide / 2.0f);
            const float alpha = std::clamp(slope * 0.25f, 0.0f, 1.0f);
            rgba[(static_cast<std::size_t>(j) * kSide + static_cast<std::size_t>(i)) * 4 + 3] =
                static_cast<std::uint8_t>(255.0f * alpha);
        }
    const Renderer::TextureCoverage::Box whole{0.0f, 0.0f, static_cast<float>(kSide), static_cast<float>(kSide)};
    for (auto _ : state) {
        state.PauseTiming();
        auto coverage = std::make_unique<Renderer::TextureCoverage>(kSide, kSide, rgba.data());
        state.ResumeTiming();
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(coverage->GetVisibleBox(whole));
        } else {
            benchmark::DoNotOptimize(coverage->GetShapes(whole));
        }
    }
}
BENCHMARK(BM_CoverageLargePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
