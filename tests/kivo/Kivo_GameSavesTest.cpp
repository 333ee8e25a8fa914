// Save games in a running Game: round trips, hostile files, the re-link of
// bodies, request order, failed saves, names and the random state.

#include "KivoPhysicsTestSupport.h"
#include "KivoTestSupport.h"

#include "Kivo_CollisionQuery.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Sound.h"
#include "Math_Random.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>

namespace {

using namespace KivoTest;

constexpr float kDt = 1.0f / 60.0f;

std::filesystem::path SavesFile(const GameFolder& folder, const std::string& name) {
    return folder.folder.Root() / "Saves" / name;
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

Kivo::GameObject* Find(Kivo::Game& game, const char* name) {
    Kivo::Layer::ObjectList objects;
    game.GetCurrentLevel()->GetLayer(0u)->GetGameObjectsByName(name, objects);
    return objects.empty() ? nullptr : objects.front().Get();
}

// A running game with a falling box (body and collision object).
struct BoxGame : RunningGame {
    BoxGame() {
        actor = AddSquareActor(game);
        AddBox(Layer(), actor, "box", {3.0f, 4.0f}, true);
        game.Step(kDt);
    }
    // Saves at the next step and answers the file's bytes.
    std::vector<unsigned char> SaveNow(const std::string& name) {
        game.SaveGame(name.c_str());
        game.Step(kDt);
        return ReadBytes(SavesFile(folder, name));
    }
    Collision2D::CollisionActor* actor = nullptr;
};

// Save, then load: the frame after each reaches the same state, the id
// counter comes back (so objects made afterwards get the same ids), and the
// physics callback is registered only when the saved game had it.
TEST(GameSavesTest, SaveThenLoadRestoresTheGame) {
    for (const bool ownCallback : {true, false}) {
        SCOPED_TRACE(ownCallback);
        BoxGame g;
        if (!ownCallback) g.game.GetPhysicsEngine()->SetContactListUpdate(nullptr);
        // The level's jukebox and a sound object travel as parts of the level.
        const SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(std::vector<Core::String>{}));
        g.game.GetCurrentLevel()->SetJukeBox(jukeBox);
        SmartPointer<Kivo::Sound> hum(ENGINE_NEW Kivo::Sound());
        hum->SetName("hum");
        g.Layer().AddGameObject(hum.Get());
        g.game.SaveGame("slot");
        g.game.Step(kDt);
        ASSERT_TRUE(std::filesystem::exists(SavesFile(g.folder, "slot")));
        const Math::Point2D saved = Find(g.game, "box")->GetPosition();
        const std::uint32_t counter = Kivo::GameObject::GetIdCounter();
        SmartPointer<Kivo::GameObject> made(ENGINE_NEW Kivo::GameObject());
        const std::uint32_t madeId = made->GetID();
        for (int i = 0; i < 20; ++i) g.game.Step(kDt);
        ASSERT_NE(Find(g.game, "box")->GetPosition().y, saved.y);
        g.game.GoToLevel(2u);
        g.game.Step(kDt);
        ASSERT_EQ(g.game.GetCurrentLevelIndex(), 2u);

        g.game.LoadGame("slot");
        g.game.Step(kDt);
        Kivo::GameObject* box = Find(g.game, "box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetPosition().x, saved.x);
        EXPECT_EQ(box->GetPosition().y, saved.y);
        EXPECT_EQ(g.game.GetCurrentLevelIndex(), 0u);
        EXPECT_EQ(g.game.GetCollisionAssets().size(), 2u);
        EXPECT_EQ(Kivo::GameObject::GetIdCounter(), counter);
        SmartPointer<Kivo::GameObject> again(ENGINE_NEW Kivo::GameObject());
        EXPECT_EQ(again->GetID(), madeId);
        Physics2D::PhysicsEngine* physics = g.game.GetPhysicsEngine();
        EXPECT_EQ(physics->GetContactListUpdate() == &Kivo::Game::BuildContactList, ownCallback);
        EXPECT_EQ(physics->GetContactListUpdateData(), &g.game);
        ASSERT_GT(box->GetRigidBodyId(), 0);
        EXPECT_EQ(physics->GetRigidBody(static_cast<std::uint32_t>(box->GetRigidBodyId()))->GetOwner(), box);
        ASSERT_NE(g.game.GetCurrentLevel()->GetJukeBox().Get(), nullptr);
        EXPECT_NE(g.game.GetCurrentLevel()->GetJukeBox().Get(), jukeBox.Get());
        EXPECT_NE(dynamic_cast<Kivo::Sound*>(Find(g.game, "hum")), nullptr);
        // The loaded box keeps falling.
        const float y = box->GetPosition().y;
        g.game.Step(kDt);
        EXPECT_LT(box->GetPosition().y, y);
    }
}

// Names that are not plain file names, a load of a missing save: nothing
// changes and no file is written.
TEST(GameSavesTest, RefusedNamesAndMissingSavesChangeNothing) {
    BoxGame g;
    for (const char* name : {"../up", "a/b", "a\\b", "..", "", "C:x"}) {
        SCOPED_TRACE(name);
        g.game.SaveGame(name);
        EXPECT_EQ(g.game.GetRequest(), Kivo::Game::kRequestIdle);
        g.game.LoadGame(name);
        EXPECT_EQ(g.game.GetRequest(), Kivo::Game::kRequestIdle);
    }
    Kivo::Level* level = g.game.GetCurrentLevel();
    const std::uint32_t counter = Kivo::GameObject::GetIdCounter();
    g.game.LoadGame("nothing here");
    g.game.Step(kDt);
    EXPECT_EQ(g.game.GetCurrentLevel(), level);
    EXPECT_EQ(Kivo::GameObject::GetIdCounter(), counter);
    EXPECT_TRUE(std::filesystem::is_empty(g.folder.folder.Root() / "Saves"));
}

// Damaged and foreign files: the game keeps a level and runs on; what can be
// told up front leaves the running level untouched.
TEST(GameSavesTest, HostileSaveFilesLeaveARunningLevel) {
    BoxGame g;
    const std::vector<unsigned char> good = g.SaveNow("good");
    ASSERT_GT(good.size(), 64u);
    auto cut = [&good](std::size_t size) { return std::vector<unsigned char>(good.begin(), good.begin() + size); };
    std::vector<unsigned char> hugeCount = good;
    hugeCount[0] = hugeCount[1] = hugeCount[2] = hugeCount[3] = 0xFF;
    std::vector<unsigned char> bigCount = good;
    bigCount[0] = 0x00, bigCount[1] = 0x00, bigCount[2] = 0x01, bigCount[3] = 0x00;  // 65536 actors
    std::vector<unsigned char> foreign(4, 0);
    foreign.insert(foreign.end(), 200, 0x5A);
    const std::string text = "this is a text file and not a saved game at all";
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool untouched;  // refused before the game is torn down
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"three bytes", cut(3), true},
        {"huge asset count", hugeCount, true},
        {"large asset count", bigCount, true},
        {"cut after the count", cut(12), false},
        {"cut at a quarter", cut(good.size() / 4), false},
        {"cut at half", cut(good.size() / 2), false},
        {"last byte missing", cut(good.size() - 1), false},
        {"foreign text", std::vector<unsigned char>(text.begin(), text.end()), true},
        {"foreign text after a count of 0", foreign, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(SavesFile(g.folder, "bad"), c.bytes);
        Kivo::Level* before = g.game.GetCurrentLevel();
        g.game.LoadGame("bad");
        g.game.Step(kDt);
        ASSERT_NE(g.game.GetCurrentLevel(), nullptr);
        EXPECT_EQ(g.game.GetCurrentLevelIndex(), 0u);
        if (c.untouched) {
            EXPECT_EQ(g.game.GetCurrentLevel(), before);
        }
        for (int i = 0; i < 3; ++i) g.game.Step(kDt);
        EXPECT_NE(g.game.GetCurrentLevel(), nullptr);
    }
    // The game still saves and loads.
    WriteBytes(SavesFile(g.folder, "good"), good);
    g.game.LoadGame("good");
    g.game.Step(kDt);
    EXPECT_NE(Find(g.game, "box"), nullptr);
}

// An object still waiting to enter its layer when the game was saved comes
// back waiting, and its body gets it back as its owner before any update.
TEST(GameSavesTest, LoadRelinksBodiesOfPendingObjects) {
    RunningGame g;
    Collision2D::CollisionActor* actor = AddSquareActor(g.game);
    SmartPointer<Kivo::Sprite> waiting = AddBox(g.Layer(), actor, "waiting", {1.0f, 1.0f}, true);
    g.game.SaveGame("pending");
    g.game.Step(kDt);  // saved at step 3, before the layer takes the box in
    g.game.LoadGame("pending");
    void* owner = nullptr;
    std::int32_t bodyId = 0;
    bool live = true;
    g.game.onUpdate = [&] {
        Kivo::Layer::ObjectList held;
        g.game.GetCurrentLevel()->GetLayer(0u)->GetHeldObjects(held);
        for (const auto& object : held)
            if (object->GetName().ToStdString() == "waiting") {
                bodyId = object->GetRigidBodyId();
                owner = bodyId > 0 ? g.game.GetPhysicsEngine()->GetRigidBody(static_cast<std::uint32_t>(bodyId))->GetOwner()
                                   : nullptr;
                live = g.game.GetCurrentLevel()->GetLayer(0u)->GetGameObjectsCount() > 0;
                EXPECT_EQ(owner, object.Get());
            }
    };
    g.game.Step(kDt);
    EXPECT_GT(bodyId, 0);
    EXPECT_NE(owner, nullptr);
    EXPECT_FALSE(live);
}

// A save and a load asked for in one frame: only the load happens.
TEST(GameSavesTest, SaveAndLoadInOneFrameOnlyLoads) {
    BoxGame g;
    g.game.SaveGame("first");
    g.game.Step(kDt);
    const Math::Point2D saved = Find(g.game, "box")->GetPosition();
    for (int i = 0; i < 10; ++i) g.game.Step(kDt);
    g.game.SaveGame("second");
    g.game.LoadGame("first");
    g.game.Step(kDt);
    EXPECT_FALSE(std::filesystem::exists(SavesFile(g.folder, "second")));
    EXPECT_EQ(Find(g.game, "box")->GetPosition().y, saved.y);
}

// A save that cannot be written whole keeps the previous file and says so.
TEST(GameSavesTest, FailedSaveKeepsThePreviousFile) {
    BoxGame g;
    g.game.ReplayRecordingStart("rec");
    g.game.Step(kDt);
    g.game.ReplayRecordingStop();
    g.game.Step(kDt);
    const std::vector<unsigned char> previous = g.SaveNow("slot");
    ASSERT_GT(previous.size(), 512u);
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 4096) GTEST_SKIP() << "file size already limited";
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = limit;
    // Short of the save, long enough for the message.
    limited.rlim_cur = previous.size() - 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    testing::internal::CaptureStderr();
    Find(g.game, "box")->SetPosition(50.0f, 50.0f);
    g.game.SaveGame("slot");
    g.game.Step(kDt);
    // A playback whose starting save fails does not start.
    Kivo::Level* level = g.game.GetCurrentLevel();
    g.game.ReplayStart("rec");
    g.game.Step(kDt);
    const bool replaying = g.game.IsReplaying();
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(SavesFile(g.folder, "slot")), previous);
    EXPECT_FALSE(replaying);
    EXPECT_EQ(g.game.GetCurrentLevel(), level);
    // The slot and the replay's two files; nothing half-written is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(g.folder.folder.Root() / "Saves"),
                            std::filesystem::directory_iterator()),
              3);
}

