// Save games in a running Game: round trips, hostile files, the re-link of
// bodies, request order, failed saves, names and the random state.

#include "KivoPhysicsTestSupport.h"
#include "KivoTestSupport.h"

#include "Kivo_JukeBox.h"
#include "Kivo_Sound.h"
#include "Math_Random.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
        if (c.untouched) EXPECT_EQ(g.game.GetCurrentLevel(), before);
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

}  // namespace
