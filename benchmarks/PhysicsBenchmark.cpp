// One frame of the physics world with 200 boxes resting on a floor, and with
// piles of boxes (columns 10 high), beside the same scenes in Box2D 2.4.1.
//
// The engine's frame is what the game runs: Update, then PostCollisionUpdate
// whose callback builds this frame's contacts the way the framework does
// (on the floor: two per box, at the bottom corners, against the static
// body, restitution 0.3 and friction 0.5), with Scale 15 and the iterations given as the
// argument (the game sets 150; 75 is the engine's default). Box2D steps the
// same boxes (1 x 1, mass 1, no rotation, the same gravity in position units)
// with its default iterations (8 velocity, 3 position) and with as many of
// each as the engine sweeps. Box2D's step includes its own collision
// detection; the engine's does not (collision is a separate step), so the
// comparison favours the engine by that much.
//
// The pile cases run both engines alternately in one process, a frame of
// each per iteration, at equal iterations (Box2D's velocity and position
// iterations both set to the engine's sweeps); the time reported is the
// engine's, with counters "engine_us", "box2d_us" and "ratio" (engine time
// over Box2D time per step). In the pile the contacts are what the framework
// builds from the collision step's report (see Scene::Contacts): two points
// for each touching pair in each direction, and two against the floor.
// "contacts" counts the contact list (new and kept), "rows" the solver's
// rows and "swept_rows" those left once contacts that repeat others are
// carried by them; "engine_top" and "box2d_top" show whether the last
// column stands (9.5 while it does; at 10 iterations neither world keeps
// it standing).
//
// Counter "allocs/step": heap allocations (malloc, calloc, realloc, which the
// global operator new and the pool's chunks come from) during the timed
// steps, per step. Warm-up frames run first.

#include "Physics_PhysicsEngine.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstddef>
#include <vector>

#include "HeapCounter.h"

using HeapCounter::g_allocations;
using HeapCounter::g_counting;

namespace {

constexpr int kBoxes = 200;
constexpr int kPileHeight = 10;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kScale = 15.0f;
constexpr float kGravity = 9.8f;
constexpr int kWarmUp = 120;

// `boxes` boxes in columns `height` high, 1.5 apart: box i is at level
// i % height of column i / height.
Math::Point2D BoxCentre(int i, int height) {
    return Math::Point2D(1.5f * static_cast<float>(i / height), 0.5f + static_cast<float>(i % height));
}

struct Scene {
    Core::SmartPointer<Physics2D::PhysicsEngine> engine{ENGINE_NEW Physics2D::PhysicsEngine()};
    std::vector<std::uint32_t> ids;
    int height;

