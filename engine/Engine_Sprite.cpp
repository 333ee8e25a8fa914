/*
 * Implements sprite playback and drawing. Load checks the streamed animation and frame indices,
 * StepAnimation advances the frame timer and wraps or stops at the end of the frame list or loop
 * range, and Draw turns the current frame into a sprite-quad render item. Lookups by the current
 * indices go through GetAnimation and FindFrame, which answer none outside their lists, so the
 * drawing code tolerates stale indices. The bounding box is transformed with the same quad matrix
 * Draw submits.
 */
#include "Engine_Sprite.h"

#include "Core_File.h"
#include "Engine_Group.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"

#include <algorithm>

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::Sprite, "Engine::Sprite")

namespace {

// x and y from -0.5 to 0.5, z from -1 to 0: the unit quad and what lies
// behind it.
Math::BoundingBox QuadBox() {
    Math::BoundingBox box;
    const Math::Vector3D corners[8] = {
        {0.5f, 0.5f, 0.0f},   {-0.5f, 0.5f, 0.0f},   {-0.5f, 0.5f, -1.0f},   {0.5f, 0.5f, -1.0f},
        {0.5f, -0.5f, 0.0f},  {-0.5f, -0.5f, 0.0f},  {-0.5f, -0.5f, -1.0f},  {0.5f, -0.5f, -1.0f},
    };
    for (int i = 0; i < 8; ++i) box.corners[i] = corners[i];
    return box;
}

}  // namespace

// Delegates for the bounding box, then replaces the white default tint with black.
Sprite::Sprite() : Sprite(AnimationList()) { modulationColor_ = Math::Color(0.0f, 0.0f, 0.0f, 1.0f); }

// Example: the quad matrix scales x and y by the frame size, so a 32x16 frame turns this unit box
// into x -16..16, y -8..8 around the parent's origin.
Sprite::Sprite(const AnimationList& animations) : animations_(animations) { boundingVolume_.SetBox(QuadBox()); }

void Sprite::Save(Core::File& file) {
    Node::Save(file);
    file << static_cast<std::uint32_t>(animations_.size());
    for (const auto& animation : animations_) file.WriteObject(animation.Get());
    file << modulationColor_ << opacity_ << timer_ << speed_ << currentFrame_ << currentAnimation_;
    file << endOfAnimation_ << loop_ << playing_ << paused_ << flipHorizontal_ << flipVertical_;
}

void Sprite::Load(Core::File& file) {
    Node::Load(file);
    std::uint32_t count = 0;
    // A failed node read, or a count ReadCount refuses, stops here before any animation is added.
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
        animations_.push_back(Core::SmartPointer<SpriteAnimation>(Core::ReadObjectAs<SpriteAnimation>(file)));
    file >> modulationColor_ >> opacity_ >> timer_ >> speed_ >> currentFrame_ >> currentAnimation_;
    file >> endOfAnimation_ >> loop_ >> playing_ >> paused_ >> flipHorizontal_ >> flipVertical_;
    // The index checks run only on a cleanly read record.
    if (file.HasFailed()) return;
    // Indices must name a real animation and frame. A sprite without
    // animations keeps animation 0, and one on an animation without frames
    // may keep the frame index of the animation it left.
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    const int frames = animation ? animation->GetFramesCount() : 0;
    // Index 0 passes even with an empty list, matching a default sprite.
    const bool animationValid =
        currentAnimation_ == 0 || (currentAnimation_ > 0 && currentAnimation_ < GetAnimationsCount());
    // Example: with 3 frames, index 3 fails; with no frames, any nonnegative index passes.
    const bool frameValid = currentFrame_ >= 0 && (frames == 0 || currentFrame_ < frames);
    // Both indices go back to 0, so the sprite still points at a valid place even though the file
    // is marked failed.
    if (!animationValid || !frameValid) {
        currentAnimation_ = 0;
        currentFrame_ = 0;
        file.SetFailed();
    }
}

void Sprite::Update(float dt) {
    RunUpdateCallback(dt);
    StepAnimation(dt);
}

