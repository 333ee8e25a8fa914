// The tests between two dynamic objects: pairs of moving objects run the
// both-moving tests sub-step by sub-step until the first contact, and pairs
// of a moving and a still object the one-mover tests, as the collision step
// does. After warm-up the tests must allocate nothing: C-heap allocations are
// counted through a malloc front.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
inline void Count() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    Count();
    return __libc_realloc(block, size);
}
}

namespace {

using namespace Collision2D;

// A box of four outward-facing segments with a circle at its centre.
CollisionActor* MakeActor() {
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    frame->SetBoundingRectangle(KivRect(16, -16, 16, -16), true);
    frame->AddLineSegment({-16, -16}, {16, -16}, 1, true);
    frame->AddLineSegment({16, -16}, {16, 16}, 2, true);
    frame->AddLineSegment({16, 16}, {-16, 16}, 3, true);
    frame->AddLineSegment({-16, 16}, {-16, -16}, 4, true);
    frame->AddCircle({0, 0}, 10, 5, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    return actor;
}

struct Pair {
    std::unique_ptr<DynamicObject> a = std::make_unique<DynamicObject>();
    std::unique_ptr<DynamicObject> b = std::make_unique<DynamicObject>();
};

void Place(DynamicObject& o, CollisionActor* actor, Math::Point2D from, Math::Point2D to, float turn) {
    o.SetCollisionActor(actor, 0, 0);
    o.SetCollisionThickness(2);
    o.SetPosition(from);
    o.ResetMotion();
    o.SetPosition(to);
    o.SetOrientation(turn);
    o.PrepareStep();
}

// The tests of one pair over the sub-steps of its step, until a contact.
bool RunPair(Pair& p, bool bothMoving) {
    p.a->GetResults().Reset();
    p.b->GetResults().Reset();
    const std::int32_t steps = bothMoving && p.b->GetInterpolationSteps() > p.a->GetInterpolationSteps()
                                   ? p.b->GetInterpolationSteps()
                                   : p.a->GetInterpolationSteps();
    for (std::int32_t c = 1; c <= steps; ++c) {
        float bestA = 2, bestB = 2;
        bool any = false;
        if (bothMoving) {
            bool foundA = false, foundB = false;
            p.a->SweepLineSegmentsBothMoving(*p.b, c, bestA, bestB, steps, foundA, foundB);
            any = any || foundA || foundB;
            foundA = foundB = false;
            p.a->SweepLineSegmentsAgainstCirclesBothMoving(*p.b, c, bestA, bestB, steps, foundA, foundB);
            any = any || foundA || foundB;
            foundA = foundB = false;
            p.b->SweepLineSegmentsAgainstCirclesBothMoving(*p.a, c, bestB, bestA, steps, foundB, foundA);
            any = any || foundA || foundB;
            foundA = foundB = false;
            p.a->SweepCirclesBothMoving(*p.b, c, bestA, bestB, steps, foundA, foundB);
            any = any || foundA || foundB;
        } else {
            any = p.a->SweepLineSegmentsOneMoving(*p.b, c, bestA) || any;
            any = p.a->SweepLineSegmentsAgainstCirclesOneMoving(*p.b, c, bestA) || any;
            any = p.a->SweepCirclesAgainstLineSegmentsOneMoving(*p.b, c, bestA) || any;
            any = p.a->SweepCirclesOneMoving(*p.b, c, bestA) || any;
        }
        if (any) return true;
    }
    return false;
}

void BM_CollisionPairTests(benchmark::State& state) {
    const bool bothMoving = state.range(0) != 0;
    CollisionActor* actor = MakeActor();
    std::vector<Pair> pairs(200);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const float y = 100.0f * static_cast<float>(i);
        const float gap = 40.0f + static_cast<float>(i % 7);  // some meet, some stop short
        Place(*pairs[i].a, actor, {0, y}, {12, y}, 10);
        if (bothMoving)
            Place(*pairs[i].b, actor, {gap + 20, y}, {gap + 8, y + 1}, -5);
        else
            Place(*pairs[i].b, actor, {gap, y}, {gap, y}, 0);
    }
    long contacts = 0;
    for (Pair& p : pairs) contacts += RunPair(p, bothMoving) ? 1 : 0;  // warm-up

    g_allocations = 0;
    long rounds = 0;
    for (auto _ : state) {
        g_counting = true;
        for (Pair& p : pairs) contacts += RunPair(p, bothMoving) ? 1 : 0;
        g_counting = false;
        ++rounds;
    }
    benchmark::DoNotOptimize(contacts);
    state.counters["heap_allocs_per_round"] = static_cast<double>(g_allocations.load()) / static_cast<double>(rounds);
    state.SetItemsProcessed(rounds * static_cast<long>(pairs.size()));
    pairs.clear();
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_CollisionPairTests)->ArgName("both_moving")->Arg(0)->Arg(1);

}  // namespace
