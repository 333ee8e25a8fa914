// bench_SpriteSheetPeer: the scene of bench_SpriteSheet (the same sheet, the
// same motions and animation, the same window and clear colour) drawn with a
// popular 2D framework's own renderer on the same OpenGL driver, limiter and
// vertical sync off, so that the two frame rates can be set side by side.
//
//   bench_SpriteSheetPeer [sprites] [frames]
//
// Prints the frames per second over `frames` (300) frames after 10 warm-up
// frames, in bench_SpriteSheet's words. Under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_SpriteSheetPeer 500

#include "SpriteSheetScene.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace SpriteSheetScene;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int sprites = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_SpriteSheetPeer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "bench_SpriteSheetPeer: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<std::uint8_t> sheet = MakeSheet();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                             kCell * kColumns, kCell * kRows);
    SDL_UpdateTexture(texture, nullptr, sheet.data(), kCell * kColumns * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

    std::vector<Motion> motions = MakeMotions(sprites);
    std::chrono::steady_clock::time_point start;
    double startCpu = 0.0;
    float time = 0.0f;
    for (int frame = 0; frame < kWarmUp + frames; ++frame) {
        if (frame == kWarmUp) {
            start = std::chrono::steady_clock::now();
            startCpu = CpuSeconds();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        time += kStep;
        const int step = static_cast<int>(time / kCellTime);
        SDL_SetRenderDrawColor(renderer, 26, 26, 38, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < sprites; ++i) {
            Motion& m = motions[static_cast<std::size_t>(i)];
            m.Step();
            const int column = (i % kColumns + step) % kColumns, row = i % kRows;
            const SDL_Rect source{column * kCell, row * kCell, kCell, kCell};
            const SDL_FRect target{kWidth / 2.0f + m.x - kCell / 2.0f, kHeight / 2.0f - m.y - kCell / 2.0f,
                                   static_cast<float>(kCell), static_cast<float>(kCell)};
            SDL_RenderCopyExF(renderer, texture, &source, &target, -m.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
    }
    SDL_RenderFlush(renderer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sprites %d: %.1f frames per second over %d frames (%.2f ms per frame, %.2f ms CPU per frame)\n",
                sprites, frames / seconds, frames, 1000.0 * seconds / frames,
                1000.0 * (CpuSeconds() - startCpu) / frames);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
