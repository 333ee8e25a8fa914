#pragma once
// Small levels for the player's movement tests, built in code: floors and
// risers as static segments, still surfaces that stand for the rotating
// tiles (and the boxes) the player stands on, and the player with the
// collision settings a level gives it.
//
// A scene is built by a function the test hands to PlayerRig::Switch with
// the level index whose rules it stands for.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Core_SmartPointer.h"
#include "GameTestHarness.h"
#include "Game_CollisionActors.h"
#include "Game_PlayerClass.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "Kivo_Sprite.h"
#include "Math_Vector2D.h"
#include "Physics_MassProperties.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace PlayerScenes {

using Core::SmartPointer;

// The collision actors the scenes use (their indices in the game's list).
constexpr int kPlayerActor = 39;
constexpr int kTileActor = 59;
// The top edge of the tile actor's first frame lies this far below the
// tile's position; the edge spans 249 units to either side.
constexpr float kTileTopBelowCentre = 200.0f;
// The player's feet circle reaches this far below its position.
constexpr float kFeetBelowPosition = 23.0f;
// The nose segment's front end, ahead of the position.
constexpr float kNoseAhead = 19.0f;

// How a level's content sets up the player's collision object.
struct PlayerSettings {
    float thickness = 4.0f;
    bool updateOnIdle = false;
    std::vector<int> canCollide{0};
};

// The grid every scene layer uses: from (-2000, -1000), 4000 x 2000 units.
inline void SetSceneGrid(Kivo::Layer& layer) {
    layer.SetCollisionProperties(Math::Point2D(-2000.0f, -1000.0f), 4000, 2000, 100);
}

// A floor facing up, written left to right.
inline std::uint32_t AddFloor(Kivo::Layer& layer, float x1, float x2, float y) {
    return layer.AddStaticLineSegment(Math::Point2D(x1, y), Math::Point2D(x2, y), 0, 0);
}

// A wall at x from y1 to y2. A static segment faces the left normal of its
// direction: written upwards (y1 < y2) the wall faces left, towards a player
// coming from the left; written downwards it faces right.
inline std::uint32_t AddRiser(Kivo::Layer& layer, float x, float y1, float y2) {
    return layer.AddStaticLineSegment(Math::Point2D(x, y1), Math::Point2D(x, y2), 0, 0);
}

// The actor `index` of the game's collision assets (the scenes register all
// of them in index order, as the level factory does); null when missing.
inline Collision2D::CollisionActor* Actor(int index) {
    Kivo::Game* game = Kivo::Game::GetGame();
    if (!game || index < 0 || static_cast<std::size_t>(index) >= game->GetCollisionAssets().size()) return nullptr;
    return game->GetCollisionAssets()[static_cast<std::size_t>(index)];
}

// A surface that never moves: a sprite with the tile's collision actor and a
// body of mass 1 that is held with zero velocity every frame (a tile that
// does not turn).
class StillSurface : public Kivo::Sprite {
public:
    StillSurface() : Kivo::Sprite(AnimationList{}) {}
    void OnUpdate(float) override { SetVelocity(Math::Vector2D(0.0f, 0.0f)); }
};

// A still surface named `name` whose top edge lies at `top`, centred on x.
inline SmartPointer<StillSurface> AddStillSurface(Kivo::Layer& layer, const char* name, float x, float top) {
    SmartPointer<StillSurface> tile(ENGINE_NEW StillSurface());
    tile->SetName(name);
    tile->SetPosition(Math::Point2D(x, top + kTileTopBelowCentre));
    auto* object = new Collision2D::DynamicObject();
    object->SetCollisionActor(Actor(kTileActor), 0, 0);
    object->SetCollisionType(1);
    object->SetCollisionThickness(8.0f);
    object->SetCanCollid(1, true);
    object->SetUpdateOnIdle(true);
    tile->SetCollisionActorIndex(kTileActor);
    if (tile->AddCollision(object, layer.GetLayerCollision()) == 0) delete object;
    tile->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, Math::Point2D(0.0f, 0.0f)));
    layer.AddGameObject(tile.Get());
    return tile;
}