    Scene(std::uint32_t iterations, int boxes = kBoxes, int columnHeight = 1) : height(columnHeight) {
        engine->SetScale(kScale);
        engine->SetAccuracy(iterations);
        for (int i = 0; i < boxes; ++i) {
            Core::SmartPointer<Physics2D::RigidBody> body(ENGINE_NEW Physics2D::RigidBody(
                Physics2D::MassProperties(1.0f, 0.0f, Math::Point2D()), 0, nullptr, nullptr, nullptr));
            // Box centres half a unit above the floor at y = 0 (or the top
            // of the box below).
            body->SetPosition(BoxCentre(i, height));
            const std::uint32_t id = engine->AddRigidBody(body);
            std::uint32_t slot = 0;
            engine->AddRigidBodyForce(
                id, Core::SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0, -1), kGravity)),
                slot);
            ids.push_back(id);
        }
        engine->SetContactListUpdate(&Scene::Contacts);
        engine->SetContactListUpdateData(this);
    }

    // What the framework's contact builder hands over from the collision
    // step. Bodies are taken in list order; for each, first its contacts
    // with other boxes (the boxes below and above it in its column: the
    // boxes cannot turn, and friction keeps a column's boxes over one
    // another), then its contact with the floor line (y = 0, the static
    // body). A pair of boxes is seen in each box's turn, so it gives
    // contacts in both directions, as the framework's do. Two boxes touch
    // when they overlap or are less than 0.01 apart; the normal pushes this
    // box out along the axis of least overlap, the two points are the ends
    // of the shared stretch of this box's face, the depth is the overlap.
    // Restitution 0.3 and friction 0.5 (the framework's defaults); anchors
    // are both boxes' positions (the other side's (0, 0) for the floor).
    static void Contacts(Physics2D::PhysicsEngine* engine, void* data) {
        const Scene& scene = *static_cast<const Scene*>(data);
        const std::size_t height = static_cast<std::size_t>(scene.height);
        for (std::size_t i = 0; i < scene.ids.size(); ++i) {
            const std::uint32_t id = scene.ids[i];
            const Math::Point2D at = engine->GetRigidBody(id)->GetPosition();
            const std::size_t level = i % height;
            for (std::size_t other : {i - 1, i + 1}) {
                const bool below = other + 1 == i;
                if (below ? level == 0 : level + 1 == height || other >= scene.ids.size()) continue;
                const std::uint32_t otherId = scene.ids[other];
                const Math::Point2D otherAt = engine->GetRigidBody(otherId)->GetPosition();
                const float dx = at.x - otherAt.x, dy = at.y - otherAt.y;
                const float overlapX = 1.0f - std::fabs(dx), overlapY = 1.0f - std::fabs(dy);
                if (overlapX <= 0.0f || overlapY < -0.01f) continue;
                const bool vertical = overlapY <= overlapX;
                const float sign = (vertical ? dy : dx) < 0.0f ? -1.0f : 1.0f;
                const Math::Vector2D normal = vertical ? Math::Vector2D(0, sign) : Math::Vector2D(sign, 0);
                const float depth = std::max(0.0f, vertical ? overlapY : overlapX);
                // The shared stretch of this box's face towards the other.
                const float face = (vertical ? at.y : at.x) - 0.5f * sign;
                const float low = vertical ? std::max(at.x, otherAt.x) - 0.5f : std::max(at.y, otherAt.y) - 0.5f;
                const float high = vertical ? std::min(at.x, otherAt.x) + 0.5f : std::min(at.y, otherAt.y) + 0.5f;
                for (float along : {low, high}) {
                    const Math::Point2D point = vertical ? Math::Point2D(along, face) : Math::Point2D(face, along);
                    engine->AddContact(id, otherId,
                                       Core::SmartPointer<Physics2D::Contact>(ENGINE_NEW Physics2D::Contact(
                                           point, normal, at, otherAt, depth, 0.3f, 0.5f, 1)));
                }
            }
            const float bottom = at.y - 0.5f;
            if (bottom > 0.01f || bottom + 1.0f < 0.0f) continue;
            const float depth = bottom < 0.0f ? -bottom : 0.0f;
            for (float side : {-0.5f, 0.5f}) {
                engine->AddContact(id, 0,
                                   Core::SmartPointer<Physics2D::Contact>(ENGINE_NEW Physics2D::Contact(
                                       Math::Point2D(at.x + side, bottom), Math::Vector2D(0, 1), at, Math::Point2D(),
                                       depth, 0.3f, 0.5f, 0)));
            }
        }
    }

    std::uint32_t velocitySweeps = 0, positionSweeps = 0;
    void Frame() {
        engine->Update(kStep);
        velocitySweeps = engine->GetSolver().GetSweeps();
        engine->PostCollisionUpdate(kStep);
        positionSweeps = engine->GetSolver().GetSweeps();
    }
};

void BM_EngineRestingBoxes(benchmark::State& state) {
    Scene scene(static_cast<std::uint32_t>(state.range(0)));
    for (int i = 0; i < kWarmUp; ++i) scene.Frame();
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) scene.Frame();
    g_counting = false;
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(g_allocations.load()) / static_cast<double>(state.iterations()));
    state.counters["contacts"] = static_cast<double>(scene.engine->GetContacts().size());
    state.counters["rows"] = static_cast<double>(scene.engine->GetSolver().GetRowCount());
}
BENCHMARK(BM_EngineRestingBoxes)->Arg(75)->Arg(150)->Unit(benchmark::kMicrosecond);

