// Kivo::Game with a real window, renderer and engines: the frame's order,
// level requests and the switch, the level's part of drawing, network events
// and shut-down.

#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Engine_SceneGraph.h"
#include "Kivo_FindObject.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_NetMessage.h"
#include "Kivo_TestMode.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace KivoTest;

// A rigid body moving along x at 10 units a second, and a contact-list
// callback that logs the physics post-collision step.
SmartPointer<Physics2D::RigidBody> AddMovingBody(TestGame& game) {
    Physics2D::PhysicsEngine* physics = game.GetPhysicsEngine();
    SmartPointer<Physics2D::RigidBody> body(
        ENGINE_NEW Physics2D::RigidBody(Physics2D::MassProperties(1.0f, 1.0f, {}), 0, nullptr, nullptr, nullptr));
    const std::uint32_t bodyId = physics->AddRigidBody(body);
    physics->SetRigidBodyVelocity(bodyId, {10.0f, 0.0f});
    physics->SetContactListUpdate([](Physics2D::PhysicsEngine*, void*) { Write("physics post-collision"); });
    return body;
}

TEST(GameFrameTest, FramesRunInTheFixedOrder) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    EXPECT_EQ(Kivo::Game::GetGame(), &game);
    EXPECT_TRUE(std::filesystem::is_directory(folder.folder.Root() / "Saves"));
    TakeLog();

    // Frame 1 builds the level and starts the game before it; nothing steps.
    game.Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"create 0", "game OnStart", "level0 OnStart"}));
    Kivo::Level* level = game.GetCurrentLevel();
    ASSERT_NE(level, nullptr);

    // Observers of the steps without hooks: a moving rigid body for the
    // physics update, the contact callback for the post-collision update, a
    // depth that reaches the scene node only through the transform pass, and
    // a scene leaf for the scene-graph update and the drawing walk.
    SmartPointer<Physics2D::RigidBody> body = AddMovingBody(game);
    float bodyXBeforePhysics = 0.0f;
    // A dynamic collision object moved before the step: the collision step
    // makes its pose the old one.
    Collision2D::CollisionActor* actor = AddOneFrameActor(game);
    auto* dynamic = new Collision2D::DynamicObject();
    dynamic->SetCollisionActor(actor, 0, 0);
    Collision2D::CollisionEngine* collision = game.GetCollisionEngine();
    const std::uint32_t dynamicId = collision->AddObject(dynamic, level->GetLayer(0u)->GetLayerCollision(), {0.0f, 0.0f});
    ASSERT_NE(dynamicId, 0u);
    game.onUpdate = [&] {
        bodyXBeforePhysics = body->GetPosition().x;
        collision->SetObjectPosition(dynamicId, {5.0f, 0.0f});
    };
    game.onPostCollision = [&] {
        if (body->GetPosition().x > bodyXBeforePhysics) Write("physics update");
        if (dynamic->GetOldPosition().x == 5.0f) Write("collision update");
    };

    auto* a = Kivo::FindObject<RecordingObject>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Kivo::FindObject<Kivo::Camera>("a"), nullptr);  // the name, but not the class
    a->onUpdate = [](RecordingObject& self) { self.SetZOrder(7.0f); };
    SmartPointer<LoggingNode> leaf(ENGINE_NEW LoggingNode());
    leaf->onUpdate = [a] {
        if (a->GetSceneNode()->GetLocalMatrix().At(2, 3) == 7.0f) Write("transforms");
    };
    a->GetSceneNode()->AddChild(leaf);
    SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    camera->SetName("camera");
    level->GetLayer(0u)->AddGameObject(camera.Get());
    SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 320, 240));
    viewport->SetCamera(camera.Get());
    level->AddViewport(viewport);
    camera->SetPosition(0.0f, 0.0f);

    // Frame 2 steps with the measured length of frame 1.
    const double frame1 = game.GetFrameTime();
    ASSERT_GT(frame1, 0.0);
    game.Update();
    std::vector<std::string> expected = {
        "game OnUpdate " + FormatDt(static_cast<float>(frame1 / 1000.0)),
        "level Update",
        "b OnStart",  // queued objects start at the layer's update, in the order added
        "a OnStart",
        "b OnUpdate",  // then update by id: b was made first, whatever the depth or the name
        "a OnUpdate",
        "b AfterUpdate",
        "a AfterUpdate",
        "b BeforePhysics",
        "a BeforePhysics",
        "physics update",
        "collision update",
        "game OnPostCollision",
        "physics post-collision",
        "transforms",
        "scene-graph update",
        "render",
    };
    // Frame 1 only built the level, so its measured length can be shorter
    // than the physics engine integrates (a frame of no time for it): the
    // body then has not moved, and the 0.25 s step below shows the update.
    if (frame1 / 1000.0 < 1e-6) expected.erase(std::find(expected.begin(), expected.end(), "physics update"));
    EXPECT_EQ(TakeLog(), expected);

    // Driven directly, the step takes the given dt.
    game.Step(0.25f);
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "game OnUpdate 0.25");
    EXPECT_EQ(std::count(log.begin(), log.end(), "b OnStart"), 0);
    const auto physicsUpdate = std::find(log.begin(), log.end(), "physics update");
    ASSERT_NE(physicsUpdate, log.end());
    EXPECT_EQ(*(physicsUpdate - 1), "a BeforePhysics");
    EXPECT_EQ(*(physicsUpdate + 1), "collision update");

    game.Shutdown();
    EXPECT_EQ(game.GetCollisionEngine(), nullptr);
    EXPECT_EQ(game.GetPhysicsEngine(), nullptr);
    EXPECT_EQ(game.GetSoundEngine(), nullptr);
    EXPECT_EQ(game.GetCurrentLevel(), nullptr);
    const std::vector<std::string> end = TakeLog();
    const std::vector<std::string> expectedEnd = {"b OnEnd", "a OnEnd", "level0 OnEnd", "game OnEnd"};
    EXPECT_EQ(end, expectedEnd);
    // The camera left with its level and took itself out of the viewport.
    EXPECT_EQ(viewport->GetCamera(), nullptr);
}

