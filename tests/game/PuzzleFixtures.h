#pragma once
// Fixtures of the puzzle-object Game tests: objects of the game's classes
// placed as the level content places them, with the real collision actors
// (GameData::BuildCollisionActor), a dynamic collision object of the
// content's recipe and, where a test needs one, a rigid body; animations cut
// from pictures under the executable directory's Resources\Animations (a
// missing picture gives the renderer's 256 x 256 test pattern); and sound
// objects over the harness's short looping tone.
//
// Every helper runs inside a level builder (the collision assets of the
// previous level are freed at each level switch) and adds the object to the
// layer at once, in the order of the calls: only the first object of a pair
// decides through its can-collide table whether the pair is tested, so tiles
// go first, as in the content.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Game_CollisionActors.h"
#include "GameTestHarness.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace PuzzleTest {

// Collision actors of the content used by the fixtures.
constexpr int kExitActor = 13;
constexpr int kRainActor = 14;
constexpr int kPlayerActor = 23;
constexpr int kDeviceActor = 38;
constexpr int kTileActor = 59;  // a level-3 tile: a floor 50 units thick, 200 below its centre
constexpr int kBoxActor = 70;
constexpr int kMachineActor = 86;
constexpr int kBulletActor = 120;
constexpr int kSentryActor = 121;

// Z collision values of the content.
constexpr int kPlayerZ = 1;
constexpr int kBoxZ = 99;

// One animation: the picture Resources\Animations\<picture>.png cut into
// columns x rows cells, `frames` frames of 0.1 s, named `name`.
struct AnimationSpec {
    std::string name;
    std::string picture;
    int columns = 1;
    int rows = 1;
    int frames = 1;
};

inline Kivo::Sprite::AnimationList Animations(std::initializer_list<AnimationSpec> specs) {
    Kivo::Sprite::AnimationList list;
    for (const AnimationSpec& wanted : specs) {
        const Core::String path =
            Kivo::Game::GetDirectory() + "\\Resources\\Animations\\" + wanted.picture.c_str() + ".png";
        Core::SmartPointer<Kivo::SpriteAnimation> animation(ENGINE_NEW Kivo::SpriteAnimation(
            path, wanted.columns, wanted.rows, std::vector<float>(static_cast<std::size_t>(wanted.frames), 0.1f)));
        animation->SetName(wanted.name.c_str());
        list.push_back(animation);
    }
    return list;
}

// Actor `index` of the content, handed to the running game (which frees it
// at the next level switch).
inline Collision2D::CollisionActor* ContentActor(int index) {
    Collision2D::CollisionActor* actor = GameData::BuildCollisionActor(index);
    Kivo::Game::GetGame()->AddCollisionAsset(actor);
    return actor;
}

// A square actor of side 50 (edges with user id 0) with `frames` equal
// frames, for a sprite whose frames all collide alike; handed to the game.
// Returns its index in the game's collision assets.
inline int AddSquareFramesActor(int frames) {
    auto* actor = new Collision2D::CollisionActor();
    auto* animation = new Collision2D::CollisionAnimation();
    for (int f = 0; f < frames; ++f) {
        auto* frame = new Collision2D::CollisionFrame();
        frame->SetBoundingRectangle(Collision2D::KivRect(25, -25, 25, -25), true);
        const Math::Point2D corners[] = {{-25, 25}, {25, 25}, {25, -25}, {-25, -25}};
        for (int i = 0; i < 4; ++i) frame->AddLineSegment(corners[i], corners[(i + 1) % 4], 0, true);
        animation->AddCollisionFrame(frame);
    }
    actor->AddCollisionAnimation(animation);
    Kivo::Game::GetGame()->AddCollisionAsset(actor);
    return static_cast<int>(Kivo::Game::GetGame()->GetCollisionAssets().size()) - 1;
}

struct CollisionSpec {
    int actor = -1;  // none: no collision object
    int z = 0;
    std::vector<int> canCollide;
    int type = 1;  // 0: bounding rectangles only (switches, ladders), 1: shapes
    bool asset = false;  // `actor` is an index of the game's collision assets, not of the content
};

