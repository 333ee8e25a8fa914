#pragma once
// A collision actor of one frame, shared by the framework's tests, fuzz
// harnesses and benchmarks: a square of side 2 x `half` about the origin, its
// edges bottom, right, top, left with user ids 1 to 4, and a circle of user
// id 5 at the centre when `circle` is set. Handed to the game, which deletes
// it. MakeDynamicObject gives an object a collision object of such an actor.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Kivo_Game.h"
#include "Math_Point2D.h"

namespace TestSupport {

inline Collision2D::CollisionActor* AddSquareActor(Kivo::Game& game, float half = 1.0f, bool circle = false) {
    auto* actor = new Collision2D::CollisionActor();
    auto* animation = new Collision2D::CollisionAnimation();
    auto* frame = new Collision2D::CollisionFrame();
    frame->SetBoundingRectangle(Collision2D::KivRect(half, -half, half, -half), true);
    const Math::Point2D corners[] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; ++i) frame->AddLineSegment(corners[i], corners[(i + 1) % 4], i + 1, true);
    if (circle) frame->AddCircle({0.0f, 0.0f}, half * 0.5f, 5, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    game.AddCollisionAsset(actor);
    return actor;
}

// A collision object of `actor` (animation 0, frame 0) of type 1 meeting Z 1,
// tested even when at rest; for GameObject::AddCollision.
inline Collision2D::DynamicObject* MakeDynamicObject(Collision2D::CollisionActor* actor) {
    auto* dynamic = new Collision2D::DynamicObject();
    dynamic->SetCollisionActor(actor, 0, 0);
    dynamic->SetCollisionType(1);
    dynamic->SetZCollision(1);
    dynamic->SetCanCollid(1, true);
    dynamic->SetUpdateOnIdle(true);
    return dynamic;
}

}  // namespace TestSupport
