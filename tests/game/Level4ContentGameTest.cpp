// Level 4's content built by the game's factory from the game's tables: the
// three layers against the snapshot, and the facts the level script, the
// game's machines and the puzzle rely on; then the same level built by a
// network client.

#include "Audio_SoundSource.h"
#include "Collision_DynamicObject.h"
#include "ContentTestSupport.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Kivo_KivNet.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_Text.h"
#include "Network_Address.h"
#include "Physics_Force.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using ContentTest::ContentGame;

namespace {

constexpr std::uint32_t kLevel = 4;

std::string NameOf(const Kivo::GameObject* object) { return object ? object->GetName().ToStdString() : "?"; }

std::vector<int> CanCollideWith(const Kivo::GameObject& object) {
    std::vector<int> with;
    const Collision2D::DynamicObject* c = object.GetCollisionObject();
    for (int z = 0; c && z < 255; ++z)
        if (c->GetCanCollid(z)) with.push_back(z);
    return with;
}

// The first frame's size of a sprite's first animation.
std::pair<int, int> FrameSize(const char* name) {
    const auto* sprite = Kivo::FindObject<Kivo::Sprite>(Core::String(name));
    if (!sprite || !sprite->GetEngineSprite() || !sprite->GetEngineSprite()->GetAnimation(0)) return {0, 0};
    const auto animation = sprite->GetEngineSprite()->GetAnimation(0);
    return {animation->GetFrameWidth(), animation->GetFrameHeight()};
}

}  // namespace

