// One frame of the physics world with 200 boxes resting on a floor, beside
// the same scene in Box2D 2.4.1.
//
// The engine's frame is what the game runs: Update, then PostCollisionUpdate
// whose callback builds this frame's contacts the way the framework does
// (two per box, at the bottom corners, against the static body, restitution
// 0.3 and friction 0.5), with Scale 15 and the iterations given as the
// argument (the game sets 150; 75 is the engine's default). Box2D steps the
// same boxes (1 x 1, mass 1, no rotation, the same gravity in position units)
// with its default iterations (8 velocity, 3 position) and with as many of
// each as the engine sweeps. Box2D's step includes its own collision
// detection; the engine's does not (collision is a separate step), so the
// comparison favours the engine by that much.
//
// Counter "allocs/step": heap allocations (malloc, calloc, realloc, which the
// global operator new and the pool's chunks come from) during the timed
// steps, per step. Warm-up frames run first.

#include "Physics_PhysicsEngine.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "HeapCounter.h"

using HeapCounter::g_allocations;
using HeapCounter::g_counting;

namespace {

constexpr int kBoxes = 200;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kScale = 15.0f;
constexpr float kGravity = 9.8f;
constexpr int kWarmUp = 120;

struct Scene {
    Core::SmartPointer<Physics2D::PhysicsEngine> engine{ENGINE_NEW Physics2D::PhysicsEngine()};
    std::vector<std::uint32_t> ids;

    explicit Scene(std::uint32_t iterations) {
        engine->SetScale(kScale);
        engine->SetAccuracy(iterations);
        for (int i = 0; i < kBoxes; ++i) {
            Core::SmartPointer<Physics2D::RigidBody> body(ENGINE_NEW Physics2D::RigidBody(
                Physics2D::MassProperties(1.0f, 0.0f, Math::Point2D()), 0, nullptr, nullptr, nullptr));
            // Box centres half a unit above the floor at y = 0, 1.5 apart.
            body->SetPosition(Math::Point2D(1.5f * static_cast<float>(i), 0.5f));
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

    // What the collision step would report: each box's bottom edge against
    // the floor line, two points, with the penetration below y = 0.
    static void Contacts(Physics2D::PhysicsEngine* engine, void* data) {
        const Scene& scene = *static_cast<const Scene*>(data);
        for (std::uint32_t id : scene.ids) {
            const Math::Point2D at = engine->GetRigidBody(id)->GetPosition();
            const float bottom = at.y - 0.5f;
            if (bottom > 0.01f) continue;
            const float depth = bottom < 0.0f ? -bottom : 0.0f;
            for (float side : {-0.5f, 0.5f}) {
                engine->AddContact(id, 0,
                                   Core::SmartPointer<Physics2D::Contact>(ENGINE_NEW Physics2D::Contact(
                                       Math::Point2D(at.x + side, bottom), Math::Vector2D(0, 1), at, Math::Point2D(),
                                       depth, 0.3f, 0.5f, 0)));
            }
        }
    }

    void Frame() {
        engine->Update(kStep);
        engine->PostCollisionUpdate(kStep);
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

void BM_Box2DRestingBoxes(benchmark::State& state) {
    b2World world(b2Vec2(0.0f, -kGravity * kScale));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2EdgeShape floor;
    floor.SetTwoSided(b2Vec2(-10.0f, 0.0f), b2Vec2(1.5f * kBoxes + 10.0f, 0.0f));
    ground->CreateFixture(&floor, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < kBoxes; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        def.position.Set(1.5f * static_cast<float>(i), 0.5f);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        fixture.friction = 0.5f;
        fixture.restitution = 0.3f;
        body->CreateFixture(&fixture);
    }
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

}  // namespace
