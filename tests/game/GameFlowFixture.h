#pragma once
// The fixture of the game-flow tests: MyGame over the harness's fixture
// factory, whose eleven levels each hold the objects the game's machines look
// up, and which records every level it builds.
//
// Every level but the intro holds the full-screen fades "blackLoad" (opaque:
// levels start black) and "whiteLoad", the option menu's sprites (hidden,
// transparent; "optionMenu" with two frames and "volumeBar" with six), the
// texts "chapterText", the click "menuSwitchSound" and a "player". Level 9
// adds the ending's "last" and "copyright", the story room its
// "restartText". Content(index) changes what a level gets before it is
// built.

#include "GameTestHarness.h"

#include "Game_Level1Class.h"
#include "Game_PlayerClass.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_StateMachine.h"
#include "Kivo_Text.h"
#include "TestImages.h"
#include "TestSounds.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameFlowTest {

using GameTest::GameTestHarness;

struct LevelContent {
    bool blackLoad = true;
    float blackLoadOpacity = 1.0f;
    bool menu = true;
    bool player = true;
    bool ending = false;       // "last" and "copyright"
    bool restartText = false;
    // Anything else the test adds.
    std::function<void(Kivo::Layer&)> extra;
};

inline const char* const kMenuSprites[] = {"optionGear",   "greyOverlay", "muteTick",   "fullscreenTick",
                                           "resumeButton", "menuButton",  "youSureMenu"};

class FlowGame {
public:
    explicit FlowGame(std::uint32_t start = 0) : factory_(ENGINE_NEW GameTest::FixtureFactory()) {
        for (std::uint32_t index = 0; index < kGameLevelCount; ++index) {
            LevelContent& content = contents_[index];
            content.blackLoad = content.menu = content.player = index != 0;
            content.ending = index == 9;
            content.restartText = index == kStoryRoomLevelIndex;
            factory_->Set(index, [this, index](Kivo::Level& level, Kivo::Layer& layer) {
                built.push_back(index);
                AddContent(index, layer);
                // Level 1's own script opens on its title's fade from black,
                // which would fade "blackLoad" against the flow: these
                // levels start on the lit title instead.
                if (auto* title = dynamic_cast<Level1Class*>(&level); title && title->menuSM)
                    title->menuSM->ChangeState("MENUBUTTON");
            });
        }
        harness_ = std::make_unique<GameTestHarness>(factory_, start);
        // The flow from its start (the harness parks it).
        Game().LevelSM->ChangeState("INTRO");
    }

    GameTestHarness& H() { return *harness_; }
    MyGame& Game() { return harness_->Game(); }
    LevelContent& Content(std::uint32_t index) { return contents_[index]; }
    void Step(int frames = 1) { harness_->Step(frames); }
    void Press(int key) { harness_->Press(key); }

    Kivo::Sprite* Sprite(const char* name) { return harness_->Find<Kivo::Sprite>(name); }
    Kivo::Text* Text(const char* name) { return harness_->Find<Kivo::Text>(name); }
    PlayerClass* Player() { return harness_->Find<PlayerClass>("player"); }
    Kivo::Sound* Click() { return harness_->Find<Kivo::Sound>("menuSwitchSound"); }

