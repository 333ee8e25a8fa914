#pragma once
// The game test harness: a real MyGame (window, renderer, engines, the null
// sound backend of the Game-test executable) over a fixture level factory
// whose levels are made in code, stepped at 1/60 s, with keys held and pressed
// through a fake input back-end.
//
//   GameTest::GameTestHarness h;                        // the intro (index 0)
//   h.Factory().Set(1, [](Kivo::Level&, Kivo::Layer& layer) {
//       layer.AddGameObject(GameTest::Place<BoxClass>("box01", 0, 0).Get());
//   });
//   h.SwitchLevel(1);                                   // level1, built by the lambda
//   h.Hold(GameTest::kKeyD);                            // held until Release
//   h.Step(10);                                         // ten frames of 1/60 s
//   h.Press(GameTest::kKeyW);                           // down for the next frame only
//   h.Step();
//   BoxClass* box = h.Find<BoxClass>("box01");
//   MyGame& game = h.Game();
//
// The level flow (MyGame::LevelSM) starts in its level select ("Cheat"),
// where only the number-pad keys move it: it never switches levels on its
// own.
//
// Levels: the factory knows the game's eleven levels under their real names
// and indices ("Intro" 0, "level1".."level9", "storyroom" 10). Each is built as
// an empty level of its own class (IntroClass, Level1Class, ..., StoryLevel)
// named after it, with one layer at depth 0, then handed to that index's
// builder (Set), if any. SetLevel replaces the whole level instead (any
// level class, any layers). Set or change builders before the level is built
// (the start level is built by the harness's constructor).
//
// Keys are engine key codes (input/Input_Keys.h; constants below). The
// keyboard's release wait is cancelled when the game starts and after every
// level build, so a key held across a level switch counts as pressed again.
// Each frame the game reads what is held: Hold / Release change that, Press
// holds a key for the next stepped frame only (so it triggers in that frame).
//
// The executable directory is a temporary folder for the harness's life
// (Folder()); WriteTestSound puts a short looping tone under its
// Resources\Sounds for Kivo::Sound objects (check with Kivo::Sound::IsPlaying).

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "EmptyGameLevels.h"
#include "FakeInputBackend.h"
#include "Game_LevelNames.h"
#include "Game_MyGame.h"
#include "Input_Keys.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_LevelFactory.h"
#include "PAL_Process.h"
#include "TestFiles.h"
#include "TestSounds.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace GameTest {

// Engine key codes of the game's keys.
constexpr int Letter(char c) { return Input::Key::A + (c - 'A'); }
constexpr int kKeyReturn = Input::Key::Return;
constexpr int kKeyEscape = Input::Key::Escape;
constexpr int kKeyLeft = 32;
constexpr int kKeyUp = 33;
constexpr int kKeyRight = 34;
constexpr int kKeyDown = 35;
constexpr int kKeyA = Letter('A');
constexpr int kKeyD = Letter('D');
constexpr int kKeyI = Letter('I');
constexpr int kKeyO = Letter('O');
constexpr int kKeyR = Letter('R');
constexpr int kKeyS = Letter('S');
constexpr int kKeyW = Letter('W');
constexpr int kKeyNumpad1 = Input::Key::Numpad0 + 1;  // to kKeyNumpad1 + 8 for NUMPAD9
constexpr int kKeyF11 = Input::Key::F1 + 10;
constexpr int kKeyF12 = Input::Key::F1 + 11;
static_assert(kKeyW == 75 && kKeyNumpad1 == 84 && kKeyF12 == 110);

constexpr float kFrameDt = 1.0f / 60.0f;

// A small windowed game.
inline Engine::ApplicationSettings HarnessSettings() { return {320, 240, 60, 0, false, false}; }

// Adds what a test needs to a fresh level: the level and its one layer.
using LevelBuilder = std::function<void(Kivo::Level& level, Kivo::Layer& layer)>;
// Makes the whole level of an index.
using LevelMaker = std::function<Core::SmartPointer<Kivo::Level>()>;

class FixtureFactory : public Kivo::LevelFactory {
public:
    void Set(std::uint32_t index, LevelBuilder builder) { builders_[index] = std::move(builder); }
    void SetLevel(std::uint32_t index, LevelMaker maker) { makers_[index] = std::move(maker); }

    std::uint32_t GetLevelsCount() override { return kGameLevelCount; }
    Core::SmartPointer<Kivo::Level> CreateLevel(std::uint32_t index) override {
        ++builds;
        if (auto maker = makers_.find(index); maker != makers_.end()) return maker->second();
        Core::SmartPointer<Kivo::Level> level = CreateEmptyGameLevel(index);
        if (!level) return level;
        Core::SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        if (auto builder = builders_.find(index); builder != builders_.end()) builder->second(*level, *layer);
        return level;
    }
    bool GetLevelIndex(const Core::String& name, std::uint32_t* index) override {
        std::uint32_t found = 0;
        if (!index || !FindGameLevelIndex(name.View(), found)) return false;
        *index = found;
        return true;
    }

