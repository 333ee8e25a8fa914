// 200 sprite boxes with rigid bodies resting on a static floor segment, in
// a running Kivo::Game (it opens its window: run under xvfb-run). Each frame
// runs the game's object, physics and collision passes without rendering:
// the layers' updates (each sprite hands its showing frame to its collision
// object), the physics step, the collision step and the physics
// post-collision step with the framework's contact builder turning every
// contact point into a Physics2D::Contact. 300 warm-up frames let the boxes
// settle; 2,000 measured frames report the mean and p99 frame time and the
// allocations per frame: malloc, calloc and realloc (told apart into the
// engine's and the driver's) plus growth of the memory pool's chunks. Pool
// allocations from chunks that already exist (the contacts of each frame
// among them) are not counted.

#include "FrameTimes.h"
#include "KivoBenchmarkSupport.h"
#include "SquareActor.h"

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Core_SmartPointer.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Sprite.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kBoxes = 200;
constexpr int kWarmUpFrames = 300;
constexpr int kFrames = 2000;
constexpr float kStep = 1.0f / 60.0f;

// One level: a floor from x = -10 to 610 at y = 0 and 200 boxes of side 2,
// 3 apart, standing on it.
class BoxFactory : public Kivo::LevelFactory {
public:
    std::uint32_t GetLevelsCount() override { return 1; }
    bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }

    SmartPointer<Kivo::Level> CreateLevel(std::uint32_t) override {
        Kivo::Game* game = Kivo::Game::GetGame();
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        layer->SetCollisionProperties({-50.0f, -50.0f}, 700, 200, 100);
        layer->AddStaticLineSegment({-10.0f, 0.0f}, {610.0f, 0.0f}, 1, 1);
        Collision2D::CollisionActor* actor = TestSupport::AddSquareActor(*game);
        for (int i = 0; i < kBoxes; ++i) {
            SmartPointer<Kivo::Sprite> box(ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{}));
            box->SetPosition(3.0f * static_cast<float>(i), 1.0f);
            auto* dynamic = TestSupport::MakeDynamicObject(actor);
            if (box->AddCollision(dynamic, layer->GetLayerCollision()) == 0) delete dynamic;
            box->AddPhysicalProperties(
                Physics2D::MassProperties(1.0f, 0.0f, {}),
                {SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0, -1), 9.8f))});
            box->SetCollisionActorIndex(0);
            layer->AddGameObject(box.Get());
        }
        return level;
    }
};

class BoxGame : public Kivo::Game {
public:
    BoxGame()
        : Game(SmartPointer<Kivo::LevelFactory>(ENGINE_NEW BoxFactory()), {320, 240, 60, 0, false, false}, 0) {}

    // The game's frame from the level's update to the contacts, without
    // input, network, transforms or drawing.
    void Frame(float dt) {
        Kivo::Level* level = GetCurrentLevel();
        level->UpdateLayers(dt);
        level->AfterUpdatePass(dt);
        level->BeforePhysicsPass(dt);
        GetPhysicsEngine()->Update(dt);
        GetCollisionEngine()->Update(dt);
        GetPhysicsEngine()->PostCollisionUpdate(dt);
    }
};

void BM_SpriteBoxesResting200(benchmark::State& state) {
    KivoBenchmark::Surroundings surroundings("cogsley_bench_kivo_contacts");
    BoxGame game;
    game.Update();
    if (!game.GetCurrentLevel()) {
        state.SkipWithError("no level");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) game.Frame(kStep);

    FrameTimes times(kFrames);
    std::size_t contacts = 0;
    KivoBenchmark::Allocations allocations;
    for (auto _ : state) {
        KivoBenchmark::Allocations::Begin();
        times.Time([&] { game.Frame(kStep); });
        KivoBenchmark::Allocations::End();
        contacts += game.GetPhysicsEngine()->GetContacts().size();
    }
    const double frames = times.Count();
    times.Report(state, "frame");
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / frames;
    allocations.Report(state, frames);
    state.SetLabel("pool allocations from existing chunks are not counted");
    game.Shutdown();
}
BENCHMARK(BM_SpriteBoxesResting200)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
