#pragma once
// Game tests of the level content: MyGame over a MyLevelFactory that records
// every build (index, and the content snapshot taken in OnLevelBuilt, before
// the level's first update), in a temporary executable folder whose
// Resources are the build's, linked entry by entry, with the keyboard's
// release wait cancelled after every build.
//
//   ContentTest::ContentGame game(ContentFixtureTables(), 2);   // builds level 2
//   EXPECT_EQ(game.Factory().CheckSnapshot(2), "");
//   game.Step(10);
//   game.SwitchLevel(4);
//
// The fixture tables of tests/game/data are compiled like the game's.

#include "Audio_SoundSource.h"
#include "Collision_DynamicObject.h"
#include "Core_SmartPointer.h"
#include "FakeInputBackend.h"
#include "Game_ContentSnapshot.h"
#include "Game_ContentTable.h"
#include "Game_MyGame.h"
#include "Game_MyLevelFactory.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Sound.h"
#include "Kivo_Level.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace GameContent {
// The fixture tables of tests/game/data/content and data/content-changed.
const ContentTableSet& ContentFixtureTables();
const ContentTableSet& ContentChangedTables();
}  // namespace GameContent

namespace ContentTest {

class RecordingFactory : public MyLevelFactory {
public:
    using MyLevelFactory::MyLevelFactory;

    // Each loader records how many objects its layer held when it ran.
    void LoadLayerCollision(std::uint32_t level, std::uint32_t layer) override {
        Kivo::Layer::ObjectList held;
        layers[layer]->GetHeldObjects(held);
        std::set<Kivo::GameObject*> distinct;
        for (const auto& object : held) distinct.insert(object.Get());
        loads.push_back({level, layer, distinct.size()});
        if (onLoad) onLoad(level, layer);
        MyLevelFactory::LoadLayerCollision(level, layer);
    }
    void OnLevelBuilt(std::uint32_t index) override {
        built.push_back(index);
        dumps[index] = GameContent::DumpLevel(*this, index);
        client[index] = !ContentHostTest();
        if (onBuilt) onBuilt(index);
    }
    // The build's dump against the tables' snapshot of the level ("" when
    // they agree), as a host or a client built it.
    std::string CheckSnapshot(std::uint32_t index) const {
        const char* expected = GetTables().FindSnapshot(index);
        if (!expected) return "no snapshot";
        const auto dump = dumps.find(index);
        if (dump == dumps.end()) return "not built";
        return GameContent::CompareSnapshots(expected, dump->second, client.at(index));
    }

    // The objects the rows of one layer made, in row order (the factory's
    // slots: valid until the next build).
    std::vector<Kivo::GameObject*> Built(std::uint32_t level, std::uint32_t layer) const {
        std::vector<Kivo::GameObject*> objects;
        const GameContent::ContentLayer* table = GetTables().FindLayer(level, layer);
        for (std::uint32_t i = 0; table && i < table->rowCount; ++i) objects.push_back(GetObjectSlot(table->firstSlot + i));
        return objects;
    }

    // How many objects each layer of `level` held when its collision file
    // was read (the last build of the level).
    std::map<std::uint32_t, std::size_t> HeldAtCollisionLoad(std::uint32_t level) const {
        std::map<std::uint32_t, std::size_t> held;
        for (const Load& load : loads)
            if (load.level == level) held[load.layer] = load.held;
        return held;
    }

