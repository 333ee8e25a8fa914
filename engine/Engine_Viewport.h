#pragma once
// Engine::Viewport: a window rectangle (pixels, origin bottom left) with a
// clear colour and an optional background picture. Apply makes the renderer
// draw into the rectangle only (viewport and scissor); Restore undoes it.
//
// Viewports are not saved: the class writes and reads nothing.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Math_Color.h"
#include "Renderer_IRenderer.h"
#include "Renderer_ITexture.h"
#include "Renderer_ScissorState.h"

#include <cstdint>
#include <string_view>

namespace Engine {

class Viewport : public Core::Object {
public:
    Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    Viewport(const Viewport& other) = default;

    Viewport* Clone() const override { return ENGINE_NEW Viewport(*this); }

    void SetClearColor(const Math::Color& color) { clearColor_ = color; }
    const Math::Color& GetClearColor() const { return clearColor_; }
    // The background texture by file name (no mipmaps), from the texture
    // cache.
    void SetBackground(std::string_view name);
    void SetBackgroundTexture(const Core::SmartPointer<Renderer::ITexture>& texture) { background_ = texture; }
    const Core::SmartPointer<Renderer::ITexture>& GetBackground() const { return background_; }

    std::int32_t GetX() const { return x_; }
    std::int32_t GetY() const { return y_; }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }

    // Saves the renderer's viewport and scissor, then sets both to this
    // rectangle with the scissor test on.
    void Apply(Renderer::IRenderer& renderer);
    // The viewport, then the scissor, as Apply found them.
    void Restore(Renderer::IRenderer& renderer);
    // The colour buffer with the clear colour (within the scissor).
    void Clear(Renderer::IRenderer& renderer);
    // Colour (clear colour), depth (1.0) and stencil (0) in one call.
    void ClearAll(Renderer::IRenderer& renderer);
    // Hands a quad covering the rectangle with the background texture to the
    // current render queue; nothing without a background.
    void DrawBackground();

private:
    std::int32_t x_;
    std::int32_t y_;
    std::int32_t width_;
    std::int32_t height_;
    Math::Color clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    Renderer::ViewportRect savedViewport_;
    Renderer::ScissorState savedScissor_;
    Core::SmartPointer<Renderer::ITexture> background_;
};

}  // namespace Engine