// The same boxes in a Box2D world (gravity in position units).
void FillBox2DWorld(b2World& world, int boxes, int height) {
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2EdgeShape floor;
    floor.SetTwoSided(b2Vec2(-10.0f, 0.0f), b2Vec2(1.5f * static_cast<float>(boxes / height) + 10.0f, 0.0f));
    ground->CreateFixture(&floor, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < boxes; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        const Math::Point2D at = BoxCentre(i, height);
        def.position.Set(at.x, at.y);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        fixture.friction = 0.5f;
        fixture.restitution = 0.3f;
        body->CreateFixture(&fixture);
    }
}

void BM_Box2DRestingBoxes(benchmark::State& state) {
    b2World world(b2Vec2(0.0f, -kGravity * kScale));
    FillBox2DWorld(world, kBoxes, 1);
    const int velocityIterations = static_cast<int>(state.range(0));
    const int positionIterations = static_cast<int>(state.range(1));
    for (int i = 0; i < kWarmUp; ++i) world.Step(kStep, velocityIterations, positionIterations);
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) world.Step(kStep, velocityIterations, positionIterations);
    g_counting = false;
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(g_allocations.load()) / static_cast<double>(state.iterations()));
    state.counters["contacts"] = static_cast<double>(world.GetContactCount());
}
BENCHMARK(BM_Box2DRestingBoxes)->Args({8, 3})->Args({75, 75})->Args({150, 150})->Unit(benchmark::kMicrosecond);

// Arguments: boxes, iterations. Both engines step the pile alternately.
void BM_Pile(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int boxes = static_cast<int>(state.range(0));
    const int iterations = static_cast<int>(state.range(1));
    Scene scene(static_cast<std::uint32_t>(iterations), boxes, kPileHeight);
    b2World world(b2Vec2(0.0f, -kGravity * kScale));
    FillBox2DWorld(world, boxes, kPileHeight);
    for (int i = 0; i < kWarmUp; ++i) {
        scene.Frame();
        world.Step(kStep, iterations, iterations);
    }
    double engineSeconds = 0.0, box2dSeconds = 0.0;
    long engineAllocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto start = Clock::now();
        scene.Frame();
        const auto middle = Clock::now();
        g_counting = false;
        engineAllocations += g_allocations.load();
        world.Step(kStep, iterations, iterations);
        const auto end = Clock::now();
        const double engine = std::chrono::duration<double>(middle - start).count();
        engineSeconds += engine;
        box2dSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(engine);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["engine_us"] = 1e6 * engineSeconds / steps;
    state.counters["box2d_us"] = 1e6 * box2dSeconds / steps;
    state.counters["ratio"] = box2dSeconds > 0.0 ? engineSeconds / box2dSeconds : 0.0;
    state.counters["allocs/step"] = static_cast<double>(engineAllocations) / steps;
    state.counters["contacts"] = static_cast<double>(scene.engine->GetContacts().size());
    state.counters["rows"] = static_cast<double>(scene.engine->GetSolver().GetRowCount());
    state.counters["swept_rows"] = static_cast<double>(scene.engine->GetSolver().GetSweptRows());
    state.counters["sweeps_v"] = scene.velocitySweeps;
    state.counters["sweeps_p"] = scene.positionSweeps;
    state.counters["box2d_contacts"] = static_cast<double>(world.GetContactCount());
    // Whether the pile stands: the height of the last column's top box in
    // each world (9.5 while the column stands).
    const float top = scene.engine->GetRigidBody(scene.ids.back())->GetPosition().y;
    const b2Body* last = world.GetBodyList();  // bodies are listed newest first
    state.counters["engine_top"] = top;
    state.counters["box2d_top"] = last ? last->GetPosition().y : 0.0f;
}
BENCHMARK(BM_Pile)
    ->Args({200, 10})
    ->Args({200, 150})
    ->Args({2000, 10})
    ->Args({2000, 150})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
