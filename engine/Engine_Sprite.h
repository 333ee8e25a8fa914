#pragma once
// Engine::Sprite: a leaf that shows one frame of one of its animations as a
// textured quad. The update advances the frame timer; Draw submits one
// sprite-quad render item: the parent's world matrix scaled to the frame size
// (mirrored by the flip flags), the texture matrix that picks the frame's
// cell, the animation's texture and the tint.
//
// Indices from scripts, data and network peers are checked: an animation or
// frame index outside its list is refused, and a loop range that does not fit
// the frame list is clamped to it when the animation steps.
//
// Stream form, after the node's: animation count (u32), each animation as an
// object reference, modulation colour, opacity, timer, speed (f32), current
// frame index, current animation index (i32), then end-of-animation, loop,
// playing, paused, horizontal flip, vertical flip (a byte each).

#include "Engine_Node.h"
#include "Engine_SpriteAnimation.h"
#include "Math_BoundingBox.h"
#include "Math_Color.h"

#include <string_view>
#include <vector>

namespace Engine {

class Sprite : public Node {
    CORE_DECLARE_CLASS(Sprite)
public:
    using AnimationList = std::vector<Core::SmartPointer<SpriteAnimation>>;

    // No animations and a black tint: what a stream creates before its Load.
    Sprite();
    // The animations (shared, not copied), playing stopped, loop on, speed 1,
    // a white tint and full opacity.
    explicit Sprite(const AnimationList& animations);
    // Every field; the copy lists the same animation objects.
    Sprite(const Sprite& other) = default;

    void Save(Core::File& file) override;
    // Fails the file on a current animation or frame index outside its list.
    void Load(Core::File& file) override;

    // The update callback, then the animation step. The world matrix and the
    // box are not touched here: Draw computes them.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    void DrawTree() override { Draw(); }
    // One sprite-quad item, unless the sprite is hidden, has no frame to
    // show, or lies outside the current scene graph's frustum (screen-space
    // sprites are never culled).
    void Draw() override;

    // --- playback --------------------------------------------------------
    // true: restarts a finished, stopped animation from frame 0, then plays.
    // false: stops and goes back to frame 0 (the timer stays).
    void Play(bool play);
    void Pause();
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool GetLoop() const { return loop_; }
    void SetAnimationSpeed(float speed) { speed_ = speed; }
    float GetAnimationSpeed() const { return speed_; }
    void SetFlipHorizontal(bool flip) { flipHorizontal_ = flip; }
    bool GetFlipHorizontal() const { return flipHorizontal_; }
    void SetFlipVertical(bool flip) { flipVertical_ = flip; }
    bool GetFlipVertical() const { return flipVertical_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }
    void SetModulationColor(const Math::Color& color) { modulationColor_ = color; }
    const Math::Color& GetModulationColor() const { return modulationColor_; }
    bool IsEndOfAnimation() const { return endOfAnimation_; }
    int GetCurrentFrameIndex() const { return currentFrame_; }
    int GetCurrentAnimationIndex() const { return currentAnimation_; }
    float GetFrameTimer() const { return timer_; }

    // --- animations and frames -------------------------------------------
    int GetAnimationsCount() const { return static_cast<int>(animations_.size()); }
    // None outside the list.
    Core::SmartPointer<SpriteAnimation> GetAnimation(int i) const;
    Core::SmartPointer<SpriteAnimation> GetCurrentAnimation() const { return GetAnimation(currentAnimation_); }
    Core::String GetCurrentAnimationName() const;
    // The current animation's record at the current frame index; none when
    // there is no such frame.
    const SpriteAnimation::Frame* GetCurrentFrame() const;

    // Nothing for an index outside the list, or for the current one unless
    // forced; otherwise it becomes current and, when it has frames, playback
    // starts over at frame 0.
    void SetCurrentAnimationIndex(int i, bool force);
    // The first animation of that name; 0 when none has it.
    int FindAnimation(std::string_view name) const;
    void SetCurrentAnimationName(std::string_view name, bool force) {
        SetCurrentAnimationIndex(FindAnimation(name), force);
    }
    // Nothing for an index outside the current animation's frames; the
    // index (and a zero timer) when forced or different; the end flag is
    // cleared either way.
    void SetCurrentFrameIndex(int i, bool force);
    void GoToFirstFrame(bool force);
    void GoToLastFrame(bool force);

    // The texture matrix that maps the unit quad onto the current frame's
    // cell (the identity without a frame or a sized texture).
    Math::Matrix4 GetTextureFrameMatrix() const;
    // The box of the quad as it would be drawn now (through the parent's
    // world matrix, computed up the tree).
    void GetWorldBoundingBox(Math::BoundingBox& out);

private:
    // The quad's world matrix from the parent's matrix and the frame size.
    Math::Matrix4 QuadWorldMatrix(const Math::Matrix4& parentWorld) const;
    void StepAnimation(float dt);

    AnimationList animations_;
    Math::Color modulationColor_{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity_ = 1.0f;
    float timer_ = 0.0f;
    float speed_ = 1.0f;
    std::int32_t currentFrame_ = 0;
    std::int32_t currentAnimation_ = 0;
    bool endOfAnimation_ = false;
    bool loop_ = true;
    bool playing_ = false;
    bool paused_ = false;
    bool flipHorizontal_ = false;
    bool flipVertical_ = false;
};

}  // namespace Engine