    // Levels built so far (switches, restarts and rebuilds after a failed
    // load included).
    int builds = 0;

private:
    std::map<std::uint32_t, LevelBuilder> builders_;
    std::map<std::uint32_t, LevelMaker> makers_;
};

// A new object of class T (any construction form's arguments) named `name`
// at (x, y), for a builder to add to its layer.
template <typename T, typename... Args>
Core::SmartPointer<T> Place(const char* name, float x, float y, Args&&... args) {
    Core::SmartPointer<T> object(ENGINE_NEW T(std::forward<Args>(args)...));
    object->SetName(name);
    object->SetPosition(Math::Point2D(x, y));
    return object;
}

class GameTestHarness {
public:
    // The fixture factory (builders may be set on Factory() only for levels
    // other than the start level: use the second form for that).
    explicit GameTestHarness(std::uint32_t startLevel = 0)
        : GameTestHarness(Core::SmartPointer<FixtureFactory>(ENGINE_NEW FixtureFactory()), startLevel) {}
    GameTestHarness(Core::SmartPointer<FixtureFactory> factory, std::uint32_t startLevel)
        : factory_(std::move(factory)),
          game_(ENGINE_NEW MyGame(factory_, HarnessSettings(), startLevel)) {
        game_->Update();  // the first frame: builds the start level, OnStart, no step
        CancelReleaseWait();
        // The level flow would ask for the intro at its first update: it
        // starts parked in its level select instead, so the game stays on
        // the levels a test asks for (tests of the flow set it to "INTRO").
        if (game_->LevelSM) game_->LevelSM->ChangeState("Cheat");
    }
    ~GameTestHarness() {
        game_->Shutdown();
        game_ = nullptr;
    }
    GameTestHarness(const GameTestHarness&) = delete;
    GameTestHarness& operator=(const GameTestHarness&) = delete;

    MyGame& Game() { return *game_; }
    FixtureFactory& Factory() { return *factory_; }
    FakeInputBackend& Input() { return input_; }
    Kivo::Level* Level() { return game_->GetCurrentLevel(); }
    // Layer 0 of the current level.
    Kivo::Layer& Layer() { return *game_->GetCurrentLevel()->GetLayer(0u); }
    // The first object of class T of that name in the current level, or null.
    template <typename T>
    T* Find(const char* name) {
        return Kivo::FindObject<T>(Core::String(name));
    }
    // The executable directory.
    std::filesystem::path Folder() const { return folder_.Root(); }

    // `frames` frames of 1/60 s each.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ApplyKeys();
            const int builds = factory_->builds;
            const Kivo::Level* before = game_->GetCurrentLevel();
            game_->Step(kFrameDt);
            pressed_.clear();
            if (factory_->builds != builds || game_->GetCurrentLevel() != before) CancelReleaseWait();
        }
    }
    void Hold(int key) { held_.insert(key); }
    void Release(int key) { held_.erase(key); }
    void ReleaseAll() { held_.clear(); }
    // Down in the next stepped frame only.
    void Press(int key) { pressed_.insert(key); }

    // Asks for the level and steps the frame that builds it.
    void SwitchLevel(std::uint32_t index) {
        game_->GoToLevel(index);
        Step();
    }

    // A short looping tone written to Resources/Sounds/<fileName>; answers
    // the path a Kivo::Sound takes.
    Core::String WriteTestSound(const std::string& fileName, double seconds = 0.25) {
        const std::filesystem::path sounds = folder_.Root() / "Resources" / "Sounds";
        std::filesystem::create_directories(sounds);
        const auto frames = static_cast<std::size_t>(seconds * 8000);
        TestSupport::WriteBytes((sounds / fileName).string(),
                                TestSupport::SimpleWave(TestSupport::SquareWave16(frames, 1, 0.5f), 1, 8000));
        return Kivo::Game::GetDirectory() + "\\Resources\\Sounds\\" + fileName.c_str();
    }

private:
    void ApplyKeys() {
        for (auto& key : input_.held) key = 0;
        for (const std::set<int>* keys : {&held_, &pressed_})
            for (int code : *keys)
                if (const int vk = Input::GetVirtualKey(code); vk >= 0) input_.held[vk] = 1;
    }
    void CancelReleaseWait() {
        if (game_->GetKeyboard()) game_->GetKeyboard()->CancelResetWait();
    }

    TestSupport::TempFolder folder_{"game"};
    TestSupport::ExecutableDirectory directory_{folder_.Str()};
    // Installed before the game makes its keyboard and mouse.
    FakeInputBackend input_;
    Core::SmartPointer<FixtureFactory> factory_;
    Core::SmartPointer<MyGame> game_;
    std::set<int> held_;
    std::set<int> pressed_;
};

}  // namespace GameTest
