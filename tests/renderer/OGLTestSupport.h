#pragma once
// Shared pieces of the OpenGL renderer tests: besides the windows and pixel
// access of GLTestSupport.h, a renderer that owns its window, a texture made
// directly in OpenGL, and a scripted display for the adapter.

#include "Core_SmartPointer.h"
#include "GLTestSupport.h"
#include "PAL_Window.h"
#include "Renderer_Adapter.h"
#include "Renderer_ITexture.h"
#include "Renderer_OGLRenderer.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RendererTest {

// An OpenGL renderer that owns its window, for the interface suite (whose
// factory hands out the renderer alone).
class WindowOwner {
protected:
    explicit WindowOwner(int width, int height) : window_(std::make_unique<PAL::Window>(width, height)) {}
    std::unique_ptr<PAL::Window> window_;
};

class SelfContainedRenderer : private WindowOwner, public Renderer::OGLRenderer {
public:
    static Core::SmartPointer<Renderer::IRenderer> Create(int width, int height) {
        Core::SmartPointer<Renderer::IRenderer> renderer(ENGINE_NEW SelfContainedRenderer(width, height));
        Renderer::SetRenderer(renderer.Get());
        return renderer;
    }

private:
    SelfContainedRenderer(int width, int height)
        : WindowOwner(width, height), Renderer::OGLRenderer(Settings(window_.get(), width, height)) {}
    static Renderer::DisplaySettings Settings(PAL::Window* window, int width, int height) {
        Renderer::DisplaySettings settings(width, height);
        settings.window = window;
        return settings;
    }
};

// A 2 x 2 RGBA texture made directly in OpenGL (needs a current context).
class GLTexture : public Renderer::ITexture {
public:
    explicit GLTexture(bool mipmaps = false) : mipmaps_(mipmaps) {
        GLuint name = 0;
        glGenTextures(1, &name);
        handle_ = name;
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, handle_);
        const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                        255, 255, 255, 255, 255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    ~GLTexture() override {
        GLuint name = handle_;
        glDeleteTextures(1, &name);
    }
    int GetWidth() const override { return 2; }
    int GetHeight() const override { return 2; }
    int GetFormat() const override { return 0; }
    int GetType() const override { return 1; }
    std::uint32_t GetHandle() const override { return handle_; }
    void Reload() override {}
    void ReleaseHandle() override {}
    bool HasMipmaps() const override { return mipmaps_; }

private:
    std::uint32_t handle_ = 0;
    bool mipmaps_;
};

// Clears a box of the picture (its own pixels) to `color` through a scissor
// box, then turns the scissor test off again.
inline void ClearBox(Renderer::IRenderer& r, int x, int y, int width, int height, const Math::Color& color) {
    Renderer::ScissorState box;
    box.x = x;
    box.y = y;
    box.width = width;
    box.height = height;
    box.enabled = true;
    r.SetScissor(box);
    r.ClearColor(color);
    r.SetScissor(Renderer::ScissorState());
}

// A display whose answers the test decides, counting what it is asked.
struct FakeDisplayLog {
    std::vector<Renderer::DisplayMode> modes;
    Renderer::DisplayMode desktop{1280, 1024, 24, 60};
    bool testSucceeds = true;
    bool setSucceeds = true;
    int enumerations = 0;
    int tests = 0;
    std::vector<Renderer::DisplayMode> set;  // every mode switched to
    int restores = 0;
};

class FakeDisplay : public Renderer::DisplayBackend {
public:
    explicit FakeDisplay(std::shared_ptr<FakeDisplayLog> log) : log_(std::move(log)) {}
    std::vector<Renderer::DisplayMode> EnumerateModes() override {
        ++log_->enumerations;
        return log_->modes;
    }
    Renderer::DisplayMode GetDesktopMode() override { return log_->desktop; }
    bool TestMode(const Renderer::DisplayMode&) override {
        ++log_->tests;
        return log_->testSucceeds;
    }
    bool SetMode(PAL::Window*, const Renderer::DisplayMode& mode) override {
        if (!log_->setSucceeds) return false;
        log_->set.push_back(mode);
        return true;
    }
    bool RestoreMode(PAL::Window*) override {
        ++log_->restores;
        return true;
    }

private:
    std::shared_ptr<FakeDisplayLog> log_;
};

inline std::string Text(const Renderer::DisplayMode& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bitsPerPixel) + "@" +
           std::to_string(m.refreshRate);
}

}  // namespace RendererTest
