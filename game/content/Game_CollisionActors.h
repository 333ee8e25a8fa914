#pragma once
// Building the collision actors of every sprite kind from their constant
// tables (Game_CollisionActorTable.h). The level factory builds all of them
// at every level creation, keeps actor k in its slot k and registers it with
// the game; an actor tree is freed with Collision2D::DestroyCollisionActor.

#include <functional>

#include "Collision_Actor.h"
#include "Game_CollisionActorTable.h"

namespace GameData {

// Builds actor `index` (0 to kCollisionActorCount - 1), every rectangle and
// shape with its mirrored variants: a new actor tree that the caller owns.
// Null for an index out of range. When an allocation fails, what was built
// is freed and the failure propagates. (The builder of actor k,
// BuildCollisionActor_<k>.)
Collision2D::CollisionActor* BuildCollisionActor(int index);

// Receives actor `index`, complete, and owns it from the call on (also when
// it throws).
using CollisionActorSink = std::function<void(int index, Collision2D::CollisionActor* actor)>;

// Builds actors 0 to kCollisionActorCount - 1 in index order, handing each to
// `sink` once it is complete and before the next one is started. An empty
// sink builds nothing.
// (BuildAllCollisionActors and the per-ten BuildCollisionActors_<f>.)
void BuildAllCollisionActors(const CollisionActorSink& sink);

}  // namespace GameData