// The random source travels in the save: the draws after a load repeat the
// draws after the save.
TEST(GameSavesTest, RandomStateComesBackWithALoad) {
    RunningGame g;
    std::vector<int> draws;
    g.game.onUpdate = [&] {
        for (int i = 0; i < 100; ++i) draws.push_back(Math::Random());
    };
    Math::SeedRandom(12345);
    g.game.SaveGame("random");
    g.game.Step(kDt);
    const std::vector<int> afterSave = draws;
    draws.clear();
    g.game.Step(kDt);
    ASSERT_NE(draws, afterSave);
    draws.clear();
    g.game.LoadGame("random");
    g.game.Step(kDt);
    EXPECT_EQ(draws, afterSave);
}

// A plain game object (not a sprite) named `name` at `at` with a dynamic
// collision object of `actor` and, with `body`, a unit-mass body without
// forces; added to `layer`.
SmartPointer<Kivo::GameObject> AddPlain(Kivo::Layer& layer, Collision2D::CollisionActor* actor, const char* name,
                                        Math::Point2D at, bool body) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetName(name);
    object->SetPosition(at);
    EXPECT_NE(object->AddCollision(MakeDynamic(actor), layer.GetLayerCollision()), 0u);
    if (body) {
        EXPECT_TRUE(object->AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, {})));
    }
    EXPECT_TRUE(layer.AddGameObject(object.Get()));
    return object;
}