// Goes to `index` through a switch (with enough levels for it).
void SwitchTo(TestGame& game, TestFactory& factory, std::uint32_t index) {
    factory.count = 3;
    game.GoToLevel(index);
    game.Step(0.01f);
    ASSERT_EQ(game.GetCurrentLevelIndex(), index);
}

TEST(GameLevelTest, RequestsSwitchAtTheNextFrameOnly) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory, 1);
    game.Update();
    ASSERT_EQ(game.GetCurrentLevelIndex(), 1u);

    enum Op { kNext, kPrevious, kLast, kFirst, kStarting, kRestart, kByName, kByIndex };
    const struct {
        std::uint32_t current;
        std::uint32_t count;
        Op op;
        const char* name;  // kByName
        std::uint32_t index;  // kByIndex
        bool switches;
        std::uint32_t target;
    } rows[] = {
        {0, 3, kNext, "", 0, true, 1},
        {2, 3, kNext, "", 0, false, 0},
        {0, 3, kPrevious, "", 0, false, 0},
        {2, 3, kPrevious, "", 0, true, 1},
        {2, 1, kPrevious, "", 0, false, 0},   // the target must be below the count
        {0, 3, kLast, "", 0, true, 2},
        {1, 0, kLast, "", 0, false, 0},
        {2, 3, kFirst, "", 0, true, 0},
        {1, 0, kFirst, "", 0, false, 0},
        {0, 3, kStarting, "", 0, true, 1},
        {0, 1, kStarting, "", 0, false, 0},
        {1, 3, kRestart, "", 0, true, 1},     // a full switch to itself
        {2, 2, kRestart, "", 0, false, 0},
        {0, 3, kByName, "level2", 0, true, 2},
        {0, 3, kByName, "nowhere", 0, false, 0},
        {0, 3, kByIndex, "", 2, true, 2},
        {0, 3, kByIndex, "", 3, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row: current " << row.current << ", count " << row.count << ", op " << row.op);
        SwitchTo(game, *factory, row.current);
        factory->count = row.count;
        switch (row.op) {
        case kNext: game.GoToNextLevel(); break;
        case kPrevious: game.GoToPreviousLevel(); break;
        case kLast: game.GoToLastLevel(); break;
        case kFirst: game.GoToFirstLevel(); break;
        case kStarting: game.GoToStartingLevel(); break;
        case kRestart: game.RestartLevel(); break;
        case kByName: game.GoToLevel(Core::String(row.name)); break;
        case kByIndex: game.GoToLevel(row.index); break;
        }
        // Nothing happens before the next frame's step.
        EXPECT_EQ(game.IsLevelSwitchPending(), row.switches);
        EXPECT_EQ(game.GetCurrentLevelIndex(), row.current);
        const int builds = factory->builds;
        game.Step(0.01f);
        EXPECT_EQ(factory->builds - builds, row.switches ? 1 : 0);
        EXPECT_EQ(game.GetCurrentLevelIndex(), row.switches ? row.target : row.current);
        EXPECT_FALSE(game.IsLevelSwitchPending());
    }

    // Two requests in one frame: one switch, to the last.
    SwitchTo(game, *factory, 0);
    TakeLog();
    game.GoToLastLevel();
    game.GoToNextLevel();
    game.Step(0.01f);
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "create 1"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("create", 0) == 0; }), 1);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
    // The switch order: the old level's objects end, then the level; the
    // factory is reset before it builds the new one, which then starts.
    const std::vector<std::string> expectedSwitch = {"b OnEnd", "a OnEnd", "level0 OnEnd", "factory reset",
                                                     "create 1", "level1 OnStart"};
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6), expectedSwitch);
}

