/*
 * Turns the entries of kCollisionActorTable into heap-built collision actors. An actor entry names
 * a run of animations, each animation a run of frames, and each frame a run of segments, circles
 * and hot spots, each run given as a first index plus a count into the table's shared arrays. Each
 * level builds its children before handing them to its parent. If anything throws, that level
 * deletes what it built and rethrows, so a failure leaves nothing half-built behind.
 */
#include "Game_CollisionActors.h"

#include <cassert>

namespace GameData {

namespace {

using Collision2D::CollisionActor;
using Collision2D::CollisionAnimation;
using Collision2D::CollisionFrame;
using Math::Point2D;

CollisionFrame* BuildFrame(const CollisionActorTable& table, const ActorFrame& data) {
    auto* frame = new CollisionFrame();
    try {
        const ActorRectangle& r = data.rectangle;
        frame->SetBoundingRectangle(Collision2D::KivRect(r.top, r.left, r.right, r.bottom), true);
        for (int i = 0; i < data.segmentCount; ++i) {
            // firstSegment + i indexes the shared segment array: an entry with firstSegment 4 and
            // segmentCount 2 takes segments 4 and 5.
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
        delete frame;  // a frame deletes the shapes it holds
        throw;
    }
    return frame;
}

void DeleteAnimation(CollisionAnimation* animation) {
    for (CollisionFrame* frame : animation->frames) delete frame;
    delete animation;
}

CollisionAnimation* BuildAnimation(const CollisionActorTable& table, const ActorAnimation& data) {
    auto* animation = new CollisionAnimation();
    try {
        for (int i = 0; i < data.frameCount; ++i) {
            CollisionFrame* frame = BuildFrame(table, table.frames[data.firstFrame + i]);
            try {
                // Until AddCollisionFrame returns, the frame is not in the animation, so a throw
                // here must delete it on its own; DeleteAnimation frees only what is in
                // animation->frames.
                animation->AddCollisionFrame(frame);
            } catch (...) {
                delete frame;
                throw;
            }
        }
    } catch (...) {
        DeleteAnimation(animation);
        throw;
    }
    return animation;
}

}  // namespace

CollisionActor* BuildCollisionActor(int index) {
    const CollisionActorTable& table = kCollisionActorTable;
    assert(index >= 0 && index < table.actorCount);
    // Debug builds stop at the assert; without assertions an out-of-range index returns null.
    if (index < 0 || index >= table.actorCount) return nullptr;

    const ActorEntry& entry = table.actors[index];
    auto* actor = new CollisionActor();
    try {
        for (int i = 0; i < entry.animationCount; ++i) {
            CollisionAnimation* animation = BuildAnimation(table, table.animations[entry.firstAnimation + i]);
            try {
                actor->AddCollisionAnimation(animation);
            } catch (...) {
                DeleteAnimation(animation);
                throw;
            }
        }
    } catch (...) {
        Collision2D::DestroyCollisionActor(actor);
        throw;
    }
    return actor;
}

void BuildAllCollisionActors(const CollisionActorSink& sink) {
    // The sink gets each index from 0 upward with the actor just built for it; an exception from a
    // build ends the loop there.
    for (int k = 0; k < kCollisionActorTable.actorCount; ++k) sink(k, BuildCollisionActor(k));
}

}  // namespace GameData