    struct Load {
        std::uint32_t level, layer;
        std::size_t held;
    };
    std::vector<Load> loads;
    std::vector<std::uint32_t> built;
    std::map<std::uint32_t, std::string> dumps;
    std::map<std::uint32_t, bool> client;
    std::function<void(std::uint32_t)> onBuilt;
    std::function<void(std::uint32_t level, std::uint32_t layer)> onLoad;
};

// The objects a layer of `level` holds, each once, in the order they were
// added.
inline std::vector<Kivo::GameObject*> LayerObjects(Kivo::Level& level, std::uint32_t layer) {
    Kivo::Layer::ObjectList held;
    level.GetLayer(layer)->GetHeldObjects(held);
    std::vector<Kivo::GameObject*> objects;
    for (const auto& object : held)
        if (std::find(objects.begin(), objects.end(), object.Get()) == objects.end()) objects.push_back(object.Get());
    return objects;
}

// The collision Z values the object's collision object can collide with
// (none without one).
inline std::vector<int> CanCollide(const Kivo::GameObject* object) {
    std::vector<int> with;
    const Collision2D::DynamicObject* c = object ? object->GetCollisionObject() : nullptr;
    for (int z = 0; c && z < 255; ++z)
        if (c->GetCanCollid(z)) with.push_back(z);
    return with;
}

// The sound plays its voice looping at `volume` and `pitch`.
inline void ExpectLoopingVoice(Kivo::Sound* sound, float volume, float pitch) {
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->GetVoice(), nullptr);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sound->GetVoice()->IsLooping());
    EXPECT_FLOAT_EQ(sound->GetVoice()->GetVolume(), volume);
    EXPECT_FLOAT_EQ(sound->GetVoice()->GetPitch(), pitch);
}

inline Engine::ApplicationSettings ContentSettings() { return {320, 240, 60, 0, false, false}; }

// The executable folder: Resources holds a link to each entry of the build's
// Resources (GAME_RESOURCES_DIR) but those named in `own`, which the test
// makes itself.
class ContentFolder {
public:
    explicit ContentFolder(const std::vector<std::string>& own = {}) {
        const std::filesystem::path resources = folder_.Root() / "Resources";
        std::filesystem::create_directories(resources);
        for (const auto& entry : std::filesystem::directory_iterator(GAME_RESOURCES_DIR)) {
            const std::string name = entry.path().filename().string();
            if (std::find(own.begin(), own.end(), name) == own.end())
                std::filesystem::create_symlink(entry.path(), resources / name);
        }
        for (const std::string& name : own) std::filesystem::create_directories(resources / name);
    }
    std::filesystem::path Resources() const { return folder_.Root() / "Resources"; }

private:
    TestSupport::TempFolder folder_{"content"};

public:
    TestSupport::ExecutableDirectory directory{folder_.Str()};
};

class ContentGame {
public:
    ContentGame(const GameContent::ContentTableSet& tables, std::uint32_t startLevel,
                const std::vector<std::string>& ownResources = {},
                std::function<void(ContentFolder&)> prepare = nullptr,
                const Engine::ApplicationSettings& settings = ContentSettings())
        : folder_(ownResources),
          prepared_([&] {
              if (prepare) prepare(folder_);
              return true;
          }()),
          factory_(ENGINE_NEW RecordingFactory(tables)),
          game_(ENGINE_NEW MyGame(Core::SmartPointer<Kivo::LevelFactory>(factory_.Get()), settings,
                                  startLevel)) {
        game_->Update();  // builds the start level; OnStart; no step
        CancelReleaseWait();
        // The level flow would ask for the intro at its first update: it
        // starts parked in its level select, so the game stays on the start
        // level.
        if (game_->LevelSM) game_->LevelSM->ChangeState("Cheat");
    }
    ~ContentGame() {
        game_->Shutdown();
        game_ = nullptr;
    }
    ContentGame(const ContentGame&) = delete;
    ContentGame& operator=(const ContentGame&) = delete;

    MyGame& Game() { return *game_; }
    RecordingFactory& Factory() { return *factory_; }
    ContentFolder& Folder() { return folder_; }
    Kivo::Level* Level() { return game_->GetCurrentLevel(); }
    template <typename T>
    T* Find(const char* name) {
        return Kivo::FindObject<T>(Core::String(name));
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            const std::size_t builds = factory_->built.size();
            game_->Step(1.0f / 60.0f);
            if (factory_->built.size() != builds) CancelReleaseWait();
        }
    }
    // Asks for the level and steps the frame that builds it.
    void SwitchLevel(std::uint32_t index) {
        game_->GoToLevel(index);
        Step();
    }

private:
    void CancelReleaseWait() {
        if (game_->GetKeyboard()) game_->GetKeyboard()->CancelResetWait();
    }

    ContentFolder folder_;
    bool prepared_;
    FakeInputBackend input_;
    Core::SmartPointer<RecordingFactory> factory_;
    Core::SmartPointer<MyGame> game_;
};

}  // namespace ContentTest