// `object` (already named and placed) gets its collision object of actor
// `wanted.actor` and is added to `layer`.
inline void Attach(Kivo::Layer& layer, Kivo::Sprite& object, const CollisionSpec& wanted) {
    if (wanted.actor >= 0) {
        const auto& assets = Kivo::Game::GetGame()->GetCollisionAssets();
        Collision2D::CollisionActor* actor =
            wanted.asset ? assets[static_cast<std::size_t>(wanted.actor)] : ContentActor(wanted.actor);
        // The sprite names its actor by its place in the game's assets.
        const auto index = std::find(assets.begin(), assets.end(), actor) - assets.begin();
        object.SetCollisionActorIndex(static_cast<std::int32_t>(index));
        auto* dynamic = new Collision2D::DynamicObject();
        dynamic->SetCollisionActor(actor, 0, 0);
        dynamic->SetCollisionType(static_cast<std::uint8_t>(wanted.type));
        dynamic->SetCollisionThickness(1.0f);
        dynamic->SetBoundingRectangleCheckingTileMap(true);
        dynamic->SetZCollision(static_cast<std::uint8_t>(wanted.z));
        for (int z : wanted.canCollide) dynamic->SetCanCollid(z, true);
        dynamic->SetUpdateOnIdle(true);
        EXPECT_NE(object.AddCollision(dynamic, layer.GetLayerCollision()), 0u) << object.GetName().ToStdString();
    }
    EXPECT_TRUE(layer.AddGameObject(&object)) << object.GetName().ToStdString();
}

// A new T named `name` at (x, y) from `animations`, with its collision object,
// added to `layer`.
template <typename T>
T* Add(Kivo::Layer& layer, const char* name, float x, float y, const CollisionSpec& collision,
       const Kivo::Sprite::AnimationList& animations = {}) {
    Core::SmartPointer<T> object = GameTest::Place<T>(name, x, y, animations);
    Attach(layer, *object, collision);
    return object.Get();
}

// Moves `object` to (x, y) without a sweep (the collision object's old and
// new positions both there), as the restart does.
inline void JumpTo(Kivo::GameObject& object, float x, float y) {
    object.SetOldPosition(x, y);
    object.SetPosition(x, y);
}

// A unit-mass body that does not turn, with a gravity force of `gravity`
// (none for 0).
inline void GiveBody(Kivo::GameObject& object, float gravity) {
    std::vector<Core::SmartPointer<Physics2D::Force>> forces;
    if (gravity != 0.0f) forces.emplace_back(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), gravity));
    EXPECT_TRUE(object.AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, {}), forces));
}

// A sound object named `name` playing the harness's looping tone.
inline Kivo::Sound* AddSound(GameTest::GameTestHarness& harness, Kivo::Layer& layer, const char* name) {
    const Core::String path = harness.WriteTestSound(std::string(name) + ".wav");
    Core::SmartPointer<Kivo::Sound> sound(ENGINE_NEW Kivo::Sound());
    sound->SetName(name);
    sound->Open(path, 0, 1.0f, true, 0.0f, true);
    EXPECT_TRUE(layer.AddGameObject(sound.Get()));
    return sound.Get();
}

// Builds level `index` as a plain framework level (no level script) with one
// layer filled by `build`, and switches to it. The contact rules are those of
// the index.
inline void EnterLevel(GameTest::GameTestHarness& harness, std::uint32_t index,
                       std::function<void(Kivo::Layer&)> build) {
    harness.Factory().SetLevel(index, [index, build]() {
        Core::SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->SetName(kGameLevelNames[index]);
        Core::SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        build(*layer);
        return level;
    });
    harness.SwitchLevel(index);
}

// The ladder pictures of the content (one frame each) with their sizes and
// collision actors.
struct LadderKind {
    const char* picture;
    int width;
    int height;
    int actor;
};
constexpr LadderKind kLadders[] = {
    {"LADDER", 50, 50, 72},     {"LADDER2", 50, 100, 102},     {"LADDER3", 50, 150, 68},
    {"LADDER9", 50, 450, 104},  {"LADDER2X", 100, 50, 139},    {"LADDER2X10", 100, 500, 140},
};

// Writes every ladder picture into Resources\Animations under `root` (the
// game's executable directory).
inline void WriteLadderPictures(const std::filesystem::path& root) {
    const std::filesystem::path dir = root / "Resources" / "Animations";
    std::filesystem::create_directories(dir);
    for (const LadderKind& kind : kLadders) {
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kind.width * kind.height * 4), 0x80);
        EXPECT_TRUE(TestSupport::WriteImage((dir / (std::string(kind.picture) + ".png")).string(), kind.width,
                                            kind.height, pixels));
    }
}

// Whether the sound `name` of the current level plays; stops it so that the
// next check sees only a new start.
inline bool TakePlayed(GameTest::GameTestHarness& harness, const char* name) {
    Kivo::Sound* sound = harness.Find<Kivo::Sound>(name);
    if (!sound) return false;
    const bool playing = sound->IsPlaying();
    sound->Stop();
    return playing;
}

}  // namespace PuzzleTest
