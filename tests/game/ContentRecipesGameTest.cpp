// The four recipes on the fixture tables of tests/game/data/content: the
// built level against its snapshot (as a host and as a network client), and
// the behaviours a snapshot cannot show.

#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Engine_Sprite.h"
#include "Kivo_Camera.h"
#include "Kivo_KivNet.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_Text.h"
#include "Network_Address.h"
#include "Physics_Force.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"
#include "Renderer_TextureCache.h"
#include "Audio_SoundSource.h"

#include <gtest/gtest.h>

#include <algorithm>

using ContentTest::ContentGame;
using GameContent::ContentFixtureTables;

namespace {

Core::SmartPointer<Physics2D::RigidBody> Body(MyGame& game, const Kivo::GameObject& object) {
    if (object.GetRigidBodyId() == 0) return nullptr;
    return game.GetPhysicsEngine()->GetRigidBody(static_cast<std::uint32_t>(object.GetRigidBodyId()));
}

}  // namespace

// Host and client builds of the fixture level against the tables' snapshot;
// a table changed by one value fails, naming the object and the field.
TEST(ContentRecipes, SnapshotHostClientAndChangedTable) {
    ContentGame game(ContentFixtureTables(), 2);
    EXPECT_EQ(game.Factory().CheckSnapshot(2), "");

    game.SwitchLevel(4);
    ASSERT_EQ(game.Factory().built.back(), 4u);
    EXPECT_EQ(game.Factory().CheckSnapshot(4), "");
    const char* changed = GameContent::ContentChangedTables().FindSnapshot(4);
    ASSERT_NE(changed, nullptr);
    const std::string difference = GameContent::CompareSnapshots(changed, game.Factory().dumps[4]);
    EXPECT_NE(difference.find("object 1 sprite \"box01\""), std::string::npos) << difference;
    EXPECT_NE(difference.find("field position"), std::string::npos) << difference;

    // A network client: the same level without collision objects or bodies,
    // actor indices kept.
    Kivo::KivNet* network = game.Game().GetNetwork();
    ASSERT_TRUE(network->OpenClientSide(nullptr, "client", 7, Network::Kiv_Address("127.0.0.1", 6001),
                                        Network::Kiv_Address("127.0.0.1", 5001)));
    ASSERT_TRUE(network->IsNetworkGame());
    ASSERT_FALSE(network->IsServer());
    game.SwitchLevel(2);
    ASSERT_EQ(game.Factory().built.back(), 2u);
    EXPECT_TRUE(game.Factory().client[2]);
    EXPECT_EQ(game.Factory().CheckSnapshot(2), "");
    for (std::uint32_t y : {0u, 1u, 3u})
        for (Kivo::GameObject* object : game.Factory().Built(2, y)) {
            EXPECT_EQ(object->GetCollisionObject(), nullptr) << object->GetName().ToStdString();
            EXPECT_EQ(object->GetRigidBodyId(), 0) << object->GetName().ToStdString();
        }
    EXPECT_EQ(game.Find<Kivo::Sprite>("walker")->GetCollisionActorIndex(), 154);
    network->Shutdown();
}

