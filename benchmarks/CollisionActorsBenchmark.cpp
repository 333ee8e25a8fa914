// Building and freeing all collision actors, as every level creation does.

#include <benchmark/benchmark.h>

#include <vector>

#include "Collision_Actor.h"
#include "Game_CollisionActors.h"

namespace {

// Each iteration builds every collision actor, gathering them through the callback, then destroys
// them all, so both building and freeing are timed.
void BM_BuildAndFreeAllCollisionActors(benchmark::State& state) {
    std::vector<Collision2D::CollisionActor*> actors;
    // Reserving the full count up front keeps the vector from growing inside the timed loop.
    actors.reserve(GameData::kCollisionActorCount);
    for (auto _ : state) {
        GameData::BuildAllCollisionActors([&](int, Collision2D::CollisionActor* actor) { actors.push_back(actor); });
        // Handing the data pointer to DoNotOptimize keeps the compiler from dropping the build as
        // unused work.
        benchmark::DoNotOptimize(actors.data());
        for (Collision2D::CollisionActor* actor : actors) Collision2D::DestroyCollisionActor(actor);
        actors.clear();
    }
    state.counters["actors"] = GameData::kCollisionActorCount;
}
BENCHMARK(BM_BuildAndFreeAllCollisionActors)->Unit(benchmark::kMicrosecond);

}  // namespace