TEST(GameLevelTest, RestartRebuildsFromScratchAndKeepsARequestOfTheNewLevel) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    game.Step(0.01f);
    ASSERT_EQ(game.GetCollisionAssets().size(), 1u);
    const Collision2D::CollisionActor* oldActor = game.GetCollisionAssets()[0];
    auto* oldA = Kivo::FindObject<RecordingObject>("a");
    ASSERT_NE(oldA, nullptr);
    const SmartPointer<RecordingObject> keptA(oldA);  // outlives its level
    const int collisionLayers = game.GetCollisionEngine()->GetLayerCount();

    game.RestartLevel();
    factory->firstIds.clear();
    game.Step(0.01f);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 0u);
    // Ids from 1 again, one fresh actor (the old one deleted: the sanitizer
    // build sees a leak or a double free otherwise), a fresh collision world.
    EXPECT_EQ(factory->firstIds, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(game.GetCollisionAssets().size(), 1u);
    EXPECT_EQ(game.GetCollisionEngine()->GetLayerCount(), collisionLayers);
    EXPECT_NE(Kivo::FindObject<RecordingObject>("a"), oldA);
    EXPECT_TRUE(keptA->IsDetached());
    EXPECT_EQ(keptA->GetLayer(), nullptr);
    (void)oldActor;

    // A request made in the new level's OnStart is served by the next frame.
    bool asked = false;
    factory->onStart = [&] {
        if (!asked) {
            asked = true;
            Kivo::Game::GetGame()->GoToLevel(2u);
        }
    };
    game.GoToNextLevel();
    game.Step(0.01f);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
    EXPECT_TRUE(game.IsLevelSwitchPending());
    game.Step(0.01f);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 2u);
}

TEST(GameLevelTest, StartingIndexBeyondTheCountAndAFactoryWithoutALevel) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory, 3);
    EXPECT_EQ(game.GetStartingLevelIndex(), 0u);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 0u);
    game.Update();
    ASSERT_NE(game.GetCurrentLevel(), nullptr);
    EXPECT_EQ(game.GetCurrentLevel()->GetName(), "level0");

    // Level 2 cannot be built: the game goes back to the level it came from.
    SwitchTo(game, *factory, 1);
    factory->refused = {2};
    TakeLog();
    game.GoToLevel(2u);
    game.Step(0.01f);
    ASSERT_NE(game.GetCurrentLevel(), nullptr);
    EXPECT_EQ(game.GetCurrentLevel()->GetName(), "level1");
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
    const std::vector<std::string> log = TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "create 2"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "level1 OnStart"), log.end());
    EXPECT_EQ(game.GetCollisionAssets().size(), 1u);
    // And the frame runs on it.
    game.Step(0.01f);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "level Update"), Log().end());
}