// Strips cut from their grids, and the playback each row leaves.
TEST(ContentRecipes, StripsAndPlayback) {
    ContentGame game(ContentFixtureTables(), 2);
    auto* walker = game.Find<Kivo::Sprite>("walker");
    ASSERT_NE(walker, nullptr);
    Engine::Sprite* engine = walker->GetEngineSprite();
    ASSERT_EQ(engine->GetAnimationsCount(), 4);
    struct Cell {
        int strip, frame, column, row;
    };
    // A 3 x 3 strip of 7 frames: frame 3 at column 0, row 1; a 4 x 3 strip of
    // 11: frame 10 at column 2, row 2.
    for (const Cell& cell : {Cell{0, 3, 0, 1}, Cell{0, 6, 0, 2}, Cell{3, 10, 2, 2}, Cell{3, 4, 0, 1}}) {
        const auto& frame = engine->GetAnimation(cell.strip)->GetFrame(cell.frame);
        EXPECT_EQ(frame.column, cell.column) << cell.strip << "/" << cell.frame;
        EXPECT_EQ(frame.row, cell.row) << cell.strip << "/" << cell.frame;
    }
    EXPECT_EQ(engine->GetAnimation(0)->GetFramesCount(), 7);
    EXPECT_EQ(engine->GetAnimation(3)->GetFramesCount(), 11);
    EXPECT_EQ(engine->GetAnimation(3)->GetName().ToStdString(), "ENTERDOOR");

    // Stopped on frame 3: shows it and stays. The first "tile01" (play, no
    // loop, a first frame past its end) starts on 0 and stops on its last
    // frame; the second (loop) keeps turning.
    auto* first = game.Find<Kivo::Sprite>("tile01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPositionX(), 0.0f);
    EXPECT_EQ(first->GetCurrentFrameIndex(), 0);
    Kivo::Layer::ObjectList tiles;
    game.Level()->GetLayer(1u)->GetGameObjectsByName("tile01", tiles);
    ASSERT_EQ(tiles.size(), 2u);
    auto* second = dynamic_cast<Kivo::Sprite*>(tiles[1].Get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPositionX(), 500.0f);
    EXPECT_EQ(second->GetCurrentFrameIndex(), 5);
    EXPECT_EQ(walker->GetCurrentFrameIndex(), 3);
    std::set<int> secondFrames;
    for (int i = 0; i < 100; ++i) {
        game.Step();
        secondFrames.insert(second->GetCurrentFrameIndex());
    }
    EXPECT_EQ(walker->GetCurrentFrameIndex(), 3);
    EXPECT_FALSE(walker->IsPlaying());
    EXPECT_EQ(first->GetCurrentFrameIndex(), 6);
    EXPECT_EQ(secondFrames.size(), 7u);
}

// Collision objects and bodies: can-collide entries in row order, the force
// only on the "standard + gravity" row, the actor index without a collision
// object, and the loader after the layer's last row.
TEST(ContentRecipes, CollisionBodiesAndOrder) {
    ContentGame game(ContentFixtureTables(), 2);
    auto* walker = game.Find<Kivo::Sprite>("walker");
    ASSERT_NE(walker, nullptr);
    Collision2D::DynamicObject* c = walker->GetCollisionObject();
    ASSERT_NE(c, nullptr);
    // "with 1 0 5 5:no": 0 and 1 collide, 5 was set and then cleared.
    EXPECT_TRUE(c->GetCanCollid(0));
    EXPECT_TRUE(c->GetCanCollid(1));
    EXPECT_FALSE(c->GetCanCollid(5));
    EXPECT_EQ(c->GetCollisionActor(), game.Factory().collisionActors[154]);
    EXPECT_EQ(c->GetZ_Collision(), 1);
    EXPECT_TRUE(c->GetUpdateOnIdle());

    auto walkerBody = Body(game.Game(), *walker);
    ASSERT_TRUE(walkerBody);
    EXPECT_EQ(walkerBody->GetForces().GetSlotCount(), 0u);
    EXPECT_EQ(walkerBody->GetMassProperties().GetMass(), 1.0f);
    EXPECT_EQ(walkerBody->GetMassProperties().GetInverseInertia(), 0.0f);
    auto* box = game.Find<Kivo::Sprite>("box01");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetClassName(), "BoxClass");
    auto boxBody = Body(game.Game(), *box);
    ASSERT_TRUE(boxBody);
    ASSERT_EQ(boxBody->GetForces().GetSlotCount(), 1u);
    auto* gravity = dynamic_cast<Physics2D::GravityForce*>(boxBody->GetForces().GetForce(0));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->GetGravity(), 9.8f);
    EXPECT_EQ(gravity->GetDirection().x, 0.0f);
    EXPECT_EQ(gravity->GetDirection().y, -1.0f);
    // No other object of the level has a force.
    for (std::uint32_t y : {0u, 1u, 3u})
        for (Kivo::GameObject* object : game.Factory().Built(2, y)) {
            if (object == box) continue;
            auto body = Body(game.Game(), *object);
            if (body) {
                EXPECT_EQ(body->GetForces().GetSlotCount(), 0u) << object->GetName().ToStdString();
            }
        }

    // A row without a collision object keeps its actor; of two rows of one
    // name the first is found.
    auto* tile = game.Find<Kivo::Sprite>("tile01");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile, game.Factory().Built(2, 1)[3]);
    EXPECT_EQ(tile->GetCollisionObject(), nullptr);
    EXPECT_EQ(tile->GetCollisionActorIndex(), 69);

    // Each loader ran once its layer held all its rows (and layer 2 its
    // camera), in layer order.
    std::vector<std::string> loads;
    for (const auto& load : game.Factory().loads)
        loads.push_back(std::to_string(load.level) + "_" + std::to_string(load.layer) + " " + std::to_string(load.held));
    EXPECT_EQ(loads, (std::vector<std::string>{"2_0 3", "2_1 10", "2_2 1", "2_3 1"}));

    // The level's pictures were handed to the preload before any builder
    // ran: when the HUD layer is done, the backdrop's strip still waits there.
    const std::string backdrop =
        (Kivo::Game::GetDirectory() + "\\Resources\\Animations\\GRASS_TOP.png").ToStdString();
    std::vector<bool> waiting;
    game.Factory().onLoad = [&](std::uint32_t, std::uint32_t layer) {
        if (layer == 0) waiting.push_back(Renderer::TextureCache::GetCurrent()->IsPreloaded(backdrop));
    };
    game.SwitchLevel(2);
    EXPECT_EQ(waiting, std::vector<bool>{true});
    // Every preloaded name is the one its object asked for: all are live
    // now, none still waits (strips, the font's atlas, particle textures).
    const std::vector<std::string> pictures = game.Factory().LevelPictures(2);
    EXPECT_EQ(pictures.size(), 16u);  // 13 strips, 2 particle textures, 1 font atlas
    for (const std::string& name : pictures) {
        EXPECT_FALSE(Renderer::TextureCache::GetCurrent()->IsPreloaded(name)) << name;
        EXPECT_TRUE(Renderer::TextureCache::GetCurrent()->Find(name)) << name;
    }
}

