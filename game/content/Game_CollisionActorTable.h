#pragma once
// The collision actors of every sprite kind as constant tables. The build
// generates their definition from content/collision_actors.txt (with
// content/collision_actors.py); nothing is read or parsed at run time.
//
// Actor k lists its animations as a range of `animations`, an animation its
// frames as a range of `frames`, a frame its shapes as ranges of the shape
// tables. Frames with the same shapes share one range.

#include <cstdint>

namespace GameData {

// Number of actors; the level factory keeps one slot for each.
constexpr int kCollisionActorCount = 160;

struct ActorRectangle {
    float top, left, right, bottom;
};

struct ActorSegment {
    float ax, ay, bx, by;
    std::int32_t userId;
};

struct ActorCircle {
    float x, y, radius;
    std::int32_t userId;
};

struct ActorHotSpot {
    float x, y;
};

struct ActorFrame {
    ActorRectangle rectangle;
    std::uint16_t firstSegment, segmentCount;
    std::uint16_t firstCircle, circleCount;
    std::uint16_t firstHotSpot, hotSpotCount;
};

struct ActorAnimation {
    const char* strip;  // the sprite strip the animation serves
    std::uint16_t firstFrame, frameCount;
};

struct ActorEntry {
    std::uint16_t firstAnimation, animationCount;
};

struct CollisionActorTable {
    const ActorEntry* actors;
    int actorCount;
    const ActorAnimation* animations;
    int animationCount;
    const ActorFrame* frames;
    int frameCount;
    const ActorSegment* segments;
    int segmentCount;
    const ActorCircle* circles;
    int circleCount;
    const ActorHotSpot* hotSpots;
    int hotSpotCount;
};

extern const CollisionActorTable kCollisionActorTable;

}  // namespace GameData
