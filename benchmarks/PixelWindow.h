// A hidden window with the OpenGL renderer on it, looking at the window in
// pixels; the renderer goes before the window. Benchmarks that draw skip
// themselves when there is no renderer (run them under Xvfb).

#pragma once

#include "Core_SmartPointer.h"
#include "Math_Matrix4.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

struct PixelWindow {
    std::unique_ptr<PAL::Window> window;
    Core::SmartPointer<Renderer::IRenderer> renderer;

    // With `oneRasteriserThread`, a software driver draws on the calling
    // thread alone (unless LP_NUM_THREADS is already set), as a frame of a
    // level is measured.
    explicit PixelWindow(int width, int height, bool oneRasteriserThread = false) {
        if (oneRasteriserThread) setenv("LP_NUM_THREADS", "1", 0);
        window = std::make_unique<PAL::Window>(width, height);
        Renderer::DisplaySettings settings(width, height);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        if (!renderer) return;
        renderer->SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, static_cast<float>(width), 0.0f,
                                                                  static_cast<float>(height)));
        renderer->SetViewMatrix(Math::Matrix4::Identity());
    }
    ~PixelWindow() { renderer = nullptr; }
    PixelWindow(const PixelWindow&) = delete;
    PixelWindow& operator=(const PixelWindow&) = delete;

    // False, with the benchmark skipped, without a renderer.
    bool Ready(benchmark::State& state) const {
        if (!renderer) state.SkipWithError("no OpenGL renderer (run under Xvfb)");
        return static_cast<bool>(renderer);
    }
};
