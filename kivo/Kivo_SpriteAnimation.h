#pragma once
// Kivo::SpriteAnimation: builds one animation strip for a Kivo::Sprite. The
// texture is cut into columns x rows equal cells; frame i shows the cell at
// column i mod columns and row i div columns, rows counted from the bottom
// of the stored image (frame 0 is in its bottom row), for its own duration.
// It owns the Engine::SpriteAnimation the sprite plays; it is not saved
// itself (the sprite saves the engine animations, with their texture names
// relative to the resources folder) and is never created by class name.

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_SpriteAnimation.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class SpriteAnimation : public Core::Object {
public:
    // The texture comes from the texture cache (with mipmaps) by its full
    // path; its width and height divided by the columns and rows (integer
    // division; a count of 0 or less counts as 1) give the frame size. One
    // frame per duration (a negative or non-finite duration counts as 0).
    // Without a texture cache (no GL context) the frame size is 0.
    SpriteAnimation(const Core::String& texturePath, std::int32_t columns, std::int32_t rows,
                    const std::vector<float>& durations);
    SpriteAnimation(const SpriteAnimation&) = delete;
    SpriteAnimation& operator=(const SpriteAnimation&) = delete;

    // Pushed with the metatable "Kivo::SpriteAnimation" (the engine's
    // animation has the same short name); Kivo_ScriptTable_SpriteAnimation.cpp.
    int PushToLua(lua_State* state) override;

    // Names both this object and the engine animation.
    void SetName(const Core::String& name);
    const Core::String& GetName() const { return name_; }
    std::int32_t GetFrameWidth() const { return frameWidth_; }
    std::int32_t GetFrameHeight() const { return frameHeight_; }
    std::int32_t GetFramesCount() const { return static_cast<std::int32_t>(frames_.size()); }
    // Frame i's duration; 0 outside the list.
    float GetFrameDelay(std::int32_t frame) const;
    // The engine animation's loop range.
    void SetLoopStartingFrame(std::int32_t frame);
    std::int32_t GetLoopStartingFrame() const;
    void SetLoopEndingFrame(std::int32_t frame);
    std::int32_t GetLoopEndingFrame() const;

    const std::vector<Engine::SpriteAnimation::Frame>& GetFrames() const { return frames_; }
    // The texture's name as the texture cache knows it (empty without one).
    const Core::String& GetTextureName() const { return textureName_; }
    const Core::SmartPointer<Engine::SpriteAnimation>& GetEngineAnimation() const { return animation_; }

private:
    Core::SmartPointer<Engine::SpriteAnimation> animation_;
    std::vector<Engine::SpriteAnimation::Frame> frames_;
    Core::String textureName_;
    Core::String name_;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
};

}  // namespace Kivo
