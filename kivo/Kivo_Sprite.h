#pragma once
// Kivo::Sprite: the animated, textured game object. It owns one
// Engine::Sprite hung under its scene node (animations, current animation
// and frame, playback, flips, the frame timer) and links it to the collision
// engine: every Update tells the collision object which animation frame and
// flips are showing, so its shapes follow the picture. It can draw its
// collision shapes and bounding rectangle with Kivo::Line and Kivo::Circle
// objects in its layer.
//
// The frame handed to the collision object in Update is the one drawn in the
// previous frame (the engine sprite steps its timer in the scene-graph
// update, later in the frame).
//
// Save record, after the game object's: animations (u32 count, each engine
// animation as an object reference); horizontal flip, vertical flip, loop;
// speed (f32); paused, playing; current animation and frame (i32); HUD
// flag; collision actor index (i32, -1 none); visible collision data and
// bounding rectangle; segment line and circle mark counts (i32); the
// collision-data colour; the circle marks and the segment lines (u32 count
// and object references each). The rectangle lines and their colour are
// not saved.

#include "Core_SmartPointer.h"
#include "Engine_Sprite.h"
#include "Kivo_Circle.h"
#include "Kivo_GameObject.h"
#include "Kivo_SpriteAnimation.h"
#include "Math_Color.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class Viewport;

class Sprite : public GameObject {
    CORE_DECLARE_CLASS(Sprite)
public:
    using AnimationList = std::vector<Core::SmartPointer<SpriteAnimation>>;