void Sprite::StepAnimation(float dt) {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    // Without frames nothing moves, not even the timer.
    if (!animation || animation->GetFramesCount() == 0) return;
    const float step = speed_ * dt;
    if (!playing_) return;
    timer_ += step;
    // Cleared on every playing step, so the end flag stays set only from the step that wrapped
    // until the next one.
    endOfAnimation_ = false;
    const SpriteAnimation::Frame* frame = animation->FindFrame(currentFrame_);
    // An index outside the frames (it cannot be set so, but may be left by
    // switching from a longer animation to one without frames and back)
    // counts as a frame whose time is up.
    if (frame && !(frame->duration < timer_)) return;

    // The time beyond the duration is dropped, not carried over: with duration 0.1 and timer 0.15,
    // the next frame starts at 0.
    timer_ = 0.0f;
    ++currentFrame_;
    const int count = animation->GetFramesCount();
    // Without a loop, passing the last frame restarts at count - 1, so the sprite stays on the
    // last frame and stops.
    int limit = count;
    int restart = count - 1;
    if (loop_) {
        // The loop range comes from data and scripts: keep it inside the
        // frame list, start no later than end.
        const int end = std::clamp(animation->GetLoopEndingFrame(), 0, count - 1);
        const int start = std::clamp(animation->GetLoopStartingFrame(), 0, end);
        limit = end + 1;
        restart = start;
    }
    // Example: a loop of 2..4 gives a limit of 5; when frame 4 expires the index becomes 5 and
    // wraps back to 2 with the end flag set.
    if (currentFrame_ >= limit || currentFrame_ < 0) {
        currentFrame_ = restart;
        endOfAnimation_ = true;
        // A looping animation keeps playing and only reports the wrap.
        if (!loop_) playing_ = false;
    }
}

void Sprite::Play(bool play) {
    if (play) {
        // Resuming from a pause keeps the frame; only a stopped, finished animation rewinds.
        if (!playing_ && !paused_ && endOfAnimation_) currentFrame_ = 0;
        playing_ = true;
        paused_ = false;
    } else {
        playing_ = false;
        // Stopping also clears the pause, so a later Play(true) after the end rewinds.
        paused_ = false;
        currentFrame_ = 0;
    }
}

void Sprite::Pause() {
    playing_ = false;
    // Frame and timer are kept, so Play(true) continues from them.
    paused_ = true;
}

Core::SmartPointer<SpriteAnimation> Sprite::GetAnimation(int i) const {
    if (i < 0 || i >= GetAnimationsCount()) return nullptr;
    return animations_[static_cast<std::size_t>(i)];
}

Core::String Sprite::GetCurrentAnimationName() const {
    const auto animation = GetCurrentAnimation();
    return animation ? animation->GetName() : Core::String();
}

const SpriteAnimation::Frame* Sprite::GetCurrentFrame() const {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    return animation ? animation->FindFrame(currentFrame_) : nullptr;
}

void Sprite::SetCurrentAnimationIndex(int i, bool force) {
    if (i < 0 || i >= GetAnimationsCount()) return;
    if (!force && i == currentAnimation_) return;
    currentAnimation_ = i;
    const SpriteAnimation* animation = animations_[static_cast<std::size_t>(i)].Get();
    // An animation without frames, or a null slot, becomes current but keeps the old frame index,
    // timer and end flag; this is how stale frame indices arise.
    if (animation && animation->GetFramesCount() > 0) {
        currentFrame_ = 0;
        timer_ = 0.0f;
        endOfAnimation_ = false;
    }
}

int Sprite::FindAnimation(std::string_view name) const {
    for (int i = 0; i < GetAnimationsCount(); ++i) {
        const SpriteAnimation* animation = animations_[static_cast<std::size_t>(i)].Get();
        if (animation && animation->GetName().View() == name) return i;
    }
    // 0 also answers "no match", so SetCurrentAnimationName with an unknown name selects animation
    // 0.
    return 0;
}

