// A level's pictures and a level's frame. Run it under Xvfb (or on a
// desktop): it opens a hidden window.
//
// BM_LoadPicturesOneByOne and BM_LoadPicturesPreloaded load the 40 largest
// picture strips of the generated resources (build/<dir>/Resources, beside
// the benchmarks folder; COGSLEY_RESOURCES names another folder) with
// mipmaps, as a level build does: once one by one through GetTexture, once
// through the cache's preload followed by the same requests. Wall-clock time,
// one load of the whole set per iteration; every texture is released between
// iterations.
//
// BM_LevelFrame draws a level-sized scene: three layers of backdrop panels,
// a 3 x 3 tile set, 50 animated sprites and a HUD of screen-space quads,
// through the render queue; with the argument 1 a full-screen fade sprite at
// opacity 0 lies over all of it, as every level keeps one. The software
// rasteriser runs on one thread (LP_NUM_THREADS=1 unless the environment says
// otherwise); the CPU time is the whole process's (the rasteriser's thread
// included).

#include "Engine_RenderItem.h"
#include "Engine_RenderQueue.h"
#include "Math_Matrix4.h"
#include "PAL_Window.h"
#include "PixelWindow.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr std::size_t kLevelPictures = 40;

std::filesystem::path ResourcesFolder() {
    if (const char* folder = std::getenv("COGSLEY_RESOURCES")) return folder;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "Resources";
}

// The size a PNG header declares; 0 for anything else.
std::uint64_t PngArea(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return 0;
    auto word = [&](int at) {
        return (static_cast<std::uint64_t>(header[at]) << 24) | (static_cast<std::uint64_t>(header[at + 1]) << 16) |
               (static_cast<std::uint64_t>(header[at + 2]) << 8) | header[at + 3];
    };
    return word(16) * word(20);
}

// The largest picture strips, largest first (ties by name).
std::vector<std::string> LargestPictures(std::size_t count) {
    struct Picture {
        std::uint64_t area;
        std::string path;
    };
    std::vector<Picture> pictures;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ResourcesFolder(), error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        if (const std::uint64_t area = PngArea(entry.path())) pictures.push_back({area, entry.path().string()});
    }
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
        return a.area != b.area ? a.area > b.area : a.path < b.path;
    });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pictures.size() && i < count; ++i) names.push_back(pictures[i].path);
    return names;
}


bool HavePictures(benchmark::State& state, const std::vector<std::string>& names) {
    if (names.size() < kLevelPictures) {
        state.SkipWithError("fewer than 40 pictures in the resources folder (build the game_resources target)");
        return false;
    }
    return true;
}

// Loads the level's pictures once per iteration, through the preload first
// when `preload` is set; the textures are released outside the timing.
void LoadLevelPictures(benchmark::State& state, bool preload) {
    PixelWindow pixels(kWidth, kHeight, true);
    if (!pixels.Ready(state)) return;
    const std::vector<std::string> names = LargestPictures(kLevelPictures);
    if (!HavePictures(state, names)) return;
    for (auto _ : state) {
        if (preload) Renderer::PreloadTextures(names, true);
        std::vector<Core::SmartPointer<Renderer::ITexture>> textures;
        for (const std::string& name : names) textures.push_back(Renderer::GetTexture(name, true));
        glFinish();
        state.PauseTiming();
        textures.clear();
        state.ResumeTiming();
    }
    state.counters["pictures"] = static_cast<double>(names.size());
}

void BM_LoadPicturesOneByOne(benchmark::State& state) { LoadLevelPictures(state, false); }
BENCHMARK(BM_LoadPicturesOneByOne)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadPicturesPreloaded(benchmark::State& state) { LoadLevelPictures(state, true); }
BENCHMARK(BM_LoadPicturesPreloaded)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Textures of the frame: the pictures of a level, with mipmaps.
struct LevelTextures {
    std::vector<Core::SmartPointer<Renderer::ITexture>> backdrops;
    std::vector<Core::SmartPointer<Renderer::ITexture>> tiles;
    Core::SmartPointer<Renderer::ITexture> sprites;
    Core::SmartPointer<Renderer::ITexture> hud;
    Core::SmartPointer<Renderer::ITexture> fade;
};

