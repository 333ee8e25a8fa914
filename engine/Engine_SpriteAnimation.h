#pragma once
// Engine::SpriteAnimation: one strip of frames cut from a texture atlas of
// equal-sized cells. Each frame names a cell by column and row and how long
// it stays on screen. Rows count from the bottom of the stored image (the
// image generator lays its strips out to match).
//
// Stream form: frame count (u32); per frame column, row (i32) and duration
// (f32); name; texture name relative to the resources folder; loop starting
// frame, loop ending frame, frame width, frame height (i32).

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Renderer_ITexture.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine {

class SpriteAnimation : public Core::Object {
    CORE_DECLARE_CLASS(SpriteAnimation)
public:
    struct Frame {
        std::int32_t column = 0;
        std::int32_t row = 0;
        float duration = 0.0f;  // seconds
    };

    SpriteAnimation() = default;
    // The loop range covers every frame (0 to 0 for an empty list).
    SpriteAnimation(const Core::SmartPointer<Renderer::ITexture>& texture, std::int32_t frameWidth,
                    std::int32_t frameHeight, const std::vector<Frame>& frames);

    // A missing texture is written as an empty name.
    void Save(Core::File& file) override;
    // The texture comes from the texture cache (with mipmaps) by the stored
    // name under the resources folder. A stored name that is absolute or
    // climbs out with ".." fails the file and opens nothing.
    void Load(Core::File& file) override;

    void SetName(std::string_view name) { name_ = Core::String(name); }
    const Core::String& GetName() const { return name_; }
    void SetLoopStartingFrame(std::int32_t frame) { loopStart_ = frame; }
    std::int32_t GetLoopStartingFrame() const { return loopStart_; }
    void SetLoopEndingFrame(std::int32_t frame) { loopEnd_ = frame; }
    std::int32_t GetLoopEndingFrame() const { return loopEnd_; }
    std::int32_t GetFrameWidth() const { return frameWidth_; }
    std::int32_t GetFrameHeight() const { return frameHeight_; }

    int GetFramesCount() const { return static_cast<int>(frames_.size()); }
    // The record of frame i; i must lie in 0..GetFramesCount()-1.
    const Frame& GetFrame(int i) const { return frames_[static_cast<std::size_t>(i)]; }
    // Frame i, or none outside the list.
    const Frame* FindFrame(int i) const {
        return i >= 0 && i < GetFramesCount() ? &frames_[static_cast<std::size_t>(i)] : nullptr;
    }
    const Core::SmartPointer<Renderer::ITexture>& GetTexture() const { return texture_; }

private:
    std::vector<Frame> frames_;
    Core::String name_;
    Core::SmartPointer<Renderer::ITexture> texture_;
    std::int32_t loopStart_ = 0;
    std::int32_t loopEnd_ = 0;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
};

}  // namespace Engine
