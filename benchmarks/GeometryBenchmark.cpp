// The classifications the collision engine and the scene-graph culling run
// many times a frame: segment against segment (the static-shape sweep),
// segment against circle, and a box against a camera frustum.

#include "Math_Circle2D.h"
#include "Math_Frustum.h"
#include "Math_LineSegment2D.h"
#include "Math_Random.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kCount = 1024;

// Maps the value u from RandomUnit to 100u − 50, so u = 0.25 gives −25.
float Coordinate() { return Math::RandomUnit() * 100.0f - 50.0f; }

std::vector<Math::LineSegment2D> RandomSegments() {
    // Reseeding with 7 on each call makes every call start from the same seed.
    Math::SeedRandom(7);
    std::vector<Math::LineSegment2D> segments;
    // C++ leaves the order of these four Coordinate() calls unspecified, so which random value
    // lands in which endpoint field depends on the compiler.
    for (int i = 0; i < kCount; ++i) segments.emplace_back(Coordinate(), Coordinate(), Coordinate(), Coordinate());
    return segments;
}

void BM_ClassifyToLineSegment(benchmark::State& state) {
    const auto segments = RandomSegments();
    const Math::LineSegment2D probe(-40, -3, 45, 7);
    for (auto _ : state) {
        int sum = 0;
        for (const auto& s : segments) {
            Math::Point2D point;
            Math::LineSegment2D overlap;
            sum += probe.ClassifyToLineSegment(s, point, overlap);
        }
        // The sum of results goes through DoNotOptimize so the compiler keeps every classification
        // call.
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration classifies kCount shapes, so the reported rate is per classification.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ClassifyToLineSegment);

void BM_SegmentToCircle(benchmark::State& state) {
    const auto segments = RandomSegments();
    const Math::Circle2D circle(Math::Point2D(3, -2), 12);
    for (auto _ : state) {
        int sum = 0;
        for (const auto& s : segments) {
            Math::Point2D a;
            Math::Point2D b;
            sum += s.ClassifyToCircle(circle, a, b);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SegmentToCircle);

void BM_FrustumClassifyBox(benchmark::State& state) {
    Math::Frustum frustum;
    // Aspect 1280/768 ≈ 1.67, with near and far planes at 1 and 1000.
    frustum.SetFromProjection(Math::Matrix4::Perspective(60, 1280.0f / 768.0f, 1, 1000));
    Math::SeedRandom(11);
    std::vector<Math::BoundingBox> boxes(kCount);
    for (auto& box : boxes) {
        Math::BoundingBox seed;
        // Depth is −200u for u from RandomUnit, while x and y come from Coordinate.
        const Math::Vector3D low(Coordinate(), Coordinate(), -Math::RandomUnit() * 200.0f);
        // Every corner starts at `low`, and then corner 0 moves by (5, 5, 5), so the seed spans a
        // 5-unit cube.
        for (auto& c : seed.corners) c = low;
        seed.corners[0] = low + Math::Vector3D(5, 5, 5);
        // The box is built from a span of one seed box.
        box.SetFromBoxes({&seed, 1}, 0.0f);
    }
    for (auto _ : state) {
        int sum = 0;
        for (const auto& box : boxes) sum += frustum.Classify(box);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrustumClassifyBox);

}  // namespace