Engine::RenderItem Quad(const Core::SmartPointer<Renderer::ITexture>& texture, float x, float y, float z, float w,
                        float h) {
    Engine::RenderItem item;
    item.spriteQuad = true;
    item.subMeshIndex = 0;
    item.texture = texture;
    item.worldMatrix = Math::Matrix4::Translation(x, y, z) * Math::Matrix4::Scaling(w, h, 1.0f);
    return item;
}

// Three parallax layers of backdrop panels covering the window, a 3 x 3 tile
// set, 50 sprites showing cells of one strip, a HUD of 12 screen-space quads
// and, when asked, the full-screen fade sprite at opacity 0 above everything.
std::vector<Engine::RenderItem> LevelScene(const LevelTextures& textures, bool fade) {
    std::vector<Engine::RenderItem> items;
    for (int layer = 0; layer < 3; ++layer)
        for (int panel = 0; panel < 2; ++panel)
            items.push_back(Quad(textures.backdrops[static_cast<std::size_t>(layer * 2 + panel) % textures.backdrops.size()],
                                 320.0f + 640.0f * static_cast<float>(panel), 384.0f, -0.8f + 0.1f * static_cast<float>(layer),
                                 768.0f, 768.0f));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            items.push_back(Quad(textures.tiles[static_cast<std::size_t>(row * 3 + column) % textures.tiles.size()],
                                 340.0f + 250.0f * static_cast<float>(column), 150.0f + 250.0f * static_cast<float>(row),
                                 -0.4f, 250.0f, 250.0f));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0.0f, kWidth), y(0.0f, kHeight);
    for (int i = 0; i < 50; ++i) {
        Engine::RenderItem sprite = Quad(textures.sprites, x(random), y(random), -0.2f + 0.001f * static_cast<float>(i),
                                         128.0f, 128.0f);
        sprite.textureMatrix = Math::Matrix4::Translation(0.25f * static_cast<float>(i % 4), 0.0f, 0.0f) *
                               Math::Matrix4::Scaling(0.25f, 1.0f, 1.0f);
        items.push_back(sprite);
    }
    for (int i = 0; i < 12; ++i) {
        Engine::RenderItem hud = Quad(textures.hud, 40.0f + 64.0f * static_cast<float>(i), 730.0f, 0.0f, 48.0f, 48.0f);
        hud.screenSpace = true;
        items.push_back(hud);
    }
    if (fade) {
        Engine::RenderItem sprite = Quad(textures.fade, kWidth / 2.0f, kHeight / 2.0f, 0.5f, kWidth, kHeight);
        sprite.color = Math::Color(0.0f, 0.0f, 0.0f, 0.0f);
        items.push_back(sprite);
    }
    return items;
}

void BM_LevelFrame(benchmark::State& state) {
    PixelWindow pixels(kWidth, kHeight, true);
    if (!pixels.Ready(state)) return;
    const std::vector<std::string> names = LargestPictures(kLevelPictures);
    if (!HavePictures(state, names)) return;
    {
        LevelTextures textures;
        for (std::size_t i = 0; i < 6; ++i) textures.backdrops.push_back(Renderer::GetTexture(names[i], true));
        for (std::size_t i = 6; i < 15; ++i) textures.tiles.push_back(Renderer::GetTexture(names[i], true));
        textures.sprites = Renderer::GetTexture(names[20], true);
        textures.hud = Renderer::GetTexture(names[30], true);
        textures.fade = Renderer::GetTexture(names[39], true);
        std::vector<Engine::RenderItem> scene = LevelScene(textures, state.range(0) != 0);

        Engine::RenderQueue queue;
        queue.SetRenderer(pixels.renderer.Get());
        auto frame = [&] {
            pixels.renderer->Clear({0, 0, 0, 1}, 1.0f, 0);
            for (Engine::RenderItem& item : scene) queue.Submit(item);
            queue.Flush();
            queue.Clear();
            glFinish();
        };
        frame();
        frame();
        for (auto _ : state) frame();
        state.counters["items"] = static_cast<double>(scene.size());
    }
}
BENCHMARK(BM_LevelFrame)
    ->ArgName("fade")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
