#pragma once
// Fixtures of the object-physics, contact and sprite tests: square collision
// actors, sprite boxes with a collision object (and a rigid body) in a
// layer, a game whose contact hook a test sets, and a static-collision file.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "KivoTestSupport.h"
#include "Kivo_Sprite.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"
#include "SquareActor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace KivoTest {

using TestSupport::AddSquareActor;

// A collision object of `actor` meeting Z 1, tested even when at rest.
inline Collision2D::DynamicObject* MakeDynamic(Collision2D::CollisionActor* actor) {
    return TestSupport::MakeDynamicObject(actor);
}

// A sprite (no animations) named `name` at `at` with a collision object of
// `actor`, and with `gravity` a unit-mass body that does not turn (gravity 0:
// no force); added to `layer`.
inline SmartPointer<Kivo::Sprite> AddBox(Kivo::Layer& layer, Collision2D::CollisionActor* actor, const char* name,
                                         Math::Point2D at, bool body, float gravity = 9.8f) {
    SmartPointer<Kivo::Sprite> box(ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{}));
    box->SetName(name);
    box->SetPosition(at);
    EXPECT_NE(box->AddCollision(MakeDynamic(actor), layer.GetLayerCollision()), 0u);
    if (body) {
        std::vector<SmartPointer<Physics2D::Force>> forces;
        if (gravity != 0.0f)
            forces.emplace_back(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), gravity));
        EXPECT_TRUE(box->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, {}), forces));
    }
    EXPECT_TRUE(layer.AddGameObject(box.Get()));
    return box;
}

// Writes the static-collision file of level 0, layer 0 and reads it into
// `layer`.
inline bool LoadStaticCollision(const GameFolder& folder, Kivo::Layer& layer, const std::string& text) {
    const std::filesystem::path dir = folder.folder.Root() / "Resources" / "Layers Collisions";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "level0_layer0.txt", std::ios::binary) << text;
    return layer.ReadInformation_StaticCollision(Kivo::Game::GetDirectory() +
                                                 "\\Resources\\Layers Collisions\\level0_layer0.txt");
}

// A test game whose contact hook a test may replace; every question is
// logged as (a, b).
class ContactGame : public TestGame {
public:
    using Hook = std::function<bool(Kivo::GameObject*, Kivo::GameObject*, float*, float*)>;
    using TestGame::TestGame;

    bool OnContact(Kivo::GameObject* a, Kivo::GameObject* b, float* restitution, float* friction) override {
        asked.emplace_back(a, b);
        // The builder presets what the default hook would set.
        presets.emplace_back(*restitution, *friction, Kivo::Game::GetOneWayCollision());
        return hook ? hook(a, b, restitution, friction) : Game::OnContact(a, b, restitution, friction);
    }

    Hook hook;
    std::vector<std::pair<Kivo::GameObject*, Kivo::GameObject*>> asked;
    std::vector<std::tuple<float, float, bool>> presets;
};

// A running contact game (its first frame built level 0 of a test factory)
// with its executable directory in a temporary folder.
struct RunningGame {
    GameFolder folder;
    SmartPointer<TestFactory> factory{ENGINE_NEW TestFactory()};
    ContactGame game{factory};

    RunningGame() { game.Update(); }
    Kivo::Layer& Layer() { return *game.GetCurrentLevel()->GetLayer(0u); }
};

}  // namespace KivoTest