// Sounds: the one started at creation plays at the builder's return with its
// volume and pitch; the other stays silent. The HUD flag is on layer 0 only.
TEST(ContentRecipes, SoundsAndHudFlag) {
    ContentGame game(ContentFixtureTables(), 2);
    auto* ambience = game.Find<Kivo::Sound>("ambience");
    auto* clink = game.Find<Kivo::Sound>("clink");
    ASSERT_NE(ambience, nullptr);
    ASSERT_NE(clink, nullptr);
    ASSERT_NE(ambience->GetVoice(), nullptr);
    EXPECT_TRUE(ambience->IsPlaying());
    EXPECT_TRUE(ambience->GetVoice()->IsLooping());
    EXPECT_FLOAT_EQ(ambience->GetVoice()->GetVolume(), 0.7f);
    EXPECT_FLOAT_EQ(ambience->GetVoice()->GetPitch(), 1.5f);
    EXPECT_EQ(clink->GetVoice(), nullptr);
    EXPECT_FALSE(clink->IsPlaying());
    game.Step(5);
    EXPECT_TRUE(ambience->IsPlaying());
    EXPECT_FALSE(clink->IsPlaying());

    for (std::uint32_t y : {0u, 1u, 3u})
        for (Kivo::GameObject* object : game.Factory().Built(2, y)) {
            bool hud = false;
            if (auto* sprite = dynamic_cast<Kivo::Sprite*>(object)) hud = sprite->IsHUDObject();
            else if (auto* text = dynamic_cast<Kivo::Text*>(object)) hud = text->IsHUDObject();
            else if (auto* system = dynamic_cast<Kivo::ParticleSystem*>(object)) hud = system->IsHUDObject();
            else continue;
            EXPECT_EQ(hud, y == 0) << object->GetName().ToStdString();
        }
}

// A HUD sprite at (0, 0) is drawn at the window's centre, and stays there
// when the level camera moves (read back from the frame).
TEST(ContentRecipes, HudSpriteStaysAtTheWindowCentre) {
    ContentGame game(ContentFixtureTables(), 2, {}, nullptr, {1280, 768, 60, 0, false, false});
    // Only still pictures: the particle systems are hidden.
    for (const char* name : {"hudBubbles", "snow", "sparks"}) game.Find<Kivo::ParticleSystem>(name)->SetVisible(false);
    auto* mark = game.Find<Kivo::Sprite>("hudMark");
    auto* camera = game.Find<Kivo::Camera>("camera0");
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(camera, nullptr);
    const auto frame = [&](bool markVisible) {
        mark->SetVisible(markVisible);
        game.Step(2);
        return game.Game().GetRenderer()->ReadPixels();
    };
    struct Box {
        int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    };
    // Where two frames differ, within 300 x 300 pixels about the centre.
    const auto footprint = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        Box box;
        for (int y = 384 - 150; y < 384 + 150; ++y)
            for (int x = 640 - 150; x < 640 + 150; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * 1280u + static_cast<std::size_t>(x)) * 3u;
                if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y), box.top = std::max(box.top, y);
            }
        return box;
    };
    const auto shown = frame(true), hidden = frame(false);
    ASSERT_EQ(shown.size(), 1280u * 768u * 3u);
    const Box at = footprint(shown, hidden);
    ASSERT_GE(at.right, at.left) << "the mark is not drawn";
    EXPECT_NEAR((at.left + at.right) / 2.0, 640.0, 2.0);
    EXPECT_NEAR((at.bottom + at.top) / 2.0, 384.0, 2.0);

    camera->SetPosition(Math::Point2D(700.0f, -450.0f));
    const auto movedShown = frame(true), movedHidden = frame(false);
    EXPECT_NE(footprint(hidden, movedHidden).right, -1) << "the camera did not move the scene";
    const Box moved = footprint(movedShown, movedHidden);
    EXPECT_EQ(moved.left, at.left);
    EXPECT_EQ(moved.right, at.right);
    EXPECT_EQ(moved.bottom, at.bottom);
    EXPECT_EQ(moved.top, at.top);
}