    // No engine sprite (what a load creates), actor index -1.
    Sprite();
    // An engine sprite built from the animations' engine animations, in
    // order (null entries are skipped).
    explicit Sprite(const AnimationList& animations);
    // The game-object copy, a clone of the engine sprite, the actor index,
    // both debug flags and colours; no debug objects.
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite&) = delete;

    void Save(Core::File& file) override;
    // Reads the whole sprite part before it changes anything. An actor
    // index outside the game's collision assets binds no actor.
    void Load(Core::File& file) override;
    // The game object's sync record, then the current animation's name, the
    // animation and frame indices, both flips and the HUD flag.
    void NetworkSyncSend(Core::File& file) override;
    // Stops playback first: a received sprite shows the host's frame and
    // does not animate on its own.
    void NetworkSyncReceive(Core::File& file) override;
    // Hands (animation, frame, flips) to the collision object and refreshes
    // the debug shapes, then the game object's Update.
    void Update(float dt) override;
    void OnUpdate(float dt) override { GameObject::OnUpdate(dt); }
    // Destroys the debug objects, then leaves as every game object does.
    void Detach() override;
    void ApplyModulationColor(float dt) override;

    // ---- animation (nothing, or 0 / false, without an engine sprite)

    void Play(bool play = true);
    void Stop() { Play(false); }
    void Pause();
    bool IsPlaying() const;
    bool IsPaused() const;
    void SetLoop(bool loop);
    bool GetLoop() const;
    // Negative is stored as 0; non-finite values are refused.
    void SetAnimationSpeed(float speed);
    float GetAnimationSpeed() const;
    // Only when the index (name, frame) differs from the current one.
    void SetCurrentAnimationIndex(std::int32_t index, bool force = false);
    void SetCurrentAnimationName(const Core::String& name, bool force = false);
    std::int32_t GetCurrentAnimationIndex() const;
    Core::String GetCurrentAnimationName() const;
    void SetCurrentFrameIndex(std::int32_t frame, bool force = false);
    std::int32_t GetCurrentFrameIndex() const;
    void GoToFirstFrame(bool force = false);
    void GoToLastFrame(bool force = false);
    bool IsEndOfAnimation() const;
    void SetFlipHorizontal(bool flip);
    bool GetFlipHorizontal() const;
    void SetFlipVertical(bool flip);
    bool GetFlipVertical() const;
    std::int32_t GetAnimationsCount() const;
    // 0 for an animation or frame outside the lists.
    std::int32_t GetFramesCount(std::int32_t animation) const;
    std::int32_t GetFrameWidth(std::int32_t animation) const;
    std::int32_t GetFrameHeight(std::int32_t animation) const;
    float GetFrameDelay(std::int32_t animation, std::int32_t frame) const;
    float GetCurrentFrameDelay() const;
    // The engine sprite's screen-space flag.
    void SetHUDObject(bool hud);
    bool IsHUDObject() const;
    // Whether the viewport's camera sees any of the engine sprite's world
    // bounding box: false for no viewport, a viewport without a camera or no
    // engine sprite. The index names a viewport of the current level; one
    // past the last is no viewport.
    bool IsInViewport(Viewport* viewport);
    bool IsInViewport(std::uint32_t viewportIndex);
    Engine::Sprite* GetEngineSprite() const { return sprite_.Get(); }

    // ---- collision link and debug drawing

    // Used by the next Load (and by game code handing the actor over).
    void SetCollisionActorIndex(std::int32_t index) { actorIndex_ = index; }
    std::int32_t GetCollisionActorIndex() const { return actorIndex_; }
    // Off destroys every segment line and circle mark.
    void SetVisibleCollisionData(bool visible);
    bool GetVisibleCollisionData() const { return collisionDataVisible_; }
    // Off destroys the four rectangle lines.
    void SetVisibleBoundingRectangle(bool visible);
    bool GetVisibleBoundingRectangle() const { return boundingRectangleVisible_; }
    void SetCollisionDataColor(const Math::Color& color) { collisionDataColor_ = color; }
    const Math::Color& GetCollisionDataColor() const { return collisionDataColor_; }
    void SetBoundingRectangleColor(const Math::Color& color) { boundingRectangleColor_ = color; }
    const Math::Color& GetBoundingRectangleColor() const { return boundingRectangleColor_; }
    // Places the debug objects on the collision object's current shapes
    // (reusing them in order, making the missing ones in the sprite's layer
    // at z order + 0.1). Nothing without an actor index or collision object.
    void UpdateVisibleCollisionData();
    const std::vector<Core::SmartPointer<Line>>& GetSegmentLines() const { return segmentLines_; }
    const std::vector<Core::SmartPointer<Circle>>& GetCircleMarks() const { return circleMarks_; }
    Line* GetRectangleLine(int edge) const { return edge >= 0 && edge < 4 ? rectangleLines_[edge].Get() : nullptr; }

    // ---- contacts kept with a level save

    // The id (u32) of the other object's owner for each of this step's
    // bounding-rectangle contacts, then for each shape contact; 0 for a
    // contact whose other object has no owner.
    void SaveCollisionPartners(Core::File& file);
    // After the collision engine was loaded: one id per bounding-rectangle
    // contact (looked up with FindSpriteById) and one per shape contact
    // (looked up in this sprite's layer), stored as the contact's other
    // owner; none found stores null.
    void LoadCollisionPartners(Core::File& file);

private:
    void SetEngineSprite(const Core::SmartPointer<Engine::Sprite>& sprite);
    void DestroyDebugShapes();
    void DestroyRectangleLines();
    // A line (a new one in the layer when `line` is null) from a to b in
    // `color`.
    void PlaceLine(Core::SmartPointer<Line>& line, const Math::Point2D& a, const Math::Point2D& b,
                   const Math::Color& color);

    Core::SmartPointer<Engine::Sprite> sprite_;
    std::int32_t actorIndex_ = -1;
    std::vector<Core::SmartPointer<Line>> segmentLines_;
    std::vector<Core::SmartPointer<Circle>> circleMarks_;
    std::int32_t segmentLineCount_ = 0;
    std::int32_t circleMarkCount_ = 0;
    bool collisionDataVisible_ = false;
    Core::SmartPointer<Line> rectangleLines_[4];
    bool boundingRectangleVisible_ = false;
    Math::Color collisionDataColor_{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color boundingRectangleColor_{0.0f, 0.0f, 0.0f, 1.0f};
};

// The first sprite with that id in the current level's layers, in order;
// null without a level or such a sprite.
Sprite* FindSpriteById(std::uint32_t id);

}  // namespace Kivo
