// The steps and checks the plans share.

#include "PlanSteps.h"

#include "Game_Level1Class.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"

#include <utility>

namespace Bot {

std::string TitleState(Runner& r) {
    auto* level = dynamic_cast<Level1Class*>(r.Game().GetCurrentLevel());
    return level ? MachineState(level->menuSM) : "";
}

std::string MenuState(Runner& r) { return MachineState(r.Game().optionMenuSM); }
std::string RestartState(Runner& r) { return MachineState(r.Game().restartSM); }

void MenuKey(Plan& plan, int key, const std::string& state) {
    plan.push_back(PressKey(key, "menu key to " + state));
    plan.push_back(WaitUntil("the menu in " + state, 60, [state](Runner& r) { return MenuState(r) == state; }));
}

void MenuToTitleLine(Plan& plan) {
    plan.push_back(PressKey(kEscape, "ESC"));
    plan.push_back(WaitUntil("the menu open", 120, [](Runner& r) { return MenuState(r) == "VOLUME"; }));
    for (const char* line : {"MUTE", "FULLSCREEN", "ESCAPE", "EXITTOMENU"}) MenuKey(plan, kS, line);
}

float BlackLoadOpacity() {
    const Kivo::Sprite* black = Kivo::FindObject<Kivo::Sprite>(Core::String("blackLoad"));
    return black ? black->GetOpacity() : -1.0f;
}

bool InLevel(Runner& r, const std::string& name) {
    const Kivo::Level* level = r.Game().GetCurrentLevel();
    return level && level->GetName().ToStdString() == name && r.Player();
}

Step PressUntil(std::string what, int key, std::uint64_t every, std::uint64_t budget,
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

// (Each RETURN starts the intro's black fade over: one press.)
void SkipIntro(Plan& plan) {
    plan.push_back(Idle(10));
    plan.push_back(PressKey(kReturn, "skip the intro"));
    plan.push_back(WaitForLevelState("LEVEL1", 300));
}

void ToTitle(Plan& plan, bool checkpoint) {
    SkipIntro(plan);
    plan.push_back(WaitUntil("the title menu", 900, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
    if (checkpoint) plan.push_back(Checkpoint("title", Expect::kPicture));
}

void SelectLevel(Plan& plan, int n) {
    plan.push_back(PressUntil("the level select", kF11, 10, 60, [](Runner& r) { return r.LevelState() == "Cheat"; }));
    const std::string state = "LEVEL" + std::to_string(n);
    plan.push_back(PressUntil("the level select to " + state, kNumpad1 + n - 1, 10, 60,
                              [state](Runner& r) { return r.LevelState() == state; }));
}

void EnterByCheat(Plan& plan, int n, bool titleCheckpoint) {
    ToTitle(plan, titleCheckpoint);
    SelectLevel(plan, n);
    const std::string name = "level" + std::to_string(n);
    plan.push_back(WaitUntil(name + " built under its black", 300, [name](Runner& r) {
        // (The fade-in starts in the level's first frame.)
        return InLevel(r, name) && BlackLoadOpacity() >= 0.95f;
    }));
    plan.push_back(Checkpoint(name + "_black", Expect::kBlack));
    plan.push_back(WaitUntil(name + " faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
    plan.push_back(Checkpoint(name + "_faded_in", Expect::kPicture));
}

void ToStoryRoom(Plan& plan, int n) {
    plan.push_back(Checkpoint("level" + std::to_string(n) + "_exit", Expect::kPicture));
    plan.push_back(WaitForLevelState("LEVEL_FADE_OUT", 30));
    plan.push_back(WaitForLevelState("STORY_ROOM", 200));
    plan.push_back(WaitForLevelState("STORY_ROOM_IDLE", 300));
    plan.push_back(WaitUntil("the story room", 30, [](Runner& r) { return InLevel(r, "storyroom"); }));
    plan.push_back(Checkpoint("storyroom_" + std::to_string(n + 1), Expect::kPicture));
}

void ThroughTheDoor(Plan& plan, int n) {
    plan.push_back(WalkTo(86.0f, {}, 10.0f, 600));
    plan.push_back(PressUntil("the story room's door", kI, 20, 120,
                              [](Runner& r) { return r.LevelState() == "Story_room_fade_out"; }));
    const std::string name = "level" + std::to_string(n);
    plan.push_back(WaitForLevelState("LEVEL" + std::to_string(n), 300));
    plan.push_back(WaitUntil(name + " built", 60, [name](Runner& r) { return InLevel(r, name); }));
    plan.push_back(WaitUntil(name + " faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
    plan.push_back(Checkpoint(name + "_faded_in", Expect::kPicture));
}

void SmokeVisit(Plan& plan, int n) {
    const std::string name = "level" + std::to_string(n);
    SelectLevel(plan, n);
    plan.push_back(WaitUntil(name + " built", 120, [name](Runner& r) { return InLevel(r, name); }));
    plan.push_back(Idle(120));
    plan.push_back(Checkpoint(name, Expect::kAnything));
}

}  // namespace Bot
