// The tests between two dynamic objects: pairs of moving objects run the
// both-moving tests sub-step by sub-step until the first contact, and pairs
// of a moving and a still object the one-mover tests, as the collision step
// does. After warm-up the tests must allocate nothing: C-heap allocations are
// counted through a malloc front.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "HeapCounter.h"

using HeapCounter::g_allocations;
using HeapCounter::g_counting;

namespace {

using namespace Collision2D;

// A box of four outward-facing segments with a circle at its centre.
CollisionActor* MakeActor() {
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    frame->SetBoundingRectangle(KivRect(16, -16, 16, -16), true);
    // The four segments run corner to corner around the square with ids 1 to 4, and the circle
    // takes id 5.
    frame->AddLineSegment({-16, -16}, {16, -16}, 1, true);
    frame->AddLineSegment({16, -16}, {16, 16}, 2, true);
    frame->AddLineSegment({16, 16}, {-16, 16}, 3, true);
    frame->AddLineSegment({-16, 16}, {-16, -16}, 4, true);
    frame->AddCircle({0, 0}, 10, 5, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    return actor;
}

// Each Pair owns its two objects, so pairs.clear() frees them before the actor they point to is
// destroyed.
struct Pair {
    std::unique_ptr<DynamicObject> a = std::make_unique<DynamicObject>();
    std::unique_ptr<DynamicObject> b = std::make_unique<DynamicObject>();
};

// The position is set, the motion reset, then the position set again. This makes the step run from
// `from` to `to`, which PrepareStep then prepares.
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
    // Both results are cleared so every round starts from no contacts, as a fresh step would.
    p.a->GetResults().Reset();
    p.b->GetResults().Reset();
    // When both objects move, the larger of the two sub-step counts is used. For example, 3 and 5
    // give 5. When only a moves, a's count alone is used.
    const std::int32_t steps = bothMoving && p.b->GetInterpolationSteps() > p.a->GetInterpolationSteps()
                                   ? p.b->GetInterpolationSteps()
                                   : p.a->GetInterpolationSteps();
    // Sub-steps run from 1 to steps, and the first one with any contact ends the pair.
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
            // The roles are swapped here: b's segments are tested against a's circles. The earlier
            // call tested a's segments against b's circles, so together they cover both
            // directions.
            p.b->SweepLineSegmentsAgainstCirclesBothMoving(*p.a, c, bestB, bestA, steps, foundB, foundA);
            any = any || foundA || foundB;
            foundA = foundB = false;
            p.a->SweepCirclesBothMoving(*p.b, c, bestA, bestB, steps, foundA, foundB);
            any = any || foundA || foundB;
        } else {
            // Only a moves, so only a calls the tests. The four tests cover segment against
            // segment, segment against circle, circle against segment and circle against circle.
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
        // The gap cycles from 40 to 46 with i, while a moves 12 units right and turns 10, so the
        // pairs end at different distances.
        const float gap = 40.0f + static_cast<float>(i % 7);  // some meet, some stop short
        Place(*pairs[i].a, actor, {0, y}, {12, y}, 10);
        if (bothMoving)
            Place(*pairs[i].b, actor, {gap + 20, y}, {gap + 8, y + 1}, -5);
        else
            Place(*pairs[i].b, actor, {gap, y}, {gap, y}, 0);
    }
    long contacts = 0;
    // The warm-up round lets the objects' buffers reach their size before allocations are counted.
    for (Pair& p : pairs) contacts += RunPair(p, bothMoving) ? 1 : 0;  // warm-up