// Counts the physics engine's refusals instead of stopping a debug build.
struct PhysicsRefusals {
    PhysicsRefusals() : previous(Physics2D::SetRefusalHandler([](const char*) { ++Count(); })) { Count() = 0; }
    ~PhysicsRefusals() { Physics2D::SetRefusalHandler(previous); }
    static int& Count() {
        static int count = 0;
        return count;
    }
    Physics2D::RefusalHandler previous;
};

// A pose change whose result, for the object or any mounted child, is not
// finite or is out of the engines' range is refused as a whole: every pose
// stays, no engine refuses a value, and the save taken afterwards loads.
TEST(GameSavesTest, PoseChangesTheEnginesWouldRefuseAreRefusedWhole) {
    RunningGame g;
    const PhysicsRefusals refusals;
    struct Row {
        const char* name;
        Math::Point2D parentAt;  // placed before the child is mounted
        float parentTurn;
        std::function<bool(Kivo::GameObject& parent, Kivo::GameObject& child)> change;
    };
    using Object = Kivo::GameObject;
    const Row rows[] = {
        {"parent from -3e38 to 3e38", {-3e38f, 0.0f}, 0.0f, [](Object& p, Object&) { return p.SetPosition(3e38f, 0.0f); }},
        {"parent's x from -3e38 to 3e38", {-3e38f, 0.0f}, 0.0f, [](Object& p, Object&) { return p.SetPositionX(3e38f); }},
        {"parent's old position from -3e38 to 3e38", {-3e38f, 0.0f}, 0.0f,
         [](Object& p, Object&) { return p.SetOldPosition(3e38f, 0.0f); }},
        {"parent turned from 3e38 to -3e38", {0.0f, 0.0f}, 3e38f,
         [](Object& p, Object&) { return p.SetRotationAngle(-3e38f); }},
        {"parent's old rotation from 3e38 to -3e38", {0.0f, 0.0f}, 3e38f,
         [](Object& p, Object&) { return p.SetOldRotationAngle(-3e38f); }},
        {"parent moved by 1e30: the child's body is out of range", {0.0f, 0.0f}, 0.0f,
         [](Object& p, Object&) { return p.SetPosition(1e30f, 0.0f); }},
        {"parent turned by 1e20: the child's body turns out of range", {0.0f, 0.0f}, 0.0f,
         [](Object& p, Object&) { return p.SetRotationAngle(1e20f); }},
        {"child with a body to 1e30", {0.0f, 0.0f}, 0.0f, [](Object&, Object& c) { return c.SetPosition(1e30f, 0.0f); }},
        {"child with a body turned to 1e30", {0.0f, 0.0f}, 0.0f, [](Object&, Object& c) { return c.SetRotationAngle(1e30f); }},
        {"child's centre at 1e30", {0.0f, 0.0f}, 0.0f, [](Object&, Object& c) { return c.SetCenter({1e30f, 0.0f}); }},
        {"child carried by 1e30 directly", {0.0f, 0.0f}, 0.0f,
         [](Object&, Object& c) { return c.ApplyMountMotion({0.0f, 0.0f}, {1e30f, 0.0f}, 0.0f); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A load and a restart replace the assets: each row makes its own.
        Collision2D::CollisionActor* actor = AddSquareActor(g.game);
        SmartPointer<Object> parent(ENGINE_NEW Object());
        parent->SetName("parent");
        ASSERT_TRUE(parent->SetPosition(row.parentAt));
        ASSERT_TRUE(parent->SetRotationAngle(row.parentTurn));
        g.Layer().AddGameObject(parent.Get());
        SmartPointer<Object> child = AddPlain(g.Layer(), actor, "child", {1.0f, 2.0f}, true);
        parent->Mount(child.Get());
        g.game.Step(kDt);
        const Math::Point2D parentAt = parent->GetPosition(), childAt = child->GetPosition();
        const float parentTurn = parent->GetRotationAngle(), childTurn = child->GetRotationAngle();

        EXPECT_FALSE(row.change(*parent, *child));
        EXPECT_EQ(parent->GetPosition(), parentAt);
        EXPECT_EQ(parent->GetRotationAngle(), parentTurn);
        EXPECT_EQ(child->GetPosition(), childAt);
        EXPECT_EQ(child->GetRotationAngle(), childTurn);
        EXPECT_EQ(PhysicsRefusals::Count(), 0);

        // The save of what is left loads whole: the child is found again
        // where it was.
        g.game.SaveGame("pose");
        g.game.Step(kDt);
        g.game.LoadGame("pose");
        g.game.Step(kDt);
        const Kivo::GameObject* loaded = Find(g.game, "child");
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(std::isfinite(loaded->GetPositionX()) && std::isfinite(loaded->GetPositionY()));
        EXPECT_NEAR(loaded->GetPositionX(), childAt.x, 1.0f);
        g.game.RestartLevel();  // a fresh level for the next row
        g.game.Step(kDt);
    }
    // A change in range still carries the child.
    Collision2D::CollisionActor* actor = AddSquareActor(g.game);
    SmartPointer<Kivo::GameObject> parent(ENGINE_NEW Kivo::GameObject());
    g.Layer().AddGameObject(parent.Get());
    SmartPointer<Kivo::GameObject> child = AddPlain(g.Layer(), actor, "child", {1.0f, 2.0f}, true);
    parent->Mount(child.Get());
    EXPECT_TRUE(parent->SetRotationAngle(90.0f));
    EXPECT_NEAR(child->GetPositionX(), -2.0f, 1e-4f);
    EXPECT_NEAR(child->GetPositionY(), 1.0f, 1e-4f);
    EXPECT_NEAR(child->GetRotationAngle(), 90.0f, 1e-4f);
    EXPECT_TRUE(parent->SetPosition(1e17f, 0.0f));
    EXPECT_EQ(child->GetPositionX(), 1e17f);
    EXPECT_EQ(PhysicsRefusals::Count(), 0);
}

// Plain game objects (not sprites) with collision objects: their owners and
// shapes come back with a load, so two that overlap touch again.
TEST(GameSavesTest, PlainObjectsCollideAgainAfterALoad) {
    RunningGame g;
    Collision2D::CollisionActor* actor = AddSquareActor(g.game);
    AddPlain(g.Layer(), actor, "left", {0.0f, 0.0f}, false);
    AddPlain(g.Layer(), actor, "right", {0.5f, 0.0f}, false);
    g.game.Step(kDt);
    g.game.Step(kDt);
    const auto touching = [&g](const char* name) {
        const Kivo::GameObject* object = Find(g.game, name);
        return object ? object->GetCollisionQuery().GetNumberOfCollidedSprites(true) : -1;
    };
    ASSERT_EQ(touching("left"), 1);
    g.game.SaveGame("pair");
    g.game.Step(kDt);
    g.game.LoadGame("pair");
    g.game.Step(kDt);
    for (const char* name : {"left", "right"}) {
        SCOPED_TRACE(name);
        Kivo::GameObject* object = Find(g.game, name);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->GetCollisionObject(), nullptr);
        EXPECT_EQ(object->GetCollisionObject()->GetOwner(), object);
        EXPECT_NE(object->GetCollisionObject()->GetCollisionActor(), nullptr);
        EXPECT_EQ(touching(name), 1);
    }

    // A link naming an asset the save does not hold fails the load.
    std::vector<unsigned char> bytes = ReadBytes(SavesFile(g.folder, "pair"));
    ASSERT_GT(bytes.size(), 20u);
    bytes[bytes.size() - 1] = 0x7f;  // the last link's asset index, high byte
    WriteBytes(SavesFile(g.folder, "bad"), bytes);
    testing::internal::CaptureStderr();
    g.game.LoadGame("bad");
    g.game.Step(kDt);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
}

// Ids are never handed out twice: a load refuses a counter below an id it
// read, and a layer turns away an object whose id another holds.
TEST(GameSavesTest, IdsAreNeverTakenTwice) {
    BoxGame g;
    Kivo::GameObject* box = Find(g.game, "box");
    ASSERT_NE(box, nullptr);
    const std::uint32_t boxId = box->GetID();
    std::vector<unsigned char> bytes = g.SaveNow("ids");
    // The counter is followed by the two flags of the contact callback (1, 1).
    const std::uint32_t counter = Kivo::GameObject::GetIdCounter();
    std::vector<unsigned char> pattern(12, 0);
    std::memcpy(pattern.data(), &counter, 4);
    pattern[4] = 1;
    pattern[8] = 1;
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, bytes.end());
    std::fill(at, at + 4, 0);  // counter 0, below the box's id
    WriteBytes(SavesFile(g.folder, "low"), bytes);
    testing::internal::CaptureStderr();
    g.game.LoadGame("low");
    g.game.Step(kDt);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is damaged"), std::string::npos) << said;
    // Whatever holds the level now, a new object takes an id nobody has.
    Kivo::Layer::ObjectList held;
    g.Layer().GetHeldObjects(held);
    SmartPointer<Kivo::GameObject> fresh(ENGINE_NEW Kivo::GameObject());
    for (const auto& object : held) EXPECT_NE(object->GetID(), fresh->GetID());

    // Two objects of one id: the layer keeps the first and refuses the
    // second, live or still queued.
    g.game.LoadGame("ids");
    g.game.Step(kDt);
    box = Find(g.game, "box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetID(), boxId);
    const std::size_t live = g.Layer().GetGameObjectsCount();
    Kivo::GameObject::SetIdCounter(boxId - 1);
    SmartPointer<Kivo::GameObject> twin(ENGINE_NEW Kivo::GameObject());
    ASSERT_EQ(twin->GetID(), boxId);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.Layer().AddGameObject(twin.Get()));
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("is another object's"), std::string::npos) << refused;
    SmartPointer<Kivo::GameObject> first(ENGINE_NEW Kivo::GameObject());
    Kivo::GameObject::SetIdCounter(first->GetID() - 1);
    SmartPointer<Kivo::GameObject> second(ENGINE_NEW Kivo::GameObject());
    EXPECT_TRUE(g.Layer().AddGameObject(first.Get()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.Layer().AddGameObject(second.Get()));
    testing::internal::GetCapturedStderr();
    Kivo::GameObject::SetIdCounter(second->GetID() + 1);
    const float y = box->GetPositionY();
    g.game.Step(kDt);
    EXPECT_EQ(g.Layer().GetGameObjectsCount(), live + 1);
    EXPECT_EQ(Find(g.game, "box"), box);
    EXPECT_LT(box->GetPositionY(), y);  // still updated: it keeps falling
}

}  // namespace
