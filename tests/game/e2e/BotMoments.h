#pragma once
// Steps shared by the runner's programs that reach a moment of play: the
// title menu, a level through the level select, its fade-in.

#include "Bot.h"
#include "Game_Level1Class.h"
#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"

#include <functional>
#include <string>

namespace Bot {

// The title's menu machine, "" outside level 1.
inline std::string TitleState(Runner& r) {
    auto* level = dynamic_cast<Level1Class*>(r.Game().GetCurrentLevel());
    return level ? MachineState(level->menuSM) : "";
}

inline float BlackLoadOpacity() {
    const Kivo::Sprite* black = Kivo::FindObject<Kivo::Sprite>(Core::String("blackLoad"));
    return black ? black->GetOpacity() : -1.0f;
}

inline bool InLevel(Runner& r, const std::string& name) {
    const Kivo::Level* level = r.Game().GetCurrentLevel();
    return level && level->GetName().ToStdString() == name && r.Player();
}

// Presses `key` every `every` frames until `done` holds.
inline Step PressUntil(std::string what, int key, std::uint64_t every, std::uint64_t budget,
                std::function<bool(Runner&)> done) {
    return {std::move(what), budget, [=](Runner& r) {
                if (done(r)) return Status::kDone;
                if (r.StepFrames() % every == 0) {
                    r.ReleaseAll();
                    r.Press(key);
                }
                return Status::kRunning;
            }};
}

// Skips the intro with RETURN and waits for the title menu.
inline void ReachTitleMenu(Plan& plan) {
    plan.push_back(Idle(10));
    plan.push_back(PressKey(kReturn, "skip the intro"));
    plan.push_back(WaitForLevelState("LEVEL1", 300));
    plan.push_back(WaitUntil("the title menu", 900, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
}

// From the title through F11 and the keypad into level n's build.
inline void ReachLevel(Plan& plan, int n) {
    ReachTitleMenu(plan);
    plan.push_back(PressUntil("the level select", kF11, 10, 60, [](Runner& r) { return r.LevelState() == "Cheat"; }));
    const std::string state = "LEVEL" + std::to_string(n);
    plan.push_back(PressUntil("the level select to " + state, kNumpad1 + n - 1, 10, 60,
                              [state](Runner& r) { return r.LevelState() == state; }));
    const std::string name = "level" + std::to_string(n);
    plan.push_back(WaitUntil(name + " built", 300, [name](Runner& r) { return InLevel(r, name); }));
}

// ... and until its fade-in has ended.
inline void ReachLevelFadedIn(Plan& plan, int n) {
    ReachLevel(plan, n);
    plan.push_back(WaitUntil("faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
}

}  // namespace Bot
