#pragma once
// A hidden window with a current OpenGL context, for tests that upload
// textures without the full renderer. Runs under Xvfb in the test scripts.

#include "PAL_Window.h"

#include <SDL.h>

#include <memory>

namespace TextureTest {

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

}  // namespace TextureTest