void Sprite::SetCurrentFrameIndex(int i, bool force) {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    if (!animation || i < 0 || i >= animation->GetFramesCount()) return;
    if (force || i != currentFrame_) {
        currentFrame_ = i;
        timer_ = 0.0f;
    }
    // Cleared even when the index is unchanged and not forced.
    endOfAnimation_ = false;
}

void Sprite::GoToFirstFrame(bool force) {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    if (!animation || animation->GetFramesCount() == 0) return;
    SetCurrentFrameIndex(0, force);
}

void Sprite::GoToLastFrame(bool force) {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    if (!animation || animation->GetFramesCount() == 0) return;
    SetCurrentFrameIndex(animation->GetFramesCount() - 1, force);
}

Math::Matrix4 Sprite::GetTextureFrameMatrix() const {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    const SpriteAnimation::Frame* frame = GetCurrentFrame();
    if (!animation || !frame || !animation->GetTexture()) return Math::Matrix4();
    const int width = animation->GetTexture()->GetWidth();
    const int height = animation->GetTexture()->GetHeight();
    if (width <= 0 || height <= 0) return Math::Matrix4();
    // Frame size as a fraction of the texture: a 32 px frame in a 128 px texture gives 0.25.
    const float fw = static_cast<float>(animation->GetFrameWidth()) / static_cast<float>(width);
    const float fh = static_cast<float>(animation->GetFrameHeight()) / static_cast<float>(height);
    // Cells are addressed by the low 8 bits of column and row.
    const float column = static_cast<float>(frame->column & 0xFF);
    const float row = static_cast<float>(frame->row & 0xFF);
    // Example: column 3, row 1, 32x32 frames in a 128x64 texture: the cell size is (0.25, 0.5) and
    // its offset is (0.75, 0.5).
    return Math::Matrix4::Translation(column * fw, row * fh, 0.0f) * Math::Matrix4::Scaling(fw, fh, 1.0f);
}

Math::Matrix4 Sprite::QuadWorldMatrix(const Math::Matrix4& parentWorld) const {
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    // Without an animation the scale is zero and the quad collapses; Draw never gets here without
    // one, but GetWorldBoundingBox can.
    float sx = animation ? static_cast<float>(animation->GetFrameWidth()) : 0.0f;
    float sy = animation ? static_cast<float>(animation->GetFrameHeight()) : 0.0f;
    // A negative scale mirrors the quad around the parent's origin, on which the box is centred.
    if (flipHorizontal_) sx = -sx;
    if (flipVertical_) sy = -sy;
    return parentWorld * Math::Matrix4::Scaling(sx, sy, 1.0f);
}

void Sprite::GetWorldBoundingBox(Math::BoundingBox& out) {
    const Math::Matrix4 parentWorld =
        parent_ ? static_cast<const Node*>(parent_)->GetWorldMatrix() : Math::Matrix4();
    // Transform stores the world box in boundingVolume_, which Draw also overwrites.
    boundingVolume_.Transform(QuadWorldMatrix(parentWorld));
    out = boundingVolume_.GetWorldBox();
}

void Sprite::Draw() {
    if (!visible_) return;
    const SpriteAnimation* animation = GetAnimation(currentAnimation_).Get();
    if (!animation || !GetCurrentFrame()) return;
    RenderQueue* queue = RenderQueue::GetCurrent();
    if (!queue) return;
    const Math::Matrix4 world = QuadWorldMatrix(ParentWorldMatrix());
    // Screen-space sprites skip both the box update and the frustum test.
    if (!screenSpace_) {
        boundingVolume_.Transform(world);
        if (IsOutsideCurrentFrustum(boundingVolume_.GetWorldBox())) return;
    }
    RenderItem item;
    item.spriteQuad = true;
    item.screenSpace = screenSpace_;
    item.texture = animation->GetTexture();
    // Opacity replaces the tint's own alpha.
    item.color = Math::Color(modulationColor_.r, modulationColor_.g, modulationColor_.b, opacity_);
    item.primitiveType = Renderer::kPrimitiveTriangles;
    item.subMeshIndex = 0;
    item.worldMatrix = world;
    item.textureMatrix = GetTextureFrameMatrix();
    queue->Submit(item);
}

}  // namespace Engine
