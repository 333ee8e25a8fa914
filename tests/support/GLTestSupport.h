#pragma once
// OpenGL fixtures shared by the renderer and engine tests: a hidden window
// with a bare GL context, a window with the real renderer on it, and pixel
// access to what ReadPixels returns.
//
// Every test binary runs under Xvfb; frames are read back from the back
// buffer before Present.

#include "Core_SmartPointer.h"
#include "PAL_Window.h"
#include "Renderer_OGLRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace RendererTest {

// A hidden window with a current OpenGL context, for tests that upload
// textures without the full renderer.
class GLTestContext {
public:
    GLTestContext() : window_(std::make_unique<PAL::Window>(64, 64)) {
        context_ = SDL_GL_CreateContext(window_->GetNativeHandle());
        if (context_) SDL_GL_MakeCurrent(window_->GetNativeHandle(), context_);
    }
    ~GLTestContext() {
        if (context_) {
            SDL_GL_MakeCurrent(window_->GetNativeHandle(), nullptr);
            SDL_GL_DeleteContext(context_);
        }
    }
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool IsCurrent() const { return context_ != nullptr; }

private:
    std::unique_ptr<PAL::Window> window_;
    SDL_GLContext context_ = nullptr;
};

// A window of its own with the OpenGL renderer on it, the single renderer
// while it lives. The renderer goes before the window.
class GLWindow {
public:
    GLWindow(int width, int height, Renderer::DisplaySettings settings = Renderer::DisplaySettings()) {
        window_ = std::make_unique<PAL::Window>(width, height);
        window_->SetVisible(true);
        settings.width = width;
        settings.height = height;
        settings.window = window_.get();
        renderer_ = Renderer::CreateRenderer(settings);
    }
    ~GLWindow() {
        renderer_ = nullptr;
        window_.reset();
    }
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    PAL::Window& Window() { return *window_; }
    Renderer::OGLRenderer& Renderer() { return static_cast<Renderer::OGLRenderer&>(*renderer_); }
    Core::SmartPointer<Renderer::IRenderer>& Counted() { return renderer_; }

private:
    std::unique_ptr<PAL::Window> window_;
    Core::SmartPointer<Renderer::IRenderer> renderer_;
};

using Rgb = std::array<int, 3>;

// The pixel at column x, row y (row 0 at the bottom) of a ReadPixels frame.
inline Rgb PixelAt(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3u;
    return {frame[i], frame[i + 1], frame[i + 2]};
}

// Whether every channel of `actual` is within `tolerance` of `expected`.
inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") instead of (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace RendererTest