// The player ("player", actor 39, Z 1, type 1, mass 1, inertia 0) at
// (x, y) with a level's collision settings.
inline SmartPointer<PlayerClass> AddPlayer(Kivo::Layer& layer, float x, float y, const PlayerSettings& settings) {
    SmartPointer<PlayerClass> player(ENGINE_NEW PlayerClass(Kivo::Sprite::AnimationList{}));
    player->SetName("player");
    player->SetPosition(Math::Point2D(x, y));
    auto* object = new Collision2D::DynamicObject();
    object->SetCollisionActor(Actor(kPlayerActor), 0, 0);
    object->SetCollisionType(1);
    object->SetZCollision(1);
    object->SetCollisionThickness(settings.thickness);
    object->SetUpdateOnIdle(settings.updateOnIdle);
    for (int z : settings.canCollide) object->SetCanCollid(z, true);
    player->SetCollisionActorIndex(kPlayerActor);
    if (player->AddCollision(object, layer.GetLayerCollision()) == 0) delete object;
    player->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, Math::Point2D(0.0f, 0.0f)));
    layer.AddGameObject(player.Get());
    return player;
}

// The game test harness over a factory that presents the game's eleven
// level indices (so that MyGame's contact rules answer with that level's
// rules) and knows no level names. Each switch builds a plain level with one
// layer and the game's collision actors, then runs the scene function on the
// layer.
class PlayerRig {
public:
    using Scene = std::function<void(Kivo::Layer&)>;

    PlayerRig() : factory_(ENGINE_NEW NamelessFactory()), harness_(factory_, 0) {}

    GameTest::GameTestHarness& Harness() { return harness_; }
    MyGame& Game() { return harness_.Game(); }

    // Builds `scene` under level index `level` and steps the frame that
    // makes it live (no key held). The scene runs for this build only (it
    // may refer to the caller's locals); a later rebuild of the index makes
    // the plain level without it.
    void Switch(std::uint32_t level, Scene scene) {
        auto once = std::make_shared<Scene>(std::move(scene));
        factory_->SetLevel(level, [once] {
            SmartPointer<Kivo::Level> built(ENGINE_NEW Kivo::Level());
            built->SetName("scene");
            if (Kivo::Game* game = Kivo::Game::GetGame())
                GameData::BuildAllCollisionActors(
                    [game](int, Collision2D::CollisionActor* actor) { game->AddCollisionAsset(actor); });
            SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
            built->AddLayer(layer);
            SetSceneGrid(*layer);
            if (*once) (*once)(*layer);
            return built;
        });
        harness_.ReleaseAll();
        harness_.SwitchLevel(level);
        *once = nullptr;
    }

    // Exactly these keys held in the following frames.
    void Hold(std::initializer_list<int> keys) {
        harness_.ReleaseAll();
        for (int key : keys) harness_.Hold(key);
    }
    void Step(int frames = 1) { harness_.Step(frames); }
    // One frame of `dt` seconds with exactly `keys` held.
    void StepWith(float dt, std::initializer_list<int> keys) {
        FakeInputBackend& input = harness_.Input();
        for (auto& key : input.held) key = 0;
        for (int key : keys)
            if (const int vk = Input::GetVirtualKey(key); vk >= 0) input.held[vk] = 1;
        Game().Step(dt);
    }

private:
    class NamelessFactory : public GameTest::FixtureFactory {
    public:
        bool GetLevelIndex(const Core::String&, std::uint32_t*) override { return false; }
    };

    SmartPointer<NamelessFactory> factory_;
    GameTest::GameTestHarness harness_;
};

// Level 1 (static geometry: no bounce, no friction) with a floor at y = 0
// from -1000 to 1000, anything `more` adds, and the player standing at x
// after `frames` frames of settling.
inline SmartPointer<PlayerClass> StandOnFloor(PlayerRig& rig, float x = 0.0f, PlayerRig::Scene more = nullptr,
                                              int frames = 10) {
    SmartPointer<PlayerClass> player;
    rig.Hold({});
    rig.Switch(1, [&](Kivo::Layer& layer) {
        AddFloor(layer, -1000.0f, 1000.0f, 0.0f);
        if (more) more(layer);
        player = AddPlayer(layer, x, kFeetBelowPosition + 0.5f, PlayerSettings{});
    });
    rig.Step(frames);
    return player;
}

}  // namespace PlayerScenes
