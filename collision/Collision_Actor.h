#pragma once
// Collision actors: the collision shapes of one animated object, organised
// like its sprite animations (actor -> animations -> frames). Each frame holds
// its bounding rectangle and shapes in four flip variants, mirrored about the
// frame's local origin, so a mirrored sprite costs nothing at run time.

#include <cstdint>

#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Collision_Shapes.h"
#include "Core_Base.h"
#include "Core_Scriptable.h"

namespace Core {
class File;
}

namespace Collision2D {

class CollisionFrame final : public Core::Base, public Core::Scriptable {
public:
    CollisionFrame() = default;
    CollisionFrame(const CollisionFrame&) = delete;
    CollisionFrame& operator=(const CollisionFrame&) = delete;
    // Deletes the frame's shapes; scripts keep dead handles.
    ~CollisionFrame();

    int PushToLua(lua_State* state) override;

    // Stores `rectangle` as the NoFlip variant and derives the other three
    // (copies when `flip` is false).
    void SetBoundingRectangle(const KivRect& rectangle, bool flip);
    void AddLineSegment(const Math::Point2D& a, const Math::Point2D& b, std::int32_t userId, bool flip);
    void AddCircle(const Math::Point2D& centre, float radius, std::int32_t userId, bool flip);
    void AddHotSpot(const Math::Point2D& point, bool flip);

    const KivRect& GetBoundingRectangle(int flip) const { return boundingRectangles[flip & 3]; }

    // 64 bytes of rectangles (NoFlip, HVFlip, HFlip, VFlip), then each shape
    // list as an i32 count and the shapes.
    void Save(Core::File& file) const;
    // Loads into an empty frame; on failure the frame is left empty.
    bool Load(Core::File& file);

    KivRect boundingRectangles[4];  // NoFlip, HVFlip, HFlip, VFlip
    PoolVector<DynamicCollisionLineSegment*> lineSegments;
    PoolVector<DynamicCollisionCircle*> circles;
    PoolVector<DynamicCollisionHotSpot*> hotSpots;
    // Set once an animation lists the frame (AddCollisionListItem): a frame
    // belongs to one animation of one actor tree, which deletes it.
    bool listed = false;

private:
    void DeleteShapes();
};

// An animation does not own its frames (the owner of the actor tree deletes
// them: see DestroyCollisionActor).
class CollisionAnimation final : public Core::Base, public Core::Scriptable {
public:
    CollisionAnimation() = default;
    CollisionAnimation(const CollisionAnimation&) = delete;
    CollisionAnimation& operator=(const CollisionAnimation&) = delete;
    ~CollisionAnimation();

    int PushToLua(lua_State* state) override;
    void AddCollisionFrame(CollisionFrame* frame);
    // The frame at `index`, or null.
    CollisionFrame* GetFrame(std::int32_t index) const;

    PoolVector<CollisionFrame*> frames;
    // Set once an actor lists the animation (AddCollisionListItem).
    bool listed = false;
};

class CollisionActor final : public Core::Base, public Core::Scriptable {
public:
    CollisionActor() = default;
    CollisionActor(const CollisionActor&) = delete;
    CollisionActor& operator=(const CollisionActor&) = delete;
    ~CollisionActor();

    int PushToLua(lua_State* state) override;
    void AddCollisionAnimation(CollisionAnimation* animation);
    CollisionAnimation* GetAnimation(std::int32_t index) const;
    // Frame `frame` of animation `animation`, or null when there is none.
    CollisionFrame* GetFrame(std::int32_t animation, std::int32_t frame) const;

    // i32 animation count; per animation an i32 frame count and the frames.
    void Save(Core::File& file) const;
    // Loads into an empty actor. A count of 0 or less creates nothing. On
    // failure everything built is deleted and the actor is left empty.
    bool Load(Core::File& file);

    PoolVector<CollisionAnimation*> animations;
};

// Appends an item to an actor's or an animation's list and marks it listed.
template <typename List, typename Item>
void AddCollisionListItem(List& list, Item* item) {
    list.push_back(item);
    item->listed = true;
}

// Deletes a whole actor tree: every frame, then every animation, then the
// actor (the actor and its animations do not delete what they list).
void DestroyCollisionActor(CollisionActor* actor);

}  // namespace Collision2D