    // Steps until `done` holds after a frame; the frames stepped, or
    // limit + 1 when it never did.
    int StepUntil(const std::function<bool()>& done, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (done()) return frame;
        }
        return limit + 1;
    }

    // A frame, F11, then the number-pad key of `level`: LevelSM enters that level's
    // state and the level is built.
    void Cheat(int level) {
        // A key pressed in the frame of a level switch is not seen (the
        // keyboard waits for its release), so first past any pending one.
        Step();
        Press(GameTest::kKeyF11);
        Step(2);
        Press(GameTest::kKeyNumpad1 + level - 1);
        Step(2);
    }

    // The objects of level `index` (what its builder adds).
    void AddContent(std::uint32_t index, Kivo::Layer& layer) {
        const LevelContent& content = contents_[index];
        const auto add = [&layer](Kivo::GameObject* object, const char* name, bool visible, float opacity) {
            object->SetName(name);
            object->SetVisible(visible);
            object->SetOpacity(opacity);
            layer.AddGameObject(object);
        };
        if (content.blackLoad) {
            add(ENGINE_NEW Kivo::Sprite(), "blackLoad", true, content.blackLoadOpacity);
            add(ENGINE_NEW Kivo::Sprite(), "whiteLoad", false, 0.0f);
        }
        if (content.menu) {
            add(Strip("menu2.png", 2), "optionMenu", false, 0.0f);
            add(Strip("bar6.png", 6), "volumeBar", false, 0.0f);
            for (const char* name : kMenuSprites) add(ENGINE_NEW Kivo::Sprite(), name, false, 0.0f);
            add(ENGINE_NEW Kivo::Text(Core::String("chapter"), Core::String()), "chapterText", true, 1.0f);
            add(ENGINE_NEW Kivo::Sound(ClickPath(), 0, 10.0f, false, 0.0f, false), "menuSwitchSound", true, 1.0f);
        }
        if (content.player) add(ENGINE_NEW PlayerClass(), "player", true, 1.0f);
        if (content.ending) {
            add(ENGINE_NEW Kivo::Text(Core::String("the end"), Core::String()), "last", false, 0.0f);
            add(ENGINE_NEW Kivo::Sprite(), "copyright", false, 0.0f);
        }
        if (content.restartText)
            add(ENGINE_NEW Kivo::Text(Core::String("R"), Core::String()), "restartText", false, 0.0f);
        if (content.extra) content.extra(layer);
    }

    // Levels built so far, by index, in order (the harness's start level
    // first).
    std::vector<std::uint32_t> built;

private:
    static std::filesystem::path Root() { return std::filesystem::path(Kivo::Game::GetDirectory().ToStdString()); }

    // A still sprite of `frames` frames (one pixel each) from a picture of
    // the executable's folder.
    static Kivo::Sprite* Strip(const char* file, int frames) {
        const std::filesystem::path dir = Root() / "Resources" / "Animations";
        std::filesystem::create_directories(dir);
        if (!std::filesystem::exists(dir / file))
            TestSupport::WriteImage((dir / file).string(), frames, 1,
                                    std::vector<std::uint8_t>(static_cast<std::size_t>(frames) * 4, 200));
        const Core::String path = Kivo::Game::GetDirectory() + "\\Resources\\Animations\\" + file;
        Core::SmartPointer<Kivo::SpriteAnimation> strip(
            ENGINE_NEW Kivo::SpriteAnimation(path, frames, 1, std::vector<float>(static_cast<std::size_t>(frames), 100.0f)));
        auto* sprite = ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{strip});
        sprite->Stop();
        return sprite;
    }
    // A two-second tone for the click, so that a restarted click is still
    // playing when a test looks.
    static Core::String ClickPath() {
        const std::filesystem::path dir = Root() / "Resources" / "Sounds";
        std::filesystem::create_directories(dir);
        if (!std::filesystem::exists(dir / "click.wav"))
            TestSupport::WriteBytes((dir / "click.wav").string(),
                                    TestSupport::SimpleWave(TestSupport::SquareWave16(16000, 1, 0.5f), 1, 8000));
        return Kivo::Game::GetDirectory() + "\\Resources\\Sounds\\click.wav";
    }

    Core::SmartPointer<GameTest::FixtureFactory> factory_;
    std::map<std::uint32_t, LevelContent> contents_;
    std::unique_ptr<GameTestHarness> harness_;
};

// The name of a machine's current state.
template <typename T>
std::string StateOf(const Kivo::StateMachine<T>& machine) {
    const Kivo::StateBase<T>* state = machine.GetState(machine.GetCurrent());
    return state ? state->GetName().ToStdString() : std::string("?");
}

}  // namespace GameFlowTest
