/*
 * Applies a window rectangle to the renderer and draws its background. Apply saves the renderer's
 * viewport and scissor before replacing them, and Restore writes those saved states back, so each
 * Restore belongs after an Apply. DrawBackground only queues a quad.
 */
#include "Engine_Viewport.h"

#include "Engine_RenderQueue.h"
#include "Engine_ScreenObject.h"
#include "Renderer_TextureCache.h"

namespace Engine {

// Until the first Apply the saved viewport is the rectangle itself, with depth 0 to 1.
Viewport::Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : x_(x), y_(y), width_(width), height_(height), savedViewport_{x, y, width, height, 0.0f, 1.0f} {}

void Viewport::SetBackground(std::string_view name) { background_ = Renderer::GetTexture(name, false); }

void Viewport::Apply(Renderer::IRenderer& renderer) {
    savedViewport_ = renderer.GetViewport();
    renderer.GetScissor(savedScissor_);
    renderer.SetViewport({x_, y_, width_, height_, 0.0f, 1.0f});
    Renderer::ScissorState scissor;
    scissor.x = x_;
    scissor.y = y_;
    scissor.width = width_;
    scissor.height = height_;
    scissor.enabled = true;
    renderer.SetScissor(scissor);
}

void Viewport::Restore(Renderer::IRenderer& renderer) {
    renderer.SetViewport(savedViewport_);
    renderer.SetScissor(savedScissor_);
}

void Viewport::Clear(Renderer::IRenderer& renderer) { renderer.ClearColor(clearColor_); }

void Viewport::ClearAll(Renderer::IRenderer& renderer) { renderer.Clear(clearColor_, 1.0f, 0); }

void Viewport::DrawBackground() {
    if (!background_) return;
    TextRenderContext context;
    const float left = static_cast<float>(x_);
    const float bottom = static_cast<float>(y_);
    const float right = left + static_cast<float>(width_);
    const float top = bottom + static_cast<float>(height_);
    // Corners go counter-clockwise from bottom left, and texture coordinates 0 to 1 stretch the
    // whole picture over the rectangle.
    context.vertices[0] = {left, bottom, 0.0f};
    context.vertices[1] = {right, bottom, 0.0f};
    context.vertices[2] = {right, top, 0.0f};
    context.vertices[3] = {left, top, 0.0f};
    context.texCoords[0] = {0.0f, 0.0f};
    context.texCoords[1] = {1.0f, 0.0f};
    context.texCoords[2] = {1.0f, 1.0f};
    context.texCoords[3] = {0.0f, 1.0f};
    context.color = {1.0f, 1.0f, 1.0f, 1.0f};
    context.texture = background_;
    // Without a current queue the background is not drawn.
    if (RenderQueue* queue = RenderQueue::GetCurrent()) queue->SubmitBackground(context);
}

}  // namespace Engine