    g_allocations = 0;
    long rounds = 0;
    for (auto _ : state) {
        g_counting = true;
        for (Pair& p : pairs) contacts += RunPair(p, bothMoving) ? 1 : 0;
        g_counting = false;
        ++rounds;
    }
    // DoNotOptimize keeps the RunPair results in use, so the calls are not removed as dead code.
    benchmark::DoNotOptimize(contacts);
    state.counters["heap_allocs_per_round"] = static_cast<double>(g_allocations.load()) / static_cast<double>(rounds);
    state.SetItemsProcessed(rounds * static_cast<long>(pairs.size()));
    // The pairs are freed first because their objects point to the actor.
    pairs.clear();
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_CollisionPairTests)->ArgName("both_moving")->Arg(0)->Arg(1);

}  // namespace

namespace {

using namespace Collision2D;

// A square tile of 36 outward-facing segments (nine to a side), 64 units
// across.
CollisionActor* MakeTileActor() {
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    frame->SetBoundingRectangle(KivRect(32, -32, 32, -32), true);
    // The first corner is repeated at the end so that side 3 closes back to the start.
    const Math::Point2D corners[5] = {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}, {-32, -32}};
    std::int32_t id = 0;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 9; ++k) {
            // The fractions k / 9 and (k + 1) / 9 interpolate along a side. For example, side 0
            // with k = 0 runs from (-32, -32) to about (-24.89, -32), a 7.11-unit piece.
            const float f0 = static_cast<float>(k) / 9.0f, f1 = static_cast<float>(k + 1) / 9.0f;
            const Math::Point2D& p = corners[side];
            const Math::Point2D& q = corners[side + 1];
            // The pre-increment gives the segments ids 1 to 36.
            frame->AddLineSegment({p.x + (q.x - p.x) * f0, p.y + (q.y - p.y) * f0},
                                  {p.x + (q.x - p.x) * f1, p.y + (q.y - p.y) * f1}, ++id, true);
        }
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    return actor;
}

// Two turning tiles that both move, close enough for the broad phase to pair
// them but never touching: the pair test runs all 20 sub-steps of the step.
void BM_CollisionRotatingPair(benchmark::State& state) {
    CollisionActor* actor = MakeTileActor();
    DynamicObject a, b;
    auto place = [&](DynamicObject& o, Math::Point2D from, Math::Point2D to, float turn) {
        o.SetCollisionActor(actor, 0, 0);
        o.SetCollisionThickness(2);
        o.SetCollisionType(1);
        o.SetPosition(from);
        // Orientation is zeroed before ResetMotion so the start pose has no turn, and the end pose
        // turns by `turn`.
        o.SetOrientation(0);
        o.ResetMotion();
        o.SetPosition(to);
        o.SetOrientation(turn);
    };
    // The centres end at (2, 1) and (99, -1), 97 apart in x. Turned 30 and -25 degrees, the tiles
    // reach about 43.7 and 42.5 units sideways, which leaves roughly an 11-unit gap.
    place(a, {0, 0}, {2, 1}, 30);
    place(b, {100, 0}, {99, -1}, -25);
    a.PrepareStep();
    b.PrepareStep();
    if (a.GetInterpolationSteps() != 20 || b.GetInterpolationSteps() != 20)
        state.SkipWithError("the motion must take 20 sub-steps");
    a.CollideWithDynamicObject(b, 0);  // warm-up
    long contacts = 0;
    g_allocations = 0;
    long rounds = 0;
    for (auto _ : state) {
        g_counting = true;
        // PrepareStep runs inside the timed round, so each round redoes the whole step's
        // preparation before the pair test.
        a.PrepareStep();
        b.PrepareStep();
        a.CollideWithDynamicObject(b, 0);
        // The dynamic contacts found in a round are summed, and the sum must stay 0 for the run to
        // stand.
        contacts += a.GetResults().currentDynamicGeometriesNumber;
        g_counting = false;
        ++rounds;
    }
    if (contacts != 0) state.SkipWithError("the tiles must not touch");
    state.counters["heap_allocs_per_step"] = static_cast<double>(g_allocations.load()) / static_cast<double>(rounds);
    DestroyCollisionActor(actor);
}
BENCHMARK(BM_CollisionRotatingPair)->Unit(benchmark::kMillisecond);

}  // namespace