TEST(GameWindowTest, TitleIconVolumeAndTheLevelsDrawing) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();

    game.SetTitle("Cogsley test");
    EXPECT_EQ(game.GetTitle(), "Cogsley test");
    game.SetIcon("\\Resources\\missing.ico");  // a missing icon is silent
    EXPECT_EQ(game.GetIcon(), "\\Resources\\missing.ico");

    // The test command's null backend always opens; a bare run may have no
    // sound device, and then there is no volume to clamp.
    if (std::getenv("ALSOFT_CONF")) {
        EXPECT_TRUE(game.GetSoundEngine()->IsInitialised());
    }
    if (game.GetSoundEngine()->IsInitialised()) {
        const struct {
            float asked;
            float kept;
        } volumes[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {10.0f, 10.0f}, {25.0f, 10.0f}};
        for (const auto& v : volumes) {
            game.SetMasterVolume(v.asked);
            EXPECT_FLOAT_EQ(game.GetMasterVolume(), v.kept) << v.asked;
        }
    }

    // The window is cleared blue by the level; the left half has a red
    // viewport with a camera, the right half a green one without: it stays
    // blue.
    Kivo::Level* level = game.GetCurrentLevel();
    level->SetClearBackBuffer(true);
    level->SetClearColor({0.0f, 0.0f, 1.0f, 1.0f});
    SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    level->GetLayer(0u)->AddGameObject(camera.Get());
    SmartPointer<Kivo::Viewport> left(ENGINE_NEW Kivo::Viewport(0, 0, 160, 240));
    left->SetClearColor({1.0f, 0.0f, 0.0f, 1.0f});
    left->SetCamera(camera.Get());
    SmartPointer<Kivo::Viewport> right(ENGINE_NEW Kivo::Viewport(160, 0, 160, 240));
    right->SetClearColor({0.0f, 1.0f, 0.0f, 1.0f});
    level->AddViewport(left);
    level->AddViewport(right);
    level->AddViewport(left);  // listed once
    EXPECT_EQ(level->GetViewportsCount(), 2u);
    game.Step(0.01f);
    Engine::SceneGraph* scene = game.GetSceneGraph();
    EXPECT_EQ(scene->viewportCount, 2);
    EXPECT_EQ(scene->currentViewport, 1);
    const std::vector<std::uint8_t> frame = game.GetRenderer()->ReadPixels();
    ASSERT_EQ(frame.size(), 320u * 240u * 3u);
    const auto pixel = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 320u + static_cast<std::size_t>(x)) * 3u;
        return std::vector<int>{frame[i], frame[i + 1], frame[i + 2]};
    };
    EXPECT_EQ(pixel(80, 120), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(240, 120), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(319, 0), (std::vector<int>{0, 0, 255}));
}

