// The whole collision step over a layer the size of the largest level: a
// 100-unit grid of 180 x 100 cells, about 1,700 static shapes, a tile map,
// and 60 dynamic objects of up to 36 segments per frame in groups of three
// that walk, turn and stand into each other on their floors. Each iteration
// is one step; the step times give the mean and the 99th percentile. After
// warm-up a step must allocate nothing: C-heap allocations are counted
// through a malloc front, and the pool's chunk counts are compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"
#include "HeapCounter.h"

namespace {

using namespace Collision2D;
using HeapCounter::g_allocations;
using HeapCounter::g_counting;
using Math::Point2D;

constexpr int kGroups = 20;
constexpr int kObjects = 3 * kGroups;
constexpr int kSteps = 600;
constexpr int kWarmUp = 240;   // two full periods of every motion below
constexpr float kPeriod = 120;  // frames

// Three animations of one frame each: polygons of 12, 24 and 36 segments
// with two circles and two hot spots inside a 64 x 64 box.
CollisionActor* MakeActor() {
    auto* actor = new CollisionActor();
    for (const int sides : {12, 24, 36}) {
        auto* animation = new CollisionAnimation();
        auto* frame = new CollisionFrame();
        frame->SetBoundingRectangle(KivRect(32, -32, 32, -32), true);
        for (int s = 0; s < sides; ++s) {
            const float a0 = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
            const float a1 = 6.2831853f * static_cast<float>(s + 1) / static_cast<float>(sides);
            frame->AddLineSegment({30 * std::cos(a0), 30 * std::sin(a0)}, {30 * std::cos(a1), 30 * std::sin(a1)}, s,
                                  true);
        }
        frame->AddCircle({0, 12}, 10, 1, true);
        frame->AddCircle({0, -12}, 10, 2, true);
        frame->AddHotSpot({0, -32}, true);
        frame->AddHotSpot({32, 0}, true);
        animation->AddCollisionFrame(frame);
        actor->AddCollisionAnimation(animation);
    }
    return actor;
}

// A 100 x 60 map of 32-unit cells with a block every few cells.
TileMap* MakeTileMap() {
    std::string cells;
    int solid = 0;
    for (int column = 0; column < 100; ++column)
        for (int row = 0; row < 60; ++row)
            if ((column * 7 + row * 3) % 11 == 0) {
                cells += "(" + std::to_string(column) + "," + std::to_string(row) + ",0)\n";
                ++solid;
            }
    const std::string text = "C: 100\nR: 60\nDim: 32\nNumOfTiles: 1\n\nT\nFcnt:1\nDurations: 1\nImagesIndex: 0\nIDs:7\n\n"
                             "SolidCells: " +
                             std::to_string(solid) + "\n" + cells;
    auto* map = new TileMap();
    map->ParseInformation(text.data(), text.size());
    map->SetBoundingRectangle(KivRect(1920, 0, 3200, 0));
    map->SetZCollision(1);
    return map;
}

Point2D GroupFloor(int group) {
    return {500.0f + 850.0f * static_cast<float>(group), 1000.0f + 800.0f * static_cast<float>(group % 10)};
}

void BM_CollisionStep(benchmark::State& state) {
    CollisionActor* actor = MakeActor();
    CollisionEngine engine;
    engine.AddLayer();
    engine.SetLayerGrid(0, {0, 0}, 18000, 10000, 100);

    // Terrain: eight bands of sloped 100-unit segments across the level,
    // a floor under every group, and circles scattered over the level.
    for (int band = 0; band < 8; ++band) {
        for (int column = 0; column < 180; ++column) {
            const float x = 100.0f * static_cast<float>(column);
            const float y = 600.0f + 1200.0f * static_cast<float>(band) + 40.0f * static_cast<float>(column % 3);
            auto* segment = new StaticCollisionLineSegment();
            segment->SetLineSegment(Math::LineSegment2D({x, y}, {x + 100, y + 40.0f * ((column + 1) % 3 == 0 ? -2 : 1)}));
            segment->SetZCollision(1);
            engine.AddObject(segment, 0, {});
        }
    }
    for (int group = 0; group < kGroups; ++group) {
        const Point2D f = GroupFloor(group);
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegment(Math::LineSegment2D({f.x - 300, f.y}, {f.x + 300, f.y}));
        segment->SetZCollision(1);
        engine.AddObject(segment, 0, {});
        auto* post = new StaticCollisionCircle();  // a post between the walkers
        post->SetCircle(Math::Circle2D({f.x + 150, f.y + 40}, 12));
        post->SetZCollision(1);
        engine.AddObject(post, 0, {});
    }
    for (int i = 0; i < 250; ++i) {
        auto* circle = new StaticCollisionCircle();
        circle->SetCircle(Math::Circle2D({71.0f * static_cast<float>(i % 250), 37.0f * static_cast<float>(i)}, 20));
        circle->SetZCollision(1);
        engine.AddObject(circle, 0, {});
    }
    engine.AddObject(MakeTileMap(), 0, {0, 700});

    // Per group: a walker, a turning object, and one standing (tested at
    // rest) in the walker's path; the first groups stand on the tile map and
    // meet it by hot spots.
    std::vector<DynamicObject*> objects;
    for (int i = 0; i < kObjects; ++i) {
        const int group = i / 3;
        auto* o = new DynamicObject();
        o->SetCollisionActor(actor, i % 3, 0);
        o->SetCollisionType(1);
        o->SetCanCollid(0, true);
        o->SetCanCollid(1, true);
        o->SetUpdateOnIdle(i % 3 == 2);
        o->SetBoundingRectangleCheckingTileMap(group >= 4);
        const Point2D f = GroupFloor(group);
        engine.AddObject(o, 0, {f.x - 100.0f + 100.0f * static_cast<float>(i % 3), f.y + 33});
        objects.push_back(o);
    }

    int frame = 0;
    auto move = [&] {
        ++frame;
        const float phase = 6.2831853f * static_cast<float>(frame) / kPeriod;
        for (int i = 0; i < kObjects; ++i) {
            const Point2D f = GroupFloor(i / 3);
            DynamicObject* o = objects[static_cast<std::size_t>(i)];
            if (i % 3 == 0) {
                o->SetPosition({f.x - 100 + 90 * std::sin(phase), f.y + 33 + 12 * std::fabs(std::sin(2 * phase))});
            } else if (i % 3 == 1) {
                o->SetPosition({f.x + 60 * std::sin(phase + 1), f.y + 33});
                o->SetOrientation(15 * std::sin(phase));
            }
        }
    };
    auto contacts = [&] {
        long n = 0;
        for (const DynamicObject* o : objects) {
            const CollisionResults& r = o->GetResults();
            n += r.currentBoundingRectanglesNumber + r.currentDynamicGeometriesNumber + r.currentCirclesNumber +
                 r.currentLineSegmentsNumber + r.currentTileMapsNumber;
        }
        return n;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        move();
        engine.Update(1.0f / 60);
    }

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(kSteps));
    long records = 0;
    const std::size_t chunksBefore = HeapCounter::PoolChunks();
    g_allocations = 0;
    for (auto _ : state) {
        move();
        g_counting = true;
        const auto start = std::chrono::steady_clock::now();
        engine.Update(1.0f / 60);
        const auto end = std::chrono::steady_clock::now();
        g_counting = false;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        records += contacts();
    }
    const double steps = static_cast<double>(times.size());
    double total = 0;
    for (const double t : times) total += t;
    std::sort(times.begin(), times.end());
    const std::size_t p99 = std::min(times.size() - 1, static_cast<std::size_t>(0.99 * steps));
    state.counters["step_mean_us"] = total / steps;
    state.counters["step_p99_us"] = times[p99];
    state.counters["heap_allocs_per_step"] = static_cast<double>(g_allocations.load()) / steps;
    state.counters["pool_chunks_added"] = static_cast<double>(HeapCounter::PoolChunks() - chunksBefore);
    state.counters["contacts_per_step"] = static_cast<double>(records) / steps;
    engine.Clear();
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_CollisionStep)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