TEST(Content_Level4, BuildFacts) {
    ContentGame game(GameContent::GameContentTables(), kLevel);
    ContentTest::RecordingFactory& factory = game.Factory();
    ASSERT_EQ(factory.built.back(), kLevel);
    EXPECT_EQ(factory.CheckSnapshot(kLevel), "");
    EXPECT_STREQ(game.Level()->GetClassName(), "Level4Class");
    const auto hud = factory.Built(kLevel, 0), play = factory.Built(kLevel, 1), back = factory.Built(kLevel, 3);
    ASSERT_EQ(hud.size(), 12u);
    ASSERT_EQ(play.size(), 44u);
    EXPECT_EQ(factory.Built(kLevel, 2).size(), 0u);
    ASSERT_EQ(back.size(), 21u);
    // Every layer's collision file was read, the empty layer 2's too.
    std::vector<std::pair<std::uint32_t, std::size_t>> loads;
    for (const auto& load : factory.loads)
        if (load.level == kLevel) loads.push_back({load.layer, load.held});
    EXPECT_EQ(loads, (std::vector<std::pair<std::uint32_t, std::size_t>>{{0, 12}, {1, 44}, {2, 1}, {3, 21}}));

    // ---- the HUD: twelve names once each; only the cover and the question
    // collide; only the cover shows, the menu button transparent.
    std::set<std::string> hudNames;
    for (Kivo::GameObject* object : hud) {
        ASSERT_NE(object, nullptr);
        const std::string name = NameOf(object);
        SCOPED_TRACE(name);
        hudNames.insert(name);
        auto* sprite = dynamic_cast<Kivo::Sprite*>(object);
        auto* text = dynamic_cast<Kivo::Text*>(object);
        EXPECT_TRUE(sprite ? sprite->IsHUDObject() : text && text->IsHUDObject());
        EXPECT_EQ(object->GetRigidBodyId(), 0);
        const Collision2D::DynamicObject* collision = object->GetCollisionObject();
        if (name == "blackLoad" || name == "youSureMenu") {
            ASSERT_NE(collision, nullptr);
            EXPECT_EQ(dynamic_cast<Kivo::Sprite*>(object)->GetCollisionActorIndex(), name == "blackLoad" ? 0 : 6);
        } else {
            EXPECT_EQ(collision, nullptr);
        }
        if (name == "blackLoad") {
            EXPECT_TRUE(object->GetVisible());
            EXPECT_EQ(object->GetOpacity(), 1.0f);
        } else if (name == "menuButton") {
            EXPECT_TRUE(object->GetVisible());
            EXPECT_EQ(object->GetOpacity(), 0.0f);
        } else {
            EXPECT_FALSE(object->GetVisible());
        }
    }
    EXPECT_EQ(hudNames.size(), 12u);
    EXPECT_EQ(game.Find<Kivo::Text>("myText")->GetPositionX(), -216.0f);
    EXPECT_EQ(game.Find<Kivo::Text>("myText")->GetPositionY(), 63.0f);
    EXPECT_EQ(game.Find<Kivo::Text>("chapterText")->GetText().ToStdString(), "s");
    // The generated pictures have the sizes of the actors the layout expects.
    EXPECT_EQ(FrameSize("blackLoad"), std::make_pair(1280, 768));
    EXPECT_EQ(FrameSize("greyOverlay"), std::make_pair(2, 2));
    EXPECT_EQ(FrameSize("optionMenu"), std::make_pair(800, 600));
    EXPECT_EQ(FrameSize("youSureMenu"), std::make_pair(800, 600));

    // ---- the play layer: fourteen sounds, then thirty sprites.
    for (std::size_t row = 0; row < play.size(); ++row)
        EXPECT_EQ(dynamic_cast<Kivo::Sound*>(play[row]) != nullptr, row < 14) << row + 1 << " " << NameOf(play[row]);
    std::vector<std::string> playing;
    for (Kivo::GameObject* object : play)
        if (auto* sound = dynamic_cast<Kivo::Sound*>(object); sound && sound->IsPlaying()) {
            playing.push_back(NameOf(sound));
            ASSERT_NE(sound->GetVoice(), nullptr);
            EXPECT_TRUE(sound->GetVoice()->IsLooping()) << NameOf(sound);
        }
    EXPECT_EQ(playing, (std::vector<std::string>{"fireSound", "levelsound"}));
    EXPECT_EQ(game.Find<Kivo::Sound>("levelsound")->GetFileName().ToStdString().find("levelsound4.wav") !=
                  std::string::npos,
              true);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sound>("levelsound")->GetVoice()->GetPitch(), 2.0f);
    EXPECT_FLOAT_EQ(game.Find<Kivo::Sound>("fireSound")->GetVoice()->GetPitch(), 1.2f);

    // Forces and Z values: the box alone has a force (its gravity) and Z 2,
    // the player alone Z 1.
    std::vector<std::string> forced, zNotZero;
    for (Kivo::GameObject* object : play) {
        if (object->GetRigidBodyId() != 0) {
            const auto body =
                game.Game().GetPhysicsEngine()->GetRigidBody(static_cast<std::uint32_t>(object->GetRigidBodyId()));
            ASSERT_NE(body, nullptr);
            if (body->GetForces().GetSlotCount() != 0) forced.push_back(NameOf(object));
        }
        if (const auto* c = object->GetCollisionObject(); c && c->GetZ_Collision() != 0)
            zNotZero.push_back(NameOf(object) + " " + std::to_string(static_cast<int>(c->GetZ_Collision())));
    }
    EXPECT_EQ(forced, std::vector<std::string>{"box01"});
    EXPECT_EQ(zNotZero, (std::vector<std::string>{"box01 2", "player 1"}));
    auto* box = game.Find<Kivo::Sprite>("box01");
    ASSERT_NE(box, nullptr);
    const auto boxBody =
        game.Game().GetPhysicsEngine()->GetRigidBody(static_cast<std::uint32_t>(box->GetRigidBodyId()));
    ASSERT_NE(boxBody, nullptr);
    auto* gravity = dynamic_cast<Physics2D::GravityForce*>(boxBody->GetForces().GetForce(0));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->GetDirection().x, 0.0f);
    EXPECT_EQ(gravity->GetDirection().y, -1.0f);
    EXPECT_FLOAT_EQ(gravity->GetGravity(), 9.8f);
    EXPECT_EQ(CanCollideWith(*box), std::vector<int>{0});

    // Who meets the box (Z 2): tile02, tile12 and the button.
    for (const char* name : {"tile02", "tile12", "button01"}) {
        auto* object = game.Find<Kivo::Sprite>(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(CanCollideWith(*object), (std::vector<int>{1, 2})) << name;
    }
    for (const char* name : {"tile01", "tile03", "tile06", "tile07", "tile08"})
        EXPECT_EQ(CanCollideWith(*game.Find<Kivo::Sprite>(name)), std::vector<int>{1}) << name;

    // The four restart spots: four objects of one name and actor 16 that the
    // player (Z 1) meets.
    std::vector<std::pair<float, float>> spots;
    for (Kivo::GameObject* object : play) {
        if (NameOf(object) != "restartTrigger") continue;
        spots.push_back({object->GetPositionX(), object->GetPositionY()});
        EXPECT_EQ(dynamic_cast<Kivo::Sprite*>(object)->GetCollisionActorIndex(), 16);
        EXPECT_EQ(CanCollideWith(*object), (std::vector<int>{0, 1}));
        EXPECT_TRUE(object->GetCollisionObject()->GetUpdateOnIdle());
    }
    EXPECT_EQ(spots, (std::vector<std::pair<float, float>>{{501, -167}, {716, -767}, {498, -767}, {282, -767}}));

    // The waves carry their actor indices and nothing to collide with.
    for (const auto& [name, actor] : std::vector<std::pair<const char*, int>>{{"activationWave", 20},
                                                                            {"activationWave2", 22}}) {
        auto* wave = game.Find<Kivo::Sprite>(name);
        ASSERT_NE(wave, nullptr) << name;
        EXPECT_EQ(wave->GetCollisionActorIndex(), actor) << name;
        EXPECT_EQ(wave->GetCollisionObject(), nullptr) << name;
        EXPECT_EQ(wave->GetRigidBodyId(), 0) << name;
    }
    // The hint sprites the level script moves and shows.
    auto* tutorial = game.Find<Kivo::Sprite>("movementTutorial");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_NE(tutorial->GetRigidBodyId(), 0);
    EXPECT_FALSE(tutorial->GetVisible());
    EXPECT_EQ(tutorial->GetEngineSprite()->GetAnimation(3)->GetName().ToStdString(), "TUTORIAL_RESTART");
    auto* bubble = game.Find<Kivo::Sprite>("thoughtBubble");
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->GetVisible());
    EXPECT_EQ(bubble->GetOpacity(), 0.0f);
    EXPECT_EQ(bubble->GetCurrentFrameIndex(), 2);
    ASSERT_NE(game.Find<Kivo::Sound>("electricSound"), nullptr);

    // ---- the backdrop: eighteen sprites that collide (on the host), no
    // body, then three smoke systems with no particle alive yet.
    for (std::size_t row = 0; row < back.size(); ++row) {
        SCOPED_TRACE(row + 1);
        auto* system = dynamic_cast<Kivo::ParticleSystem*>(back[row]);
        ASSERT_EQ(system != nullptr, row >= 18);
        if (system) {
            EXPECT_EQ(NameOf(system), "smokeSystem");
            EXPECT_EQ(system->GetAliveCount(), 0u);
            EXPECT_EQ(system->GetGravity().y, 9.8f);
            continue;
        }
        EXPECT_NE(back[row]->GetCollisionObject(), nullptr);
        EXPECT_EQ(back[row]->GetRigidBodyId(), 0);
    }

    // ---- after OnStart and the first update: the wiring and tile07.
    game.Step();
    EXPECT_EQ((*game.Game().TileObjectNames(2))[1], "box01");
    EXPECT_EQ(game.Game().disabledTileNames[0], "tile07");

    // ---- a network client builds the same level without collision objects
    // or bodies (the snapshot, taken before the first update), the actor
    // indices kept.
    Kivo::KivNet* network = game.Game().GetNetwork();
    ASSERT_TRUE(network->OpenClientSide(nullptr, "client", 7, Network::Kiv_Address("127.0.0.1", 6004),
                                        Network::Kiv_Address("127.0.0.1", 5004)));
    game.SwitchLevel(kLevel);
    ASSERT_EQ(factory.built.size(), 2u);
    EXPECT_TRUE(factory.client[kLevel]);
    EXPECT_EQ(factory.CheckSnapshot(kLevel), "");
    for (std::uint32_t y : {0u, 1u, 3u})
        for (Kivo::GameObject* object : factory.Built(kLevel, y))
            EXPECT_EQ(object->GetCollisionObject(), nullptr) << NameOf(object);
    EXPECT_EQ(game.Find<Kivo::Sprite>("box01")->GetCollisionActorIndex(), 70);
    network->Shutdown();
}