// Network events by kind, with a Game to receive them.
TEST(GameNetworkTest, EventsReachTheHookOfTheirKind) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    SmartPointer<Kivo::KivPlayer> player(ENGINE_NEW Kivo::KivPlayer(7));
    const std::int32_t refused = -3, accepted = 5;
    const struct {
        SmartPointer<Kivo::NetMessage> message;
        bool accept;
        bool result;
        const char* hook;
    } rows[] = {
        {ENGINE_NEW Kivo::NetSessionMessage(0, {}), true, true, "OnSessionStarted"},
        {ENGINE_NEW Kivo::NetSessionMessage(1, {}), true, true, "OnSessionJoined"},
        {ENGINE_NEW Kivo::NetPlayerMessage(2, player.Get()), true, true, "OnPlayerConnecting"},
        {ENGINE_NEW Kivo::NetPlayerMessage(2, player.Get()), false, false, "OnPlayerConnecting"},
        {ENGINE_NEW Kivo::NetDataMessage(3, 0, 4, &refused, nullptr), true, true, "OnConnectionResult -3"},
        {ENGINE_NEW Kivo::NetDataMessage(3, 0, 4, &accepted, nullptr), true, true, "OnConnectionResult 0"},
        {ENGINE_NEW Kivo::NetPlayerMessage(4, player.Get()), true, true, "OnPlayerJoined"},
        {ENGINE_NEW Kivo::NetPlayerMessage(5, player.Get()), true, true, "OnPlayerLeft"},
        {ENGINE_NEW Kivo::NetTextMessage("hello", player.Get()), true, true, "OnTextMessage 7 hello"},
        {ENGINE_NEW Kivo::NetDataMessage(7, 42, 4, &accepted, player.Get()), true, true, "OnDataMessage 42 4"},
        {ENGINE_NEW Kivo::NetSessionMessage(8, {}), true, true, "OnSessionLost"},
        {ENGINE_NEW Kivo::NetMessage(9), true, true, nullptr},
        {ENGINE_NEW Kivo::NetMessage(-1), true, true, nullptr},
        // A message whose class does not carry what its kind needs.
        {ENGINE_NEW Kivo::NetMessage(2), true, false, nullptr},
        {ENGINE_NEW Kivo::NetMessage(7), true, false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message->GetKind());
        TakeLog();
        game.acceptPlayers = row.accept;
        EXPECT_EQ(Kivo::Game::DispatchNetworkEvent(row.message.Get()), row.result);
        EXPECT_EQ(TakeLog(), row.hook ? std::vector<std::string>{row.hook} : std::vector<std::string>{});
    }
    EXPECT_FALSE(Kivo::Game::DispatchNetworkEvent(nullptr));
}

// A managed game object with a rigid body is deleted while the engines still
// exist (the sanitizer build sees a use after free otherwise).
TEST(GameShutdownTest, ManagedObjectsGoBeforeTheEngines) {
    GameFolder folder;
    static int deleted = 0;
    struct Managed : RecordingObject {
        explicit Managed(std::uint32_t body) : RecordingObject("managed") { rigidBodyId_ = static_cast<std::int32_t>(body); }
        ~Managed() override { ++deleted; }
    };
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    {
        TestGame game(factory);
        game.Update();
        SmartPointer<Physics2D::RigidBody> body(
            ENGINE_NEW Physics2D::RigidBody(Physics2D::MassProperties(1.0f, 1.0f, {}), 0, nullptr, nullptr, nullptr));
        const std::uint32_t id = game.GetPhysicsEngine()->AddRigidBody(body);
        ASSERT_NE(id, 0u);
        game.AddManagedObject(ENGINE_NEW Managed(id), "managed");
        game.AddManagedObject(nullptr, "nothing");
        EXPECT_EQ(game.GetManagedObjectsCount(), 1u);
        game.Shutdown();
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(game.GetManagedObjectsCount(), 0u);
        game.Shutdown();  // once only
    }
    EXPECT_EQ(Kivo::Game::GetGame(), nullptr);
    EXPECT_FALSE(Kivo::Game::DispatchNetworkEvent(nullptr));
}

