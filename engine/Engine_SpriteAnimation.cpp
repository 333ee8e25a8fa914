/*
 * Stores and restores an animation strip: Save writes the frame list, name, texture path, loop
 * range and cell size in the order the header gives, and Load reads them back in that same order.
 * Load fills only locals until the whole record has been read and the texture name resolved, so a
 * failed or rejected read leaves the object unchanged.
 */
#include "Engine_SpriteAnimation.h"

#include "Core_File.h"
#include "Renderer_TextureCache.h"

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::SpriteAnimation, "Engine::SpriteAnimation")

SpriteAnimation::SpriteAnimation(const Core::SmartPointer<Renderer::ITexture>& texture, std::int32_t frameWidth,
                                 std::int32_t frameHeight, const std::vector<Frame>& frames)
    : frames_(frames),
      texture_(texture),
      loopStart_(0),
      loopEnd_(frames.empty() ? 0 : static_cast<std::int32_t>(frames.size()) - 1),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight) {}

void SpriteAnimation::Save(Core::File& file) {
    file << static_cast<std::uint32_t>(frames_.size());
    for (const Frame& frame : frames_) file << frame.column << frame.row << frame.duration;
    file << name_;
    file << (texture_ ? Renderer::MakeStoredTexturePath(texture_->GetName().View()) : Core::String());
    file << loopStart_ << loopEnd_ << frameWidth_ << frameHeight_;
}

void SpriteAnimation::Load(Core::File& file) {
    std::uint32_t count = 0;
    // A false result from Core::ReadCount ends the read before any frame storage is sized.
    if (!Core::ReadCount(file, count, 12)) return;
    std::vector<Frame> frames(count);
    for (Frame& frame : frames) file >> frame.column >> frame.row >> frame.duration;
    Core::String name;
    Core::String textureName;
    file >> name >> textureName;
    std::int32_t loopStart = 0, loopEnd = 0, frameWidth = 0, frameHeight = 0;
    file >> loopStart >> loopEnd >> frameWidth >> frameHeight;
    if (file.HasFailed()) return;

    Core::SmartPointer<Renderer::ITexture> texture;
    if (!textureName.empty()) {
        Core::String path;
        // A name that does not resolve marks the whole file failed, not just this object.
        if (!Renderer::ResolveStoredTexturePath(textureName.View(), path)) {
            file.SetFailed();
            return;
        }
        texture = Renderer::GetTexture(path.View(), true);
    }
    // Every read has succeeded by here, so all fields change together.
    frames_ = std::move(frames);
    name_ = std::move(name);
    texture_ = texture;
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
}

}  // namespace Engine
