#pragma once
// Level 1 as the game plays it: MyGame over the real factory and the build's
// Resources (ContentTestSupport.h), started at the intro with the level flow
// running, the intro handed over to level 1 at once; keys are held and pressed
// through the fake input back-end the content game installs.
//
//   Level1Scenes::Level1Game g;                 // level 1 built, before its first update
//   g.Step();                                   // menuSM enters STAR
//   g.StepUntil([&] { return g.MenuState() == "MENUBUTTON"; });
//   g.Press(GameTest::kKeyW);
//   g.Step();
//
// Level1Game(Drawing::kOff) runs under the test mode with the drawing off
// (long timelines then cost update time only); the content game's fake
// input back-end, installed after the test mode's, still gives the keys.

#include "ContentTestSupport.h"
#include "FakeInputBackend.h"
#include "GameTestHarness.h"
#include "Game_Level1Class.h"
#include "Input_Keys.h"
#include "Kivo_TestMode.h"
#include "PAL_InputBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace Level1Scenes {

enum class Drawing { kOn, kOff };

// The test mode with the drawing off, for the life of the scope.
class NoDrawingScope {
public:
    explicit NoDrawingScope(bool active) : active_(active) {
        if (!active_) return;
        Kivo::TestMode::Settings settings;
        settings.render = false;
        std::string error;
        active_ = Kivo::TestMode::Configure(settings, error);
        EXPECT_TRUE(active_) << error;
    }
    ~NoDrawingScope() {
        if (active_) Kivo::TestMode::Disable();
    }
    NoDrawingScope(const NoDrawingScope&) = delete;
    NoDrawingScope& operator=(const NoDrawingScope&) = delete;

private:
    bool active_;
};

class Level1Game {
public:
    explicit Level1Game(Drawing drawing = Drawing::kOn)
        : noDrawing_(drawing == Drawing::kOff), game_(GameContent::GameContentTables(), 0) {
        // The content game parks the level flow; this one runs it from the
        // intro.
        game_.Game().LevelSM->ChangeState("INTRO");
        game_.Step(2);
        game_.Game().levelNumber = 1;
        for (int i = 0; i < 10 && game_.Game().GetCurrentLevelIndex() != 1; ++i) game_.Step();
    }

    MyGame& Game() { return game_.Game(); }
    ContentTest::ContentGame& Content() { return game_; }
    Level1Class* Level() { return dynamic_cast<Level1Class*>(game_.Level()); }
    template <typename T>
    T* Find(const char* name) {
        return game_.Find<T>(name);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ApplyKeys();
            game_.Step();
            pressed_.clear();
        }
    }
    // Steps until `done` holds after a frame; the frames stepped, or
    // limit + 1 when it never did.
    int StepUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (done()) return frame;
        }
        return limit + 1;
    }
    void Hold(int key) { held_.insert(key); }
    void Release(int key) { held_.erase(key); }
    // Down in the next stepped frame only.
    void Press(int key) { pressed_.insert(key); }

    std::string MenuState() {
        Level1Class* level = Level();
        if (!level || !level->menuSM) return "";
        const auto* state = level->menuSM->GetState(level->menuSM->GetCurrent());
        return state ? std::string(state->GetName().View()) : "";
    }
    // From the title's first frame to the lit start button.
    void WaitForTitle() {
        StepUntil([&] { return MenuState() == "MENUBUTTON"; });
    }

private:
    void ApplyKeys() {
        auto& input = static_cast<FakeInputBackend&>(PAL::GetInputBackend());
        for (auto& key : input.held) key = 0;
        for (const std::set<int>* keys : {&held_, &pressed_})
            for (int code : *keys)
                if (const int vk = Input::GetVirtualKey(code); vk >= 0) input.held[vk] = 1;
    }

    NoDrawingScope noDrawing_;
    ContentTest::ContentGame game_;
    std::set<int> held_;
    std::set<int> pressed_;
};

}  // namespace Level1Scenes