// A paused frame: the queues are served (objects start) and every live
// object pushes its colour, but neither the level's hook nor any object's
// update, pass, physics, collision or post-collision step runs; input,
// OnUpdate, transforms, the scene graph and drawing go on, and a level switch
// is made. The switch stays as set until it is turned off.
TEST(GamePauseTest, PausedFramesStandTheWorldStill) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    Kivo::Level* level = game.GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    auto* a = Kivo::FindObject<RecordingObject>("a");
    auto* b = Kivo::FindObject<RecordingObject>("b");
    ASSERT_TRUE(a && b);
    a->SetLifeTime(100.0f);
    SmartPointer<LoggingNode> leaf(ENGINE_NEW LoggingNode());
    a->GetSceneNode()->AddChild(leaf);
    SmartPointer<Physics2D::RigidBody> body = AddMovingBody(game);
    EXPECT_FALSE(game.IsPaused());
    game.SetPaused(true);
    TakeLog();

    game.Step(0.25f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"game OnUpdate 0.25", "b OnStart", "a OnStart",
                                                   "scene-graph update"}));
    EXPECT_EQ(a->colourPushes, 1);
    EXPECT_EQ(b->colourPushes, 1);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.0f);
    game.Step(0.25f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"game OnUpdate 0.25", "scene-graph update"}));
    EXPECT_EQ(a->colourPushes, 2);
    EXPECT_EQ(a->GetAge(), 0.0f) << "no lifetime runs";
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.0f);

    // The hook may switch the pause off for the rest of its own frame.
    game.onUpdate = [&game] { game.SetPaused(false); };
    game.Step(0.25f);
    const std::vector<std::string> running = TakeLog();
    EXPECT_NE(std::find(running.begin(), running.end(), "level Update"), running.end());
    EXPECT_NE(std::find(running.begin(), running.end(), "a BeforePhysics"), running.end());
    EXPECT_NE(std::find(running.begin(), running.end(), "physics post-collision"), running.end());
    EXPECT_GT(body->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(a->GetAge(), 0.25f);

    // A switch asked for while paused is made, and the pause stays on.
    game.onUpdate = nullptr;
    game.SetPaused(true);
    game.GoToLevel(1u);
    game.Step(0.25f);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
    EXPECT_TRUE(game.IsPaused());
    const std::vector<std::string> switched = TakeLog();
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "level Update"), 0);
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "b OnStart"), 1) << "the new level's queue is served";
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "b OnUpdate"), 0);
}

// The test mode's per-frame log of a run: unchanged when the switch is held
// off every frame; with frames 11 to 21 paused, those frames log the state
// of frame 10 and every later frame logs what the unpaused run logged eleven
// frames earlier (the world went on from where it stood).
TEST(GamePauseTest, TestModeLogStandsStillOnlyWhilePaused) {
    GameFolder folder;
    const auto run = [&folder](const std::function<void(TestGame&, int frame)>& onFrame) {
        const std::string path = (folder.folder.Root() / "run.log").string();
        Kivo::TestMode::Settings settings;
        settings.log = path;
        settings.render = false;
        std::string error;
        EXPECT_TRUE(Kivo::TestMode::Configure(settings, error)) << error;
        // Every run numbers its objects alike.
        Kivo::GameObject::ResetIdCounter();
        {
            SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
            TestGame game(factory);
            game.Update();
            Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);
            SmartPointer<RecordingObject> walker(ENGINE_NEW RecordingObject("walker"));
            walker->onUpdate = [](RecordingObject& self) { self.SetPositionX(self.GetPositionX() + 1.5f); };
            layer.AddGameObject(walker.Get());
            SmartPointer<RecordingObject> faller(ENGINE_NEW RecordingObject("faller"));
            faller->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 1.0f, {}),
                                          {SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce())});
            faller->SetVelocity({2.0f, 5.0f});
            layer.AddGameObject(faller.Get());
            int frame = 0;
            game.onUpdate = [&] { onFrame(game, ++frame); };
            for (int i = 0; i < 40; ++i) game.Update();
            game.Shutdown();
        }
        Kivo::TestMode::Disable();
        TakeLog();
        // The hashes, frame by frame.
        std::vector<std::string> hashes;
        std::ifstream in(path);
        std::string frameNumber, levelIndex, hash;
        while (in >> frameNumber >> levelIndex >> hash) hashes.push_back(hash);
        return hashes;
    };
    const std::vector<std::string> plain = run([](TestGame&, int) {});
    const std::vector<std::string> heldOff = run([](TestGame& game, int) { game.SetPaused(false); });
    const std::vector<std::string> paused = run([](TestGame& game, int frame) { game.SetPaused(frame >= 11 && frame <= 21); });
    ASSERT_EQ(plain.size(), 40u);
    EXPECT_NE(plain[5], plain[6]) << "the objects move";
    EXPECT_EQ(heldOff, plain);
    ASSERT_EQ(paused.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i + 1);
        if (i < 10)
            EXPECT_EQ(paused[i], plain[i]);
        else if (i < 21)
            EXPECT_EQ(paused[i], plain[9]);
        else
            EXPECT_EQ(paused[i], plain[i - 11]);
    }
}

}  // namespace
