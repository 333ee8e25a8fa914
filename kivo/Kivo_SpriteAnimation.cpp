/*
 * Builds one animation from a sprite sheet cut into a grid of columns × rows cells. Each duration
 * becomes a frame, laid out row by row, and an Engine::SpriteAnimation is created over that frame
 * table. Name and loop-frame calls are forwarded to the engine animation.
 */
#include "Kivo_SpriteAnimation.h"

#include "Renderer_TextureCache.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

SpriteAnimation::SpriteAnimation(const Core::String& texturePath, std::int32_t columns, std::int32_t rows,
                                 const std::vector<float>& durations) {
    // A count of 0 would divide by zero.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    const Core::SmartPointer<Renderer::ITexture> texture = Renderer::GetTexture(texturePath.View(), true);
    // Without a texture, the frame size and texture name keep their initial values.
    if (texture) {
        frameWidth_ = texture->GetWidth() / columns;
        frameHeight_ = texture->GetHeight() / rows;
        textureName_ = texture->GetName();
    }
    frames_.reserve(durations.size());
    for (std::size_t i = 0; i < durations.size(); ++i) {
        // A duration that is non-finite, zero or negative is stored as 0.
        const float duration = std::isfinite(durations[i]) && durations[i] > 0.0f ? durations[i] : 0.0f;
        const auto index = static_cast<std::int64_t>(i);
        // Frames are laid out row by row. With 4 columns, frame 5 is column 1, row 1.
        frames_.push_back({static_cast<std::int32_t>(index % columns), static_cast<std::int32_t>(index / columns),
                           duration});
    }
    animation_ = ENGINE_NEW Engine::SpriteAnimation(texture, frameWidth_, frameHeight_, frames_);
}

void SpriteAnimation::SetName(const Core::String& name) {
    name_ = name;
    animation_->SetName(name.View());
}

// An index outside the frame list gives 0.
float SpriteAnimation::GetFrameDelay(std::int32_t frame) const {
    return frame >= 0 && frame < GetFramesCount() ? frames_[static_cast<std::size_t>(frame)].duration : 0.0f;
}

void SpriteAnimation::SetLoopStartingFrame(std::int32_t frame) { animation_->SetLoopStartingFrame(frame); }

std::int32_t SpriteAnimation::GetLoopStartingFrame() const { return animation_->GetLoopStartingFrame(); }

void SpriteAnimation::SetLoopEndingFrame(std::int32_t frame) { animation_->SetLoopEndingFrame(frame); }

std::int32_t SpriteAnimation::GetLoopEndingFrame() const { return animation_->GetLoopEndingFrame(); }

}  // namespace Kivo
