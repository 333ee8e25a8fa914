/*
 * Turns the constant collision tables into heap-built actor trees. BuildCollisionActor walks actor
 * k's range of animations, each animation's range of frames, and each frame's ranges of segments,
 * circles and hot spots. Each builder reserves its list before appending. On any exception it
 * frees what it made and rethrows. BuildAllCollisionActors runs the builder for each index in
 * order and passes every result to a sink.
 */
#include "Game_CollisionActors.h"

#include <cassert>

namespace GameData {

namespace {

using Collision2D::CollisionActor;
using Collision2D::CollisionAnimation;
using Collision2D::CollisionFrame;
using Math::Point2D;

// Every list gets its final size first, so appending to it cannot fail: only
// the allocations of the parts themselves can, and then what was built so
// far is freed before the failure goes on.

CollisionFrame* BuildFrame(const CollisionActorTable& table, const ActorFrame& data) {
    auto* frame = new CollisionFrame();
    try {
        frame->lineSegments.reserve(data.segmentCount);
        frame->circles.reserve(data.circleCount);
        frame->hotSpots.reserve(data.hotSpotCount);
        const ActorRectangle& r = data.rectangle;
        frame->SetBoundingRectangle(Collision2D::KivRect(r.top, r.left, r.right, r.bottom), true);
        for (int i = 0; i < data.segmentCount; ++i) {
            // Indices are offsets from the frame's own first entry, so frames sharing shapes read
            // the same range. For example, firstSegment 12 with segmentCount 3 reads segments 12,
            // 13 and 14.
            const ActorSegment& s = table.segments[data.firstSegment + i];
            frame->AddLineSegment(Point2D(s.ax, s.ay), Point2D(s.bx, s.by), s.userId, true);
        }
        for (int i = 0; i < data.circleCount; ++i) {
            const ActorCircle& c = table.circles[data.firstCircle + i];
            frame->AddCircle(Point2D(c.x, c.y), c.radius, c.userId, true);
        }
        for (int i = 0; i < data.hotSpotCount; ++i) {
            const ActorHotSpot& h = table.hotSpots[data.firstHotSpot + i];
            frame->AddHotSpot(Point2D(h.x, h.y), true);
        }
    } catch (...) {
        // This covers a throw from any reserve or Add call after the frame exists; the caller
        // never sees the half-built frame.
        delete frame;  // with the shapes it holds
        throw;
    }
    return frame;
}

CollisionAnimation* BuildAnimation(const CollisionActorTable& table, const ActorAnimation& data) {
    auto* animation = new CollisionAnimation();
    try {
        animation->frames.reserve(data.frameCount);
        // A frame is appended only once BuildFrame has returned it, and BuildFrame frees its own
        // frame when it throws.
        for (int i = 0; i < data.frameCount; ++i)
            animation->AddCollisionFrame(BuildFrame(table, table.frames[data.firstFrame + i]));
    } catch (...) {
        // Only frames already appended are deleted here, because a frame that failed inside
        // BuildFrame was freed there.
        for (CollisionFrame* frame : animation->frames) delete frame;
        delete animation;
        throw;
    }
    return animation;
}

}  // namespace

CollisionActor* BuildCollisionActor(int index) {
    const CollisionActorTable& table = kCollisionActorTable;
    // The assert stops debug builds; release builds take the null return on the next line instead.
    assert(index >= 0 && index < table.actorCount && "actor index out of range");
    if (index < 0 || index >= table.actorCount) return nullptr;

    const ActorEntry& entry = table.actors[index];
    auto* actor = new CollisionActor();
    try {
        actor->animations.reserve(entry.animationCount);
        for (int i = 0; i < entry.animationCount; ++i)
            actor->AddCollisionAnimation(BuildAnimation(table, table.animations[entry.firstAnimation + i]));
    } catch (...) {
        // The actor tree, with the animations and frames added so far, is freed through the
        // routine the header names for freeing actor trees.
        Collision2D::DestroyCollisionActor(actor);
        throw;
    }
    return actor;
}

void BuildAllCollisionActors(const CollisionActorSink& sink) {
    // Without a sink no actor is built at all, since nothing could take ownership of it.
    if (!sink) return;  // nobody would own them
    // Each actor goes to the sink before the next is started, so a throw from a build or from the
    // sink stops the loop. Actors already handed over stay with the sink.
    for (int k = 0; k < kCollisionActorTable.actorCount; ++k) sink(k, BuildCollisionActor(k));
}

}  // namespace GameData
